// The menu on a full disk: what could not be saved is said on the screen, and the menu shows
// what is really stored. A purchase that was not saved spends nothing and unlocks nothing; a
// run's XP that could not be booked waits in the store for the next menu with room; a level's
// result that could not be handed over still leads back to the menu, which says so.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/general/MainMenu.h"
#include "tests/support/Rows.h"
#include "tests/support/SmallDisk.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// A headless engine whose store is the file at db.
struct Game {
    explicit Game(const std::string& db) : engine([&] {
        EngineConfig c;
        c.prefsPath = db;
        return c;
    }()) {}
    MainMenu* OpenMenu() {
        if (!engine.Scenes().OpenNow("MainMenu")) return nullptr;
        return engine.ActiveScene()->FindFirst<MainMenu>();
    }
    Object* Find(const std::string& path) { return engine.ActiveScene()->FindPath("Canvas/" + path); }
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<Text>()->text; }
    Engine engine;
};

struct Row {
    const char* name;
    std::function<void(Prefs&)> store; // the player's progress before the disk fills
    bool fullBeforeTheStart;           // else the disk fills once the menu is open
    // Does what the player does and checks what the menu shows; `stored` reads the file anew.
    std::function<void(Game&, MainMenu&, Faults&)> act;
    std::function<void(Prefs& stored, Faults&)> kept;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

void Progress(Prefs& p) { p.SetInt("XP", 600); }

void NothingBought(Game& g, MainMenu& m, Faults& f) {
    m.ChangeLevel(1);
    m.BuyMode(1);
    f.Expect(m.LevelLocked(), "the level shows as unlocked");
    f.Expect(m.Xp() == 600 && g.TextOf("Xp") == "600 XP", "XP shows as " + g.TextOf("Xp"));
    f.Expect(g.Find("SetupWindow/BuyLevel")->ActiveSelf(), "the buy control went away");
    f.Expect(!m.m_playButton->interactable, "the locked level can be started");
    f.Expect(m.SaveMessage().rfind("Nothing was bought", 0) == 0, "the message is '" + m.SaveMessage() + "'");
}

void NothingStored(Prefs& p, Faults& f) {
    f.Expect(p.GetInt("XP") == 600, "the store holds XP " + std::to_string(p.GetInt("XP")));
    f.Expect(!p.HasKey("Level1NightLockState"), "the store holds the level as bought");
}

const Row kRows[] = {
    {"PurchaseOnAFullDisk", Progress, false, NothingBought, NothingStored},
    {"PurchaseWithNoRoomAtTheStart", Progress, true,
     [](Game& g, MainMenu& m, Faults& f) {
         f.Expect(m.SaveMessage().find("Progress is not being saved") == 0, "at the start: '" + m.SaveMessage() + "'");
         NothingBought(g, m, f);
     },
     NothingStored},
    {"BookingOnAFullDisk",
     [](Prefs& p) {
         p.SetInt("ReturnFromGame", 1);
         p.SetInt("PLUS_XP", 1125);
         p.SetInt("XP", 200);
         p.SetInt("CollectedPictures", 3);
     },
     true,
     [](Game& g, MainMenu& m, Faults& f) {
         f.Expect(g.TextOf("ResultWindow/PlusXp") == "+ 1125", "the result shows " + g.TextOf("ResultWindow/PlusXp"));
         // In memory the run is booked for this session, and the screen says it is not saved.
         f.Expect(!m.SaveMessage().empty(), "no message");
     },
     [](Prefs& p, Faults& f) {
         f.Expect(p.GetInt("XP") == 200 && p.GetInt("ReturnFromGame") == 1 && p.GetInt("PLUS_XP") == 1125,
                  "the unbooked run is not waiting in the store");
     }},
    {"BookingWhenTheCommitFails",
     [](Prefs& p) {
         p.SetInt("ReturnFromGame", 1);
         p.SetInt("PLUS_XP", 1125);
         p.SetInt("XP", 200);
     },
     false, nullptr,
     [](Prefs& p, Faults& f) {
         f.Expect(p.GetInt("XP") == 200 && p.GetInt("ReturnFromGame") == 1, "the unbooked run is not waiting in the store");
     }},
    {"ResetOnAFullDisk", Progress, false,
     [](Game& g, MainMenu& m, Faults& f) {
         m.ClearAllSaves();
         f.Expect(m.Xp() == 600 && g.TextOf("Xp") == "600 XP", "XP shows as " + g.TextOf("Xp"));
         f.Expect(m.SaveMessage().rfind("Nothing was reset", 0) == 0, "the message is '" + m.SaveMessage() + "'");
     },
     NothingStored},
    {"StartOnAFullDisk",
     [](Prefs& p) {
         Progress(p);
         p.SetString("GameLevel", "Level1Night");
     },
     false,
     [](Game& g, MainMenu& m, Faults& f) {
         m.StartGame();
         for (int i = 0; i < 3; ++i) g.engine.Frame(1.f / 60.f);
         f.Expect(g.engine.Scenes().ActiveName() == "MainMenu", "went on to " + g.engine.Scenes().ActiveName());
         f.Expect(m.SaveMessage().rfind("The run cannot start", 0) == 0, "the message is '" + m.SaveMessage() + "'");
     },
     [](Prefs& p, Faults& f) { f.Expect(p.GetString("GameLevel") == "Level1Night", "the choice was half saved"); }},
};

class MenuOnAFullDisk : public ::testing::TestWithParam<Row> {};

TEST_P(MenuOnAFullDisk, ShowsTheMessageAndWhatIsReallyStored) {
    const Row& row = GetParam();
    SmallDiskRun run = OnSmallDisk(size_t(1) << 20, [&](const fs::path& folder) {
        Faults f;
        const std::string db = (folder / "prefs.db").string();
        {
            Prefs p(db);
            row.store(p);
        }
        std::string filler;
        if (row.fullBeforeTheStart) filler = FillLeaving(folder, 0);
        {
            Game g(db);
            if (!row.fullBeforeTheStart) {
                // The menu opens with room; the booking of a result then fails at its commit.
                if (!row.act) filler = FillLeaving(folder, 0);
            }
            MainMenu* m = g.OpenMenu();
            if (!m) return std::string("the menu did not open");
            if (!row.fullBeforeTheStart && row.act) filler = FillLeaving(folder, 0);
            if (!row.act) {
                f.Expect(g.TextOf("ResultWindow/PlusXp") == "+ 1125", "the result shows " + g.TextOf("ResultWindow/PlusXp"));
                f.Expect(m->Xp() == 200 && g.TextOf("Xp") == "200 XP", "XP shows as " + g.TextOf("Xp"));
                f.Expect(m->SaveMessage().rfind("This run's XP could not be saved", 0) == 0,
                         "the message is '" + m->SaveMessage() + "'");
            } else {
                row.act(g, *m, f);
            }
            f.Expect(m->saveProblemText && g.Find("SaveProblem")->ActiveSelf() && g.TextOf("SaveProblem") == m->SaveMessage(),
                     "the message is not on the screen");
        }
        Prefs stored(db);
        row.kept(stored, f);
        if (!row.act) {
            // With room again the waiting run is booked once.
            fs::remove(filler);
            Game g(db);
            MainMenu* m = g.OpenMenu();
            f.Expect(m && m->Xp() == 1325, "with room again XP is " + std::to_string(m ? m->Xp() : -1));
            f.Expect(m && m->SaveMessage().empty(), "with room again a message is still shown");
            f.Expect(!g.Find("SaveProblem")->ActiveSelf(), "with room again the message is on the screen");
        }
        return f.Text();
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "no small disk on this machine: " << run.skipped;
    EXPECT_EQ(run.failure, "");
}

INSTANTIATE_TEST_SUITE_P(Table, MenuOnAFullDisk, ::testing::ValuesIn(kRows), RowName());

// Leaving a won run when the disk is full: the result cannot be handed over, and the loading
// scene would read the level's own name and start it again. The menu opens instead and says so.
TEST(LevelOnAFullDisk, LeavingAWonRunGoesBackToTheMenuWhichSaysItWasNotSaved) {
    SmallDiskRun run = OnSmallDisk(size_t(1) << 20, [&](const fs::path& folder) {
        Faults f;
        const std::string db = (folder / "prefs.db").string();
        {
            Prefs p(db);
            p.SetInt("XP", 600);
            p.SetString("GameLevel", "Level1");
        }
        Game g(db);
        if (!g.engine.Scenes().OpenNow("Level1")) return std::string("Level1 did not open");
        auto* game = g.engine.ActiveScene()->FindFirst<GameControll>();
        if (!game) return std::string("no GameControll");
        FillLeaving(folder, 0);
        game->MainMenuExit(2);
        for (int i = 0; i < 5 && g.engine.Scenes().ActiveName() != "MainMenu"; ++i) g.engine.Frame(1.f / 60.f);
        f.Expect(g.engine.Scenes().ActiveName() == "MainMenu", "went to " + g.engine.Scenes().ActiveName());
        if (auto* m = g.engine.ActiveScene()->FindFirst<MainMenu>()) {
            f.Expect(m->SaveMessage().rfind("The last change could not be saved", 0) == 0, "the message is '" + m->SaveMessage() + "'");
            f.Expect(m->Xp() == 600, "XP shows as " + std::to_string(m->Xp()));
        }
        return f.Text();
    });
    if (!run.skipped.empty()) GTEST_SKIP() << "no small disk on this machine: " << run.skipped;
    EXPECT_EQ(run.failure, "");
}

} // namespace
} // namespace dr::test

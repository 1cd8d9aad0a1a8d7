// Menu and controller actions that write several keys, killed between any two of their writes:
// the store afterwards is wholly as before the action or wholly as after it.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/general/MainMenu.h"
#include "tests/prefs/PrefsTestUtil.h"

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// Runs each row's action in forked children of the test. One child runs to its end, which gives
// the number of steps and the store's "after" lines; then one child per step is killed there by
// SIGKILL, from a fresh seed, and the store must match one of the two snapshots. Parent and child
// meet in the database file m_db and the exit status, and the parent has no Prefs object alive
// when it forks.
struct StoreAction {
    const char* name;
    std::vector<PrefEntry> seed; // the store before the action
    const char* scene;           // opened first (the menu takes a run's result right then)
    std::function<void(Scene&)> run;
};

void PrintTo(const StoreAction& a, std::ostream* os) { *os << a.name; }

MainMenu& Menu(Scene& s) { return *s.FindFirst<MainMenu>(); }
GameControll& Game(Scene& s) { return *s.FindFirst<GameControll>(); }

// A row's action has to change its seeded store, or the test stops at ASSERT_NE. So the seeded XP
// must be enough to buy with, and a row with an empty run relies on opening the scene to do the
// writing.
const std::vector<StoreAction>& Actions() {
    static const std::vector<StoreAction> actions = {
        {"TakingTheResult",
         {{"ReturnFromGame", 1}, {"PLUS_XP", 100}, {"XP", 600}, {"CollectedPictures", 2}},
         "MainMenu",
         [](Scene&) {}},
        {"BuyingALevel", {{"XP", 600}}, "MainMenu",
         [](Scene& s) {
             Menu(s).ChangeLevel(1);
             Menu(s).BuyMode(1);
         }},
        {"BuyingAnEnemySet", {{"XP", 600}}, "MainMenu",
         [](Scene& s) {
             Menu(s).ChangeEnemy(1);
             Menu(s).BuyMode(2);
         }},
        {"StartingARun", {{"EnemyMode", 1}, {"GameLevel", std::string("Level1Night")}, {"GameDifficulty", 1}},
         "MainMenu",
         [](Scene& s) {
             Menu(s).ChangeDifficulty(1);
             Menu(s).StartGame();
         }},
        {"ApplyingSettingsInTheMenu", {{"Volume", 1.f}, {"Sensitivity", 5.f}}, "MainMenu",
         [](Scene& s) {
             // Both values differ from the seeded 1 and 5, so a store holding 0.25 with 5 matches
             // neither snapshot and shows up as half an action.
             Menu(s).volumeSlider->value = 0.25f;
             Menu(s).sensitivitySlider->value = 2.f;
             Menu(s).ApplyConfig();
         }},
        {"ResettingEverything", {{"XP", 900}, {"Level1NightLockState", 1}, {"Volume", 0.3f}}, "MainMenu",
         [](Scene& s) { Menu(s).ClearAllSaves(); }},
        {"LeavingAWonRun",
         {{"ReturnFromGame", 0}, {"PLUS_XP", 999}, {"CollectedPictures", 0}, {"GameLevel", std::string("Level1")}},
         "Level1",
         [](Scene& s) {
             Game(s).m_currenPicturestCount = 3;
             Game(s).MainMenuExit(2);
         }},
        {"ApplyingSettingsInARun", {{"Volume", 1.f}, {"Sensitivity", 5.f}}, "Level1",
         [](Scene& s) {
             Game(s).volumeSlider->value = 0.5f;
             Game(s).sensitivitySlider->value = 9.f;
             Game(s).ConfigureApply();
         }},
    };
    return actions;
}

class StoreKillTest : public PrefsFolderTest, public ::testing::WithParamInterface<StoreAction> {
protected:
    void Seed() {
        std::error_code ec;
        // A killed child can leave SQLite's write-ahead log behind. It goes with the main file, or
        // its old writes could turn up in the new store.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(m_db + suffix, ec);
        Prefs prefs(m_db);
        for (const PrefEntry& e : GetParam().seed) {
            if (auto* i = std::get_if<int32_t>(&e.value)) prefs.SetInt(e.key, *i);
            else if (auto* f = std::get_if<float>(&e.value)) prefs.SetFloat(e.key, *f);
            else prefs.SetString(e.key, std::get<std::string>(e.value));
        }
    }
    // Opening the file again after a kill is also what makes SQLite recover it. The lines are
    // compared in order, so equal contents must be listed in the same order.
    std::vector<std::string> Store() {
        std::vector<std::string> lines;
        for (const PrefEntry& e : Prefs(m_db).All()) lines.push_back(e.ToString());
        return lines;
    }
    // Runs the action in a child killed at the k-th write or commit (never when k is 0); the
    // exit status of a child that finished is the number of writes and commits it made.
    int RunChild(int k) {
        pid_t pid = fork();
        if (pid == 0) {
            EngineConfig config;
            config.prefsPath = m_db;
            Engine engine(config);
            int steps = 0;
            engine.GetPrefs().SetWriteHook([&] {
                // steps is already 1 at the first call, so k = 0 never matches; with k = 3 two
                // calls pass and the third kills. SIGKILL runs no destructor or handler that could
                // tidy the store.
                if (++steps == k) raise(SIGKILL);
            });
            if (!engine.Scenes().OpenNow(GetParam().scene)) _exit(255);
            GetParam().run(*engine.ActiveScene());
            // _exit keeps the child out of gtest's own reporting and skips the Engine's
            // destructor. A status carries eight bits and 255 means the scene did not open, so the
            // count must stay below that.
            _exit(steps);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // -1 is the planned kill, -2 any other abnormal end.
        if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? -1 : -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
};

TEST_P(StoreKillTest, AKillBetweenAnyTwoWritesLeavesTheStoreBeforeOrAfterTheAction) {
    Seed();
    const auto before = Store();
    const int steps = RunChild(0);
    ASSERT_GT(steps, 0) << "the action wrote nothing (or its scene did not open)";
    ASSERT_LT(steps, 255);
    const auto after = Store();
    ASSERT_NE(before, after);
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE("killed at write " + std::to_string(k) + " of " + std::to_string(steps));
        // The kill before may have left the "after" state, so every round starts from the seed
        // again.
        Seed();
        ASSERT_EQ(RunChild(k), -1) << "the child was not killed";
        const auto now = Store();
        EXPECT_TRUE(now == before || now == after) << "half an action was kept:\n"
                                                   << testing::PrintToString(now) << "\nbefore "
                                                   << testing::PrintToString(before) << "\nafter "
                                                   << testing::PrintToString(after);
        EXPECT_TRUE(Matching("prefs.db.corrupt-").empty());
    }
}

// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Actions, StoreKillTest, ::testing::ValuesIn(Actions()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test

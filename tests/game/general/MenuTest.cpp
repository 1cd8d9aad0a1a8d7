// The main menu with the shipped menu scene, the scene loader and the menu's flying pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "game/general/MainMenu.h"
#include "game/general/SceneLoader.h"
#include "game/helpers/MainMenuCutscene.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Seeds the engine's preference store, opens a scene by name and compares what the screen, the
// sound and the store show afterwards. The store is how the scenes pass data: a run's result and
// the settings are read while a scene opens, so a test writes its keys before opening. Purchases,
// resets and the start of a game are then driven by calling the menu directly, and the loader and
// the flying pictures by stepping frames. The menu pointer belongs to the scene opened last and is
// looked up again on every opening.
class MenuTest : public EngineFixture {
protected:
    Prefs& prefs() { return engine.GetPrefs(); }
    MainMenu* menu = nullptr;
    // The ASSERT macros in here return from this helper and not from the calling test, so after a
    // failed opening the test still runs on with whatever pointer it had.
    void OpenMenu() {
        ASSERT_TRUE(engine.Scenes().OpenNow("MainMenu")) << testing::PrintToString(Log::History());
        menu = scene().FindFirst<MainMenu>();
        ASSERT_NE(menu, nullptr);
    }
    Object* Find(const std::string& path) { return scene().FindPath("Canvas/" + path); }
    // Neither the object nor its Text is checked for null, so the path must name an existing
    // object under Canvas that carries a Text.
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<Text>()->text; }
    bool Shown(const std::string& path) { return Find(path)->ActiveInHierarchy() || Find(path)->ActiveSelf(); }
};

TEST_F(MenuTest, FreshStoreShowsDefaultLocksAndNoResult) {
    OpenMenu();
    EXPECT_EQ(menu->Xp(), 0);
    EXPECT_EQ(TextOf("Xp"), "0 XP");
    EXPECT_FALSE(Find("ResultWindow")->ActiveSelf());
    EXPECT_FALSE(menu->LevelLocked()) << "the first level is free";
    EXPECT_FALSE(menu->EnemyLocked());
    EXPECT_TRUE(menu->m_playButton->interactable);
    EXPECT_EQ(TextOf("SetupWindow/LevelName"), "The Archive");
    // One step from index 0 to index 1, the level whose lock is stored under
    // "Level1NightLockState".
    menu->ChangeLevel(1);
    EXPECT_TRUE(menu->LevelLocked()) << "the second level is locked by default";
    EXPECT_FALSE(menu->m_playButton->interactable);
    EXPECT_TRUE(Find("SetupWindow/Lock")->ActiveSelf());
    EXPECT_TRUE(Find("SetupWindow/BuyLevel")->ActiveSelf());
    EXPECT_EQ(TextOf("SetupWindow/LevelPrice"), "500");
}

TEST_F(MenuTest, ReturningFromARunBooksTheXpAndShowsTheResult) {
    // The four keys stand in the store before the menu opens, because the booking takes place
    // during the opening.
    prefs().SetInt("ReturnFromGame", 1);
    prefs().SetInt("PLUS_XP", 1125);
    prefs().SetInt("XP", 200);
    prefs().SetInt("CollectedPictures", 3);
    OpenMenu();
    EXPECT_TRUE(Find("ResultWindow")->ActiveSelf());
    EXPECT_FALSE(Find("StartWindow")->ActiveSelf());
    EXPECT_EQ(TextOf("ResultWindow/PlusXp"), "+ 1125");
    EXPECT_EQ(TextOf("ResultWindow/Collected"), "You Collect 3 Pictures!");
    // 200 already owned plus 1125 from the run gives 1325, in the store as well as on the counter.
    EXPECT_EQ(prefs().GetInt("XP"), 1325);
    EXPECT_EQ(TextOf("Xp"), "1325 XP");
    // Clearing this flag is what keeps the same run from being booked again at the next opening,
    // since the amount in PLUS_XP stays behind.
    EXPECT_EQ(prefs().GetInt("ReturnFromGame"), 0);
    EXPECT_EQ(prefs().GetInt("CollectedPictures"), 0);
    EXPECT_EQ(prefs().GetInt("PLUS_XP"), 1125) << "left in the store";
}

TEST_F(MenuTest, ReturningWithoutCollectedPicturesKeepsTheScenesText) {
    // With just the flag set, the missing amount and picture count both read as 0, so the window
    // shows zeros.
    prefs().SetInt("ReturnFromGame", 1);
    OpenMenu();
    EXPECT_EQ(TextOf("ResultWindow/PlusXp"), "+ 0");
    EXPECT_EQ(TextOf("ResultWindow/Collected"), "You Collect 0 Pictures!");
    // The booking writes the XP key even when the total comes to 0.
    EXPECT_TRUE(prefs().HasKey("XP"));
}

struct EndingCase {
    const char* name;
    int ending; // -1: no key stored (a result booked by an older version)
    const char* heading;
};
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
class MenuEndingTest : public MenuTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(MenuEndingTest, TheResultWindowTellsAnEscapeFromADeath) {
    const EndingCase& c = GetParam();
    prefs().SetInt("ReturnFromGame", 1);
    // A negative ending leaves the key out of the store, which is a different case from storing a
    // value the menu does not know.
    if (c.ending >= 0) prefs().SetInt("RunEnding", c.ending);
    OpenMenu();
    EXPECT_EQ(TextOf("ResultWindow/Heading"), c.heading);
    EXPECT_EQ(prefs().GetInt("RunEnding"), 0) << "shown once, like the rest of the result";
    // Coming back to the menu again shows no result and keeps the heading of the scene.
    OpenMenu();
    EXPECT_FALSE(Find("ResultWindow")->ActiveSelf());
}

// 2 means escaped and 1 means caught. A missing key and the unknown 7 both end at the neutral
// heading, so an odd value is not reported as either outcome.
INSTANTIATE_TEST_SUITE_P(Table, MenuEndingTest,
                         ::testing::Values(EndingCase{"Escaped", 2, "You escaped!"},
                                           EndingCase{"Caught", 1, "You did not make it out"},
                                           EndingCase{"NothingStored", -1, "The run is over"},
                                           EndingCase{"UnknownValue", 7, "The run is over"}),
                         RowName());

TEST_F(MenuTest, BuyingWithEnoughAndWithTooLittleXp) {
    // 499 is one short of the level's price of 500, and the second half of the test uses exactly
    // 500, so the pair pins the comparison at its boundary.
    prefs().SetInt("XP", 499);
    OpenMenu();
    menu->ChangeLevel(1);
    // Mode 1 buys the level on show and mode 2 the enemy set on show.
    menu->BuyMode(1);
    EXPECT_TRUE(Find("SetupWindow/LevelNotEnoughXP")->ActiveSelf());
    EXPECT_TRUE(menu->LevelLocked());
    EXPECT_EQ(prefs().GetInt("XP"), 499);
    // A refused purchase must leave no lock key at all, not even one that says locked.
    EXPECT_FALSE(prefs().HasKey("Level1NightLockState"));
    menu->BuyMode(2); // the enemy set shown is not locked: nothing is spent
    EXPECT_EQ(menu->Xp(), 499);

    prefs().SetInt("XP", 500);
    // The menu is opened anew so that it takes up the 500 XP just written to the store.
    OpenMenu();
    menu->ChangeLevel(1);
    menu->BuyMode(1);
    EXPECT_FALSE(menu->LevelLocked());
    EXPECT_EQ(menu->Xp(), 0) << "exactly the price leaves 0";
    // 1 is the stored value for unlocked; 0 is the one for locked.
    EXPECT_EQ(prefs().GetInt("Level1NightLockState"), 1);
    EXPECT_EQ(prefs().GetInt("XP"), 0);
    EXPECT_TRUE(menu->m_playButton->interactable);
}

TEST_F(MenuTest, ClearAllSavesPutsEveryLockBackToItsDefault) {
    // 900 XP covers both purchases: the level takes 500, and the remaining 400 is enough for the
    // enemy set. With less, the checks before the reset could fail.
    prefs().SetInt("XP", 900);
    prefs().SetFloat("Volume", 0.2f);
    OpenMenu();
    menu->ChangeLevel(1);
    menu->BuyMode(1);
    menu->ChangeEnemy(1);
    menu->BuyMode(2);
    EXPECT_FALSE(menu->LevelLocked());
    EXPECT_FALSE(menu->EnemyLocked());
    menu->ClearAllSaves();
    // The menu still shows the second level and second enemy set after the reset, so both locks
    // are seen to close again without browsing.
    EXPECT_TRUE(menu->LevelLocked());
    EXPECT_TRUE(menu->EnemyLocked());
    EXPECT_EQ(TextOf("Xp"), "0 XP");
    // The defaults are not written back: an empty store already means 0 XP and the default locks.
    EXPECT_TRUE(prefs().All().empty());
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.2f) << "the running menu keeps its settings";
}

TEST_F(MenuTest, LockValuesOtherThan0And1ChangeNothing) {
    // 5 is neither locked nor unlocked, while the 0 stored for the enemy set is a proper locked
    // value.
    prefs().SetInt("Level1NightLockState", 5);
    prefs().SetInt("Enemy1LockState", 0);
    OpenMenu();
    EXPECT_FALSE(menu->LevelLocked());
    menu->ChangeLevel(1);
    // The first level left the flag at unlocked, and the 5 does not touch it, so a level that is
    // locked by default shows as open here.
    EXPECT_FALSE(menu->LevelLocked()) << "5 keeps the flag of the level shown before";
    menu->ChangeEnemy(1);
    EXPECT_TRUE(menu->EnemyLocked());
    menu->ChangeLevel(-1);
    menu->ChangeLevel(-1); // at the first level: stays, still refreshes
    EXPECT_EQ(menu->LevelIndex(), 0);
    EXPECT_TRUE(Find("SetupWindow/Previews/Level0")->ActiveSelf());
    EXPECT_FALSE(Find("SetupWindow/Previews/Level1")->ActiveSelf());
}

TEST_F(MenuTest, StartGameHandsTheChoiceOverOrRefusesWhenLocked) {
    // Puts an empty scene in the loader's place, so the run stops at "Loading" and the test need
    // not load a level.
    engine.Scenes().RegisterBuilder("Loading", [](Scene&, std::string&) { return true; });
    OpenMenu();
    menu->ChangeEnemy(1); // locked
    // The level is free but the enemy set is locked, and one lock is enough to refuse. The refusal
    // comes before anything is written, so GameLevel stays absent.
    menu->StartGame();
    Frames(1);
    EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
    EXPECT_FALSE(prefs().HasKey("GameLevel"));
    menu->ChangeEnemy(-1);
    menu->ChangeDifficulty(5); // one step, whatever the size
    menu->ChangeDifficulty(1);
    menu->ChangeDifficulty(1); // already last: stays
    menu->StartGame();
    // The choice is in the store as soon as StartGame returns, while the scene changes on the
    // following frame. That is why the store is checked before the frame and the scene after it.
    EXPECT_EQ(prefs().GetString("GameLevel"), "Level1");
    EXPECT_EQ(prefs().GetInt("EnemyMode"), 0);
    EXPECT_EQ(prefs().GetInt("GameDifficulty"), 2);
    Frames(1);
    EXPECT_EQ(engine.Scenes().ActiveName(), "Loading");
}

TEST_F(MenuTest, SettingsAppliedInTheMenuReachTheLevel) {
    OpenMenu();
    EXPECT_FLOAT_EQ(menu->sensitivitySlider->value, 5.f) << "half of the slider's maximum 10";
    menu->volumeSlider->value = 0.4f;
    menu->sensitivitySlider->value = 8.f;
    // Moving the sliders' values by hand does not apply them; this call sets the master volume and
    // stores both settings for the level to read.
    menu->ApplyConfig();
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.4f);
    // Moves the volume away from 0.4, so that finding 0.4 after the level opens proves it came
    // from the store.
    Audio::SetMasterVolume(1.f);
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.4f);
    EXPECT_FLOAT_EQ(scene().FindFirst<PlayerController>()->mouseSensetivity, 8.f);
}

// A hand-edited store cannot break the game: a setting its slider could not hold falls back to
// its default, with one message naming the key.
TEST_F(MenuTest, StoredSettingsOutsideTheirSliderFallBackToTheDefault) {
    struct Case {
        const char* name;
        const char* key;
        float stored;
        float volume;      // the menu's volume slider and master volume afterwards
        float sensitivity; // the sensitivity slider afterwards
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Each row stores one key, and the setting left out is expected at its default, 1 for volume
    // and 5 for sensitivity. The sensitivity rows show that 0.1 is accepted and 0 is not.
    const Case cases[] = {
        {"VolumeInRange", "Volume", 0.3f, 0.3f, 5.f},
        {"VolumeNaN", "Volume", std::nanf(""), 1.f, 5.f},
        {"VolumeAboveOne", "Volume", 5.f, 1.f, 5.f},
        {"VolumeNegative", "Volume", -0.5f, 1.f, 5.f},
        {"SensitivityInRange", "Sensitivity", 0.1f, 1.f, 0.1f},
        {"SensitivityNaN", "Sensitivity", -std::nanf(""), 1.f, 5.f},
        {"SensitivityInfinite", "Sensitivity", inf, 1.f, 5.f},
        {"SensitivityBelowTheMinimum", "Sensitivity", 0.f, 1.f, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the key stored by the row before would still be there and add a message of
        // its own.
        prefs().DeleteAll();
        prefs().SetFloat(c.key, c.stored);
        Log::ClearHistory();
        OpenMenu();
        EXPECT_EQ(menu->volumeSlider->value, c.volume);
        EXPECT_EQ(Audio::MasterVolume(), c.volume);
        EXPECT_EQ(menu->sensitivitySlider->value, c.sensitivity);
        // A setting counts as refused when the expected value differs from the stored one. For a
        // stored volume of 5 the expected 1 differs, so one message is due; for 0.3 nothing
        // differs. NaN compares unequal to everything, so its rows come out as refused too.
        bool refused = c.volume != (std::string(c.key) == "Volume" ? c.stored : 1.f) ||
                       c.sensitivity != (std::string(c.key) == "Sensitivity" ? c.stored : 5.f);
        int messages = 0;
        // The quotation marks are part of the search, so a line counts when it names the key as a
        // quoted word. Each match adds 1.
        for (const std::string& line : Log::History()) messages += line.find("\"" + std::string(c.key) + "\"") != std::string::npos;
        EXPECT_EQ(messages, refused ? 1 : 0) << testing::PrintToString(Log::History());
    }
}

// Of another type a stored setting would read as 0 (a muted game, a dead look): it falls back
// to its default with the message every other setting gives, in the menu and in a level.
TEST_F(MenuTest, StoredSettingsOfAnotherTypeFallBackWithTheSameMessage) {
    struct Case {
        const char* name;
        const char* key;
        std::function<void(Prefs&)> store;
        const char* shown; // the value as the message shows it
    };
    // The integer 3 would fit the sensitivity slider as a number, so that row shows that the type
    // alone is enough for a refusal.
    const Case cases[] = {
        {"VolumeAsAnInteger", "Volume", [](Prefs& p) { p.SetInt("Volume", 0); }, "0"},
        {"VolumeAsAText", "Volume", [](Prefs& p) { p.SetString("Volume", "loud"); }, "(a text)"},
        {"SensitivityAsAnInteger", "Sensitivity", [](Prefs& p) { p.SetInt("Sensitivity", 3); }, "3"},
        {"SensitivityAsAText", "Sensitivity", [](Prefs& p) { p.SetString("Sensitivity", ""); }, "(a text)"},
    };
    for (const char* sceneName : {"MainMenu", "Level1"}) {
        // The menu and the level read the settings in different classes, and each puts its own
        // name in front of the message.
        const std::string who = std::string(sceneName) == "MainMenu" ? "MainMenu" : "GameControll";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sceneName) + ": " + c.name);
            prefs().DeleteAll();
            c.store(prefs());
            Log::ClearHistory();
            ASSERT_TRUE(engine.Scenes().OpenNow(sceneName));
            // Both settings are checked for every row, because the bad one falls back and the
            // absent one starts at its default: the expected values are the same throughout.
            EXPECT_EQ(Audio::MasterVolume(), 1.f);
            if (who == "MainMenu") {
                auto* m = scene().FindFirst<MainMenu>();
                EXPECT_EQ(m->volumeSlider->value, 1.f);
                EXPECT_EQ(m->sensitivitySlider->value, 5.f);
            } else {
                EXPECT_EQ(scene().FindFirst<PlayerController>()->mouseSensetivity, 5.f);
            }
            int messages = 0;
            for (const std::string& line : Log::History())
                messages += line.find(who + ": the stored \"" + c.key + "\" " + c.shown + " is not a usable value") !=
                            std::string::npos;
            EXPECT_EQ(messages, 1) << testing::PrintToString(Log::History());
        }
    }
}

TEST_F(MenuTest, ALevelStartsWithDefaultSettingsOverUnusableStoredOnes) {
    // Both settings are bad at once, so refusing one must not keep the other from falling back.
    prefs().SetFloat("Sensitivity", std::nanf(""));
    prefs().SetFloat("Volume", 2.f);
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
    auto* player = scene().FindFirst<PlayerController>();
    EXPECT_EQ(player->mouseSensetivity, 5.f) << "half of the slider's maximum";
    EXPECT_EQ(Audio::MasterVolume(), 1.f);
    EXPECT_TRUE(Log::Contains("GameControll: the stored \"Sensitivity\" nan is not a usable value"))
        << testing::PrintToString(Log::History());
}

TEST_F(MenuTest, ASliderIgnoresAPointerAtNaN) {
    OpenMenu();
    Slider* slider = menu->sensitivitySlider;
    slider->value = 3.f;
    PointerEvent e;
    // The x position alone is NaN and y is an ordinary number, so the event as a whole still looks
    // plausible.
    e.position = {std::nanf(""), 10.f};
    slider->OnPointerDown(e);
    slider->OnDrag(e);
    // Infinity is ignored like NaN and not held at the slider's maximum, which would have given
    // 10.
    slider->SetValue(std::numeric_limits<float>::infinity());
    EXPECT_EQ(slider->value, 3.f);
    // Applying afterwards shows that the good value 3 is also what reaches the store.
    menu->ApplyConfig();
    EXPECT_EQ(prefs().GetFloat("Sensitivity"), 3.f);
}

TEST_F(MenuTest, XpIsHeldAtTheTopInsteadOfWrapping) {
    prefs().SetInt("ReturnFromGame", 1);
    prefs().SetInt("PLUS_XP", 1000);
    // Ten below the largest value plus 1000 would pass the top by 990, and overflow of a signed
    // int is undefined in C++, so the sum has to be limited before it is stored.
    prefs().SetInt("XP", std::numeric_limits<int32_t>::max() - 10);
    OpenMenu();
    EXPECT_EQ(prefs().GetInt("XP"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(menu->Xp(), std::numeric_limits<int32_t>::max());
}

// --- the loader ---

// Runs frames until `name` is the open scene or `limit` frames have passed; a load takes as many
// frames as its work (SceneManager), so the tests wait for the scene, not for a count.
void FramesUntilOpen(Engine& engine, const std::string& name, int limit = 240) {
    for (int i = 0; i < limit && engine.Scenes().ActiveName() != name; ++i) engine.Frame(1.f / 60.f);
}

// A loading scene (this one, the start scene) or nothing in "GameLevel" leads to the menu.
TEST_F(MenuTest, ALoaderSceneOrNothingInGameLevelSendsTheLoaderToTheMenu) {
    struct Case {
        const char* name;
        const char* level;
    };
    for (const Case& c : {Case{"ItsOwnScene", "Loading"}, Case{"TheStartScene", "Start"}, Case{"Empty", ""}}) {
        SCOPED_TRACE(c.name);
        // Every case first goes through the start scene to a settled menu, so it does not begin in
        // the scene the case before left behind.
        ASSERT_TRUE(engine.Scenes().OpenNow("Start")); // where the program starts
        FramesUntilOpen(engine, "MainMenu");
        ASSERT_EQ(engine.Scenes().ActiveName(), "MainMenu");
        prefs().SetString("GameLevel", c.level);
        ASSERT_TRUE(engine.Scenes().OpenNow("Loading"));
        // A request that leads nowhere goes straight on to the menu: never a loop of loads.
        for (int i = 0; i < 240 && engine.Scenes().ActiveName() != "MainMenu"; ++i) {
            // Checking after every frame matters for the "Start" case: that scene leads to the
            // menu by itself, so a detour through it would not show in the final scene name.
            Frames(1);
            ASSERT_TRUE(engine.Scenes().ActiveName() == "Loading" || engine.Scenes().ActiveName() == "MainMenu")
                << engine.Scenes().ActiveName();
        }
        EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
    }
}

TEST_F(MenuTest, LoaderShowsProgressAndOpensTheStoredLevel) {
    prefs().SetString("GameLevel", "MainMenu");
    ASSERT_TRUE(engine.Scenes().OpenNow("Loading"));
    // The bar belongs to the loading scene, so the loop below reads it just while that scene is
    // still the active one.
    Image* bar = scene().FindPath("Canvas/Bar/Fill")->GetComponent<Image>();
    std::vector<float> fills;
    for (int i = 0; i < 240 && engine.Scenes().ActiveName() == "Loading"; ++i) {
        Frames(1);
        if (engine.Scenes().ActiveName() == "Loading") fills.push_back(bar->fillAmount);
    }
    EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
    // At least three samples are needed for the check of a steadily rising bar to mean anything.
    ASSERT_GE(fills.size(), 3u);
    EXPECT_FLOAT_EQ(fills[0], 0.f);
    for (size_t i = 1; i < fills.size(); ++i) {
        EXPECT_GT(fills[i], fills[i - 1]) << "the bar moves on every frame of the load (" << i << ")";
        EXPECT_LE(fills[i], 1.f);
    }
    EXPECT_GT(fills.back(), 0.9f) << "near full on the last frame before the menu opens";
}

TEST_F(MenuTest, StartLoaderIgnoresGameLevel) {
    // A real level is stored, so ending at the menu shows that the start scene does not follow the
    // key.
    prefs().SetString("GameLevel", "Level1");
    ASSERT_TRUE(engine.Scenes().OpenNow("Start"));
    FramesUntilOpen(engine, "MainMenu");
    EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
}

TEST_F(MenuTest, ALevelThatIsNoSceneSendsTheLoaderBackToTheMenu) {
    prefs().SetString("GameLevel", "NoSuchLevel");
    ASSERT_TRUE(engine.Scenes().OpenNow("Loading"));
    FramesUntilOpen(engine, "MainMenu");
    EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
    EXPECT_TRUE(Log::Contains("cannot load 'NoSuchLevel'; returning to the main menu"));
}

// --- flying pictures ---

TEST_F(MenuTest, PicturesFlyInOrderWithPausesAndTheFirstAgainAtOnce) {
    OpenMenu();
    auto* cut = scene().FindFirst<MainMenuCutscene>();
    ASSERT_EQ(cut->m_pictures.size(), 3u);
    // One-second flights keep the test short and make the pauses easy to work out: the fourth
    // start comes at most 1 + 5 + 1 + 5 + 1 = 13 seconds after the first, well inside the 1800
    // frames allowed.
    cut->m_flyTime = 1.f;
    std::vector<int> order;
    std::vector<double> starts;
    auto playing = [&](int i) { return cut->m_pictures[static_cast<size_t>(i)]->IsPlaying("Fly"); };
    int last = -1;
    for (int f = 0; f < 60 * 30 && order.size() < 4; ++f) {
        Frames(1);
        // A picture counts as starting while its clip is no more than one frame in. That can hold
        // on two frames running, so the last picture recorded is remembered and not entered twice.
        int now = -1;
        for (int i = 0; i < 3; ++i)
            if (playing(i) && cut->m_pictures[static_cast<size_t>(i)]->Time("Fly") <= 1.f / 60 + 1e-4f) now = i;
        if (now != -1 && now != last) {
            order.push_back(now);
            starts.push_back(engine.GetTime().time);
            last = now;
        }
    }
    ASSERT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    for (int gap : {0, 1}) {
        // Start to start covers the flight and the pause, so the one second of flight is taken
        // off: starts at 2.0 and 5.5 mean a pause of 2.5. Gap 2, from the last picture back to the
        // first, has no pause and is checked separately.
        double pause = starts[static_cast<size_t>(gap) + 1] - starts[static_cast<size_t>(gap)] - 1.0;
        EXPECT_GE(pause, 1.0 - 0.05);
        EXPECT_LE(pause, 5.0 + 0.1);
    }
    EXPECT_NEAR(starts[3] - starts[2], 1.0, 0.05) << "after the last picture, the first flies at once";
}

TEST_F(MenuTest, TimeScaleZeroHoldsTheFlyingLoop) {
    OpenMenu();
    auto* cut = scene().FindFirst<MainMenuCutscene>();
    // Two frames let the loop get going before time is stopped.
    Frames(2);
    engine.GetTime().timeScale = 0.f;
    int before = cut->m_currentPicture;
    // 1200 frames go by with game time standing still, so a loop that counted frames or real time
    // would have a chance to move on to another picture.
    Frames(60 * 20);
    EXPECT_EQ(cut->m_currentPicture, before);
}

} // namespace
} // namespace dr::test

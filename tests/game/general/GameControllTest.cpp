// The game controller: start of a run from the saved choices, pause, fades, the intro and the
// hand-back to the menu.
#include <gtest/gtest.h>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Sits on an enemy and records the walking speed it finds at its own creation, as the enemy's
// navigation agent will copy it.
struct SpeedProbe : Component {
    static inline std::vector<float> seen;
    void OnCreate() override { seen.push_back(GetComponent<Enemy>()->walkSpeed); }
};

class GameControllTest : public EngineFixture {
protected:
    GameControll* game = nullptr;
    PlayerController* player = nullptr;
    std::vector<Enemy*> enemies;
    Object* pausePanel = nullptr;
    Object* overPanel = nullptr;
    Slider* volume = nullptr;
    Slider* sensitivity = nullptr;
    std::vector<DifficultyModes> extraDifficulties;

    void SetUp() override { SpeedProbe::seen.clear(); }

    Prefs& prefs() { return engine.GetPrefs(); }

    // A level with three enemies, mode 0 = {e0}, mode 1 = {e1, e2, e1}; difficulties 0 and 2.
    void Build(const std::string& intro = "Hi", float printSpeed = 0.5f) {
        Open([&](Scene& s) {
            std::vector<Object*> eo;
            for (int i = 0; i < 3; ++i) {
                Object* o = s.CreateObject("enemy" + std::to_string(i));
                o->SetTag("Enemy");
                enemies.push_back(o->AddComponent<Enemy>());
                o->AddComponent<SpeedProbe>();
            }
            Object* p = s.CreateObject("player");
            p->SetTag("Player");
            player = p->AddComponent<PlayerController>();
            player->cameraTransform = s.CreateObject("camera", p);
            Object* canvas = s.CreateObject("canvas");
            auto panel = [&](const char* name) {
                Object* o = s.CreateObject(name, canvas);
                o->SetActive(false);
                return o;
            };
            pausePanel = panel("pause");
            overPanel = panel("over");
            Object* fade = s.CreateObject("fade", canvas);
            fade->AddComponent<Image>();
            auto* fadePlayer = fade->AddComponent<ClipPlayer>();
            fadePlayer->clips = {"clips/FadeIn.json", "clips/FadeOut.json", "clips/FadeDim.json"};
            fadePlayer->playAutomatically = false;
            volume = s.CreateObject("volume", canvas)->AddComponent<Slider>();
            sensitivity = s.CreateObject("sensitivity", canvas)->AddComponent<Slider>();
            sensitivity->maxValue = 10.f;
            Object* introPanel = s.CreateObject("intro", canvas);
            auto* area = s.CreateObject("area", introPanel)->AddComponent<Text>();

            game = s.CreateObject("controller")->AddComponent<GameControll>();
            game->m_loadingSceneName = "Loading";
            game->m_mainMenuSceneName = "MainMenu";
            game->pausePanel = pausePanel;
            game->gameOverPanel = overPanel;
            game->fadeScreen = fadePlayer;
            game->fadeInAnimName = "FadeIn";
            game->fadeOutAnimName = "FadeOut";
            game->volumeSlider = volume;
            game->sensitivitySlider = sensitivity;
            game->m_cutscenePanel = introPanel;
            game->m_cutsceneTextArea = area;
            game->m_cutsceneText = intro;
            game->m_printSpeed = printSpeed;
            game->m_enemyModes = {{"one", 0, {enemies[0]}}, {"twins", 1, {enemies[1], enemies[2], enemies[1]}},
                                  {"shadowed", 1, {enemies[0]}}};
            game->m_difficultyModes = {{"easy", 0, 0.125f, 5.f, 1.5f, 3.f, {40.f, 30.f}},
                                       {"hard", 2, 0.375f, 20.f, 4.f, 9.f, {90.f, 60.f}},
                                       {"hard again", 2, 9.f, 99.f, 9.f, 9.f, {1.f, 1.f}}};
            for (auto& d : extraDifficulties) game->m_difficultyModes.push_back(d);
        }, "Level");
    }
    void EndIntro() {
        game->SkipCutscene();
        Frames(61);
    }
};

TEST_F(GameControllTest, EmptyStoreStartsWithDefaults) {
    Build();
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 1.f);
    EXPECT_FLOAT_EQ(volume->value, 1.f);
    EXPECT_FLOAT_EQ(sensitivity->value, 5.f) << "half the slider's maximum";
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 5.f);
    EXPECT_FLOAT_EQ(game->XpMultiplier(), 0.125f) << "difficulty id 0 applied without a message";
    EXPECT_FALSE(Log::Contains("Wrond"));
    EXPECT_TRUE(player->locked);
}

TEST_F(GameControllTest, ChosenModeAndDifficultyReachEnemiesBeforeTheirOwnCreation) {
    prefs().SetInt("EnemyMode", 1);
    prefs().SetInt("GameDifficulty", 2);
    prefs().SetFloat("Volume", 0.25f);
    prefs().SetFloat("Sensitivity", 2.f);
    Build();
    EXPECT_TRUE(SpeedProbe::seen.empty()) << "every enemy was deactivated before its creation";
    for (Enemy* e : enemies) EXPECT_FALSE(e->GetObject().ActiveSelf());
    EXPECT_FLOAT_EQ(enemies[1]->walkSpeed, 4.f) << "the first record of a duplicated id wins";
    EXPECT_FLOAT_EQ(enemies[1]->seeDistance, 20.f);
    EXPECT_EQ(enemies[2]->enemyFOV, Vec2(90.f, 60.f));
    EXPECT_FLOAT_EQ(enemies[0]->walkSpeed, 1.5f) << "not in the chosen mode: keeps its scene value";
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.25f);
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 2.f);
    EndIntro();
    EXPECT_FALSE(player->locked);
    EXPECT_EQ(SpeedProbe::seen, (std::vector<float>{4.f, 4.f})) << "the mode's enemies, with the difficulty's speed";
    EXPECT_FALSE(enemies[0]->GetObject().ActiveSelf()) << "enemies outside the mode stay inactive";
}

TEST_F(GameControllTest, UnknownIdsAreLoggedAndSkipped) {
    prefs().SetInt("EnemyMode", 7);
    prefs().SetInt("GameDifficulty", 7);
    Build();
    EXPECT_TRUE(Log::Contains("Wrond enemy mode id, cant find mode in Enemy Modes list"));
    EXPECT_TRUE(Log::Contains("Wrond difficulty mode id, cant find mode in difficulty Modes list"));
    EXPECT_EQ(game->XpMultiplier(), 0.f);
    EndIntro();
    for (Enemy* e : enemies) EXPECT_FALSE(e->GetObject().ActiveSelf());
}

TEST_F(GameControllTest, UnknownEnemyModeWithAKnownDifficultyEarnsNothing) {
    prefs().SetInt("EnemyMode", 7);
    prefs().SetInt("GameDifficulty", 2);
    Build();
    EXPECT_TRUE(Log::Contains("Wrond enemy mode id, cant find mode in Enemy Modes list"));
    EXPECT_EQ(game->XpMultiplier(), 0.f);
}

TEST_F(GameControllTest, PauseFreezesTimeAndIsRefusedOnceTheRunEnded) {
    Build();
    EndIntro();
    engine.Input().PressButton("Pause");
    Frames(1);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_EQ(engine.GetTime().timeScale, 0.f);
    EXPECT_TRUE(pausePanel->ActiveSelf());
    EXPECT_TRUE(player->locked);
    game->PauseGame();
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(engine.GetTime().timeScale, 1.f);
    EXPECT_FALSE(player->locked);
    player->lockedByDying = true;
    game->PauseGame();
    EXPECT_FALSE(game->IsPaused()) << "no pause after a catch or a win";
}

TEST_F(GameControllTest, ResumingUnlocksEvenDuringTheIntro) {
    Build();
    game->PauseGame();
    game->PauseGame();
    EXPECT_FALSE(player->locked);
}

TEST_F(GameControllTest, AnEnemyDestroyedDuringTheRunIsSkippedNotTouched) {
    prefs().SetInt("EnemyMode", 1);
    Build();
    Object* gone = &enemies[2]->GetObject();
    scene().Destroy(gone);
    Frames(1);
    EndIntro(); // wakes the mode's enemies: only the one still there
    EXPECT_TRUE(enemies[1]->GetObject().ActiveSelf());
    Frames(2); // every frame asks the mode's enemies whether one sees the player
    game->GameWin(); // the win puts the enemies to sleep again
    EXPECT_FALSE(enemies[1]->GetObject().ActiveSelf());
    Frames(2);
}

TEST_F(GameControllTest, GameOverPanelShowsAfterTheKillTimePlusTheFadeClip) {
    Build();
    EndIntro();
    const double start = engine.GetTime().time;
    game->ScreenFade(2);
    const double expected = 1.2 + 1.5; // FadeIn.json lasts 1.5 s
    while (!overPanel->ActiveSelf() && engine.GetTime().time - start < 10) Frames(1);
    EXPECT_NEAR(engine.GetTime().time - start, expected, 2.0 / 60 + 1e-6) << "each wait ends within a frame";
    EXPECT_TRUE(game->IsDead());
}

TEST_F(GameControllTest, DeathFadeCountsGameTimeNotFrames) {
    Build();
    EndIntro();
    game->ScreenFade(2);
    engine.GetTime().timeScale = 0.f;
    Frames(600);
    EXPECT_FALSE(overPanel->ActiveSelf());
}

struct ExitCase {
    const char* name;
    int kind;
    int pictures;
    float multiplier;
    bool leaves;
    int plusXp; // -1: not written
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class MainMenuExitTest : public GameControllTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MainMenuExitTest, WritesTheResultAndLeavesOnlyForKinds0To2) {
    auto c = GetParam();
    engine.Scenes().RegisterBuilder("Loading", [](Scene&, std::string&) { return true; });
    extraDifficulties.push_back({"test", 50, c.multiplier, 1.f, 1.f, 1.f, {1.f, 1.f}});
    prefs().SetInt("GameDifficulty", 50);
    Build();
    ASSERT_EQ(game->XpMultiplier(), c.multiplier);
    prefs().DeleteAll(); // only what the exit writes is looked at
    game->m_currenPicturestCount = c.pictures;
    game->MainMenuExit(c.kind);
    Frames(1);
    EXPECT_EQ(engine.Scenes().ActiveName(), c.leaves ? "Loading" : "Level");
    EXPECT_EQ(prefs().HasKey("GameLevel"), c.leaves);
    EXPECT_EQ(prefs().HasKey("ReturnFromGame"), c.plusXp >= 0);
    if (c.plusXp >= 0) {
        EXPECT_EQ(prefs().GetInt("PLUS_XP"), c.plusXp);
        EXPECT_EQ(prefs().GetInt("CollectedPictures"), c.pictures);
        EXPECT_EQ(prefs().GetInt("ReturnFromGame"), 1);
        EXPECT_EQ(prefs().GetInt("RunEnding"), c.kind) << "the menu tells a death from an escape by it";
    } else {
        EXPECT_FALSE(prefs().HasKey("PLUS_XP"));
        EXPECT_FALSE(prefs().HasKey("RunEnding"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainMenuExitTest,
    ::testing::Values(ExitCase{"Kind1TwelveAndAHalfGoesTo12", 1, 1, 0.125f, true, 12},      // 12.5 goes to the even 12
                      ExitCase{"Kind1ThirtySevenAndAHalfGoesTo38", 1, 1, 0.375f, true, 38}, // 37.5 goes to 38
                      ExitCase{"Kind2ThreePictures", 2, 3, 1.5f, true, 1125},
                      ExitCase{"Kind2TwoAndAHalfGoesTo2", 2, 1, 0.01f, true, 2}, // 2.5 -> 2
                      ExitCase{"Kind0WritesOnlyTheLevel", 0, 5, 1.f, true, -1},  // only GameLevel
                      ExitCase{"Kind3StaysInTheGame", 3, 5, 1.f, false, -1},
                      ExitCase{"KindMinus1StaysInTheGame", -1, 5, 1.f, false, -1}),
    RowName());

TEST_F(GameControllTest, ConfigureApplyStoresAndAppliesTheSliders) {
    Build();
    volume->value = 0.3f;
    sensitivity->value = 7.f;
    game->ConfigureApply();
    EXPECT_FLOAT_EQ(prefs().GetFloat("Volume"), 0.3f);
    EXPECT_FLOAT_EQ(Audio::MasterVolume(), 0.3f);
    EXPECT_FLOAT_EQ(player->mouseSensetivity, 7.f);
}

// --- the intro typewriter ---

TEST_F(GameControllTest, HoldingInteractTypesOneCharacterEverySecondFrame) {
    Build("abcdef", 5.f);
    engine.Input().PressButton("Interact");
    Text* area = game->m_cutsceneTextArea;
    std::vector<size_t> lengths;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        lengths.push_back(area->text.size());
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(GameControllTest, OnATouchBuildOnlyAFingerGoingDownInAPrintedFrameSpeedsUp) {
    Build("abcdef", 5.f);
    game->m_mobileTouchInput = true;
    engine.Input().PressButton("Interact"); // ignored on a touch build
    InputScript s;
    std::string error;
    // Frame 1 prints 'a' with a finger going down: its zero delay ends in frame 2, 'b' in frame 3.
    // The finger stays down (no effect after its first frame); another one goes down in frame 4,
    // which prints nothing, so it has no effect either.
    ASSERT_TRUE(InputScript::Parse("1 down 100 100 1\n4 down 200 200 2\n", "t", s, error)) << error;
    engine.Router().SetScript(std::move(s));
    std::vector<size_t> lengths;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        lengths.push_back(game->m_cutsceneTextArea->text.size());
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{1, 1, 2, 2, 2, 2, 2, 2}));
}

TEST_F(GameControllTest, WithoutInteractTheDelayPaces) {
    Build("abc", 0.5f);
    Frames(1);
    EXPECT_EQ(game->m_cutsceneTextArea->text, "a");
    Frames(30); // 0.5 s later the delay has ended in frame 31; the next character comes in 32
    EXPECT_EQ(game->m_cutsceneTextArea->text, "a");
    Frames(2);
    EXPECT_EQ(game->m_cutsceneTextArea->text, "ab");
}

TEST_F(GameControllTest, SingleCharacterIntroIsDoneAtOnceAndSkipCompletesTheText) {
    Build("x");
    Frames(1);
    EXPECT_TRUE(game->IsCutsceneDone());
    EXPECT_EQ(game->m_cutsceneTextArea->text, "x");
}

TEST_F(GameControllTest, SkipShowsTheWholeTextAndEndsOneSecondAfterTheLastPress) {
    Build("long intro text");
    Frames(3);
    game->SkipCutscene();
    EXPECT_EQ(game->m_cutsceneTextArea->text, "long intro text");
    Frames(40);
    game->SkipCutscene(); // again within the last second: restarts the end
    Frames(59);
    EXPECT_TRUE(game->m_cutscenePanel->ActiveSelf());
    Frames(2);
    EXPECT_FALSE(game->m_cutscenePanel->ActiveSelf());
    EXPECT_FALSE(player->locked);
}

TEST_F(GameControllTest, TypesSixteenBitUnitsAndKeepsPairsWhole) {
    Build("a\xF0\x9F\x93\xB7" "b"); // a, a camera emoji (two units), b
    engine.Input().PressButton("Interact");
    Frames(3);
    EXPECT_EQ(game->m_cutsceneTextArea->text, "a") << "half a pair is not shown";
    Frames(2);
    EXPECT_EQ(game->m_cutsceneTextArea->text, "a\xF0\x9F\x93\xB7");
}

// The death fade's clip: by default the fade-in (the screen ends black under the panel); a level
// may name a partial one that leaves the last frame seen, dimmed. Either way the panel comes when
// the clip has run.
struct DeathFadeCase {
    const char* name;
    const char* clip; // m_deathFadeAnimName
    float alpha;      // the fade's opacity under the panel
};
void PrintTo(const DeathFadeCase& c, std::ostream* os) { *os << c.name; }
class DeathFade : public GameControllTest, public ::testing::WithParamInterface<DeathFadeCase> {};

TEST_P(DeathFade, ThePanelComesOverTheClipsLastFrame) {
    const DeathFadeCase& c = GetParam();
    Build();
    game->m_deathFadeAnimName = c.clip;
    EndIntro();
    const double start = engine.GetTime().time;
    game->ScreenFade(2);
    while (!overPanel->ActiveSelf() && engine.GetTime().time - start < 10) Frames(1);
    EXPECT_NEAR(engine.GetTime().time - start, 1.2 + 1.5, 2.0 / 60 + 1e-6) << "both clips last 1.5 s";
    Frames(2);
    EXPECT_NEAR(game->fadeScreen->GetComponent<Image>()->color.w, c.alpha, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Table, DeathFade,
                         ::testing::Values(DeathFadeCase{"DefaultIsTheFadeIn", "", 1.f},
                                           DeathFadeCase{"DimClip", "FadeDim", 0.5f}),
                         RowName());

// The figures an end panel writes: each placeholder replaced wherever it stands, other text and
// unknown braces kept; the time in whole minutes and seconds; the XP as the exit books it.
TEST_F(GameControllTest, EndFiguresFillEveryPlaceholder) {
    prefs().SetInt("GameDifficulty", 2); // 0.375 XP per point
    Build();
    game->m_needPicturesCount = 6;
    game->m_currenPicturestCount = 1;
    EndIntro(); // about 1 s of run time
    Frames(60 * 64);
    const int seconds = int(game->RunTime());
    ASSERT_GE(seconds, 65);
    ASSERT_LT(seconds, 70);
    const std::string time = "1:0" + std::to_string(seconds - 60);
    struct Row {
        const char* format;
        int kind;
        std::string text;
    };
    const Row rows[] = {
        {"{found}/{needed} {time} +{xp}", 1, "1/6 " + time + " +38"}, // 37.5 goes to the even 38
        {"+{xp} XP", 2, "+94 XP"},                                    // 93.75
        {"{found}{found} {nope} {", 1, "11 {nope} {"},
        {"", 2, ""},
        {"{xp}", 0, "0"}, // a kind that books nothing
    };
    for (const Row& r : rows) EXPECT_EQ(game->EndFigures(r.format, r.kind), r.text) << r.format;
}

// The run's time runs from the first frame, through the intro, and stops at the death fade and at a
// win; a paused game adds nothing.
TEST_F(GameControllTest, RunTimeStopsAtTheEndOfTheRun) {
    for (bool win : {false, true}) {
        SCOPED_TRACE(win ? "win" : "death");
        Build();
        Frames(30);
        EXPECT_NEAR(game->RunTime(), 0.5f, 2.f / 60);
        game->PauseGame();
        Frames(60);
        game->PauseGame();
        EXPECT_NEAR(game->RunTime(), 0.5f, 2.f / 60) << "paused";
        if (win)
            game->GameWin();
        else
            game->ScreenFade(2);
        const float end = game->RunTime();
        Frames(300);
        EXPECT_FLOAT_EQ(game->RunTime(), end);
        EXPECT_NEAR(end, 0.5f, 3.f / 60);
        enemies.clear();
    }
}

// A difficulty's chase speed reaches the mode's enemies only when it is set: a record without
// one (0) leaves each enemy's own, which an enemy already holding one keeps.
TEST_F(GameControllTest, DifficultyChaseSpeedIsWrittenOnlyWhenSet) {
    struct Row {
        const char* name;
        float recordChase;
        float enemyOwn; // the enemy's chaseSpeed before the difficulty
        float expected;
    };
    const Row rows[] = {{"Unset", 0.f, 0.f, 0.f}, {"UnsetKeepsTheEnemys", 0.f, 2.2f, 2.2f}, {"Set", 3.5f, 2.2f, 3.5f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        enemies.clear();
        extraDifficulties = {{"run", 7, 1.f, 10.f, 2.f, 3.f, {0.f, 60.f}, r.recordChase}};
        prefs().SetInt("GameDifficulty", 7);
        Open([&](Scene& s) {
            Object* o = s.CreateObject("enemy");
            o->SetTag("Enemy");
            Enemy* e = o->AddComponent<Enemy>();
            e->chaseSpeed = r.enemyOwn;
            enemies.push_back(e);
            auto* g = s.CreateObject("controller")->AddComponent<GameControll>();
            g->m_enemyModes = {{"one", 0, {e}}};
            g->m_difficultyModes = extraDifficulties;
        }, "Level");
        ASSERT_EQ(enemies.size(), 1u);
        EXPECT_FLOAT_EQ(enemies[0]->walkSpeed, 2.f);
        EXPECT_FLOAT_EQ(enemies[0]->chaseSpeed, r.expected);
    }
}

// A difficulty's XP multiplier is the run's whatever the chosen enemy mode holds: a mode with no
// enemy in it, or one whose enemies are gone, still earns the difficulty's XP (it used to be set
// once per enemy, so such a run earned nothing).
TEST_F(GameControllTest, TheXpMultiplierComesWithTheDifficultyEvenWithoutEnemies) {
    struct Row {
        const char* name;
        bool withEnemy;
        bool enemyGone;
    };
    const Row rows[] = {{"WithAnEnemy", true, false}, {"EmptyMode", false, false}, {"EnemyDestroyed", true, true}};
    // (An enemy mode id without a record still earns nothing: UnknownIdsAreLoggedAndSkipped and
    // UnknownEnemyModeWithAKnownDifficultyEarnsNothing.)
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        enemies.clear();
        prefs().SetInt("GameDifficulty", 7);
        GameControll* g = nullptr;
        Open([&](Scene& s) {
            std::vector<Ref<Enemy>> list;
            if (r.withEnemy) {
                Object* o = s.CreateObject("enemy");
                o->SetTag("Enemy");
                list.push_back(o->AddComponent<Enemy>());
                if (r.enemyGone) s.DestroyNow(o);
            }
            g = s.CreateObject("controller")->AddComponent<GameControll>();
            g->m_enemyModes = {{"one", 0, list}};
            g->m_difficultyModes = {{"run", 7, 1.75f, 10.f, 2.f, 3.f, {0.f, 60.f}}};
        }, "Level");
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->XpMultiplier(), 1.75f);
    }
}

} // namespace
} // namespace dr::test

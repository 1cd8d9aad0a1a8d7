// What each way out of a run books, through the shipped Level1 panels' own buttons: leaving from
// the pause panel is no result at all, the game-over panel books 100 XP a picture and the win
// panel 250, both times the difficulty's multiplier.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct ExitCase {
    const char* name;
    const char* button; // the button's object in the level
    bool paused;        // the panel is the pause panel, open while paused
    int plusXp;         // -1: no result is handed to the menu
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitPanels : public EngineFixture, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitPanels, BookWhatTheWayOutEarns) {
    const ExitCase& c = GetParam();
    Prefs& prefs = engine.GetPrefs();
    prefs.SetInt("GameDifficulty", 2); // Hard: 1.5 XP per point
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    auto* gc = engine.ActiveScene()->FindFirst<GameControll>();
    ASSERT_NE(gc, nullptr);
    gc->SkipCutscene();
    Frames(70);
    gc->m_currenPicturestCount = 3;
    if (c.paused) gc->PauseGame();

    Object* button = engine.ActiveScene()->FindPath(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    button->GetComponent<Button>()->onClick.Invoke();

    EXPECT_EQ(prefs.GetString("GameLevel"), "MainMenu");
    if (c.plusXp < 0) {
        EXPECT_FALSE(prefs.HasKey("ReturnFromGame"));
        EXPECT_FALSE(prefs.HasKey("PLUS_XP"));
        EXPECT_FALSE(prefs.HasKey("CollectedPictures"));
    } else {
        EXPECT_EQ(prefs.GetInt("ReturnFromGame"), 1);
        EXPECT_EQ(prefs.GetInt("PLUS_XP"), c.plusXp);
        EXPECT_EQ(prefs.GetInt("CollectedPictures"), 3);
    }
    if (c.paused) {
        EXPECT_FALSE(gc->IsPaused()) << "the run is resumed on the way out";
    }
    Frames(1);
    EXPECT_EQ(engine.ActiveScene()->Name(), "Loading");
}

INSTANTIATE_TEST_SUITE_P(Level1, ExitPanels,
                         ::testing::Values(ExitCase{"pause main menu", "Canvas/PausePanel/MainMenu", true, -1},
                                           ExitCase{"game over exit", "Canvas/GameOverPanel/Exit", false, 450},
                                           ExitCase{"win exit", "Canvas/GameWinPanel/Exit", false, 1125}),
                         RowName());

// Each end panel says what its own exit then books: the figures text shows the pictures, the time
// and the XP, and pressing the exit stores exactly that XP.
struct FiguresCase {
    const char* name;
    const char* figures; // the panel's figures text
    const char* button;  // its exit
    bool win;
};
void PrintTo(const FiguresCase& c, std::ostream* os) { *os << c.name; }
class EndFigures : public EngineFixture, public ::testing::WithParamInterface<FiguresCase> {};

TEST_P(EndFigures, ThePanelShowsWhatItsExitBooks) {
    const FiguresCase& c = GetParam();
    Prefs& prefs = engine.GetPrefs();
    prefs.SetInt("GameDifficulty", 2);
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    auto* gc = engine.ActiveScene()->FindFirst<GameControll>();
    ASSERT_NE(gc, nullptr);
    gc->SkipCutscene();
    Frames(70);
    gc->m_currenPicturestCount = 3;
    if (c.win) {
        gc->GameWin();
    } else {
        gc->ScreenFade(2);
        for (int i = 0; i < 600 && !engine.ActiveScene()->FindPath("Canvas/GameOverPanel")->ActiveSelf(); ++i) Frames(1);
    }
    Object* panel = engine.ActiveScene()->FindPath(c.win ? "Canvas/GameWinPanel" : "Canvas/GameOverPanel");
    ASSERT_TRUE(panel->ActiveSelf());
    const std::string text = engine.ActiveScene()->FindPath(c.figures)->GetComponent<Text>()->text;
    // The run's time stops at the death fade, about 70 frames in: 0:01.
    EXPECT_NE(text.find("Pictures 3 of 6"), std::string::npos) << text;
    EXPECT_NE(text.find("Time 0:01"), std::string::npos) << text;

    engine.ActiveScene()->FindPath(c.button)->GetComponent<Button>()->onClick.Invoke();
    const std::string xp = "+" + std::to_string(prefs.GetInt("PLUS_XP")) + " XP";
    EXPECT_GT(prefs.GetInt("PLUS_XP"), 0);
    EXPECT_NE(text.find(xp), std::string::npos) << text << " / booked " << xp;
}

INSTANTIATE_TEST_SUITE_P(Level1, EndFigures,
                         ::testing::Values(FiguresCase{"game over", "Canvas/GameOverPanel/Figures",
                                                       "Canvas/GameOverPanel/Exit", false},
                                           FiguresCase{"win", "Canvas/GameWinPanel/Figures",
                                                       "Canvas/GameWinPanel/Exit", true}),
                         RowName());

// Try again on the game-over panel plays the same level with the same enemy set and difficulty,
// through the loading scene, as the menu's start does: it books nothing of the lost run.
struct RetryCase {
    const char* name;
    const char* level;
    int enemyMode;  // -1: the key is absent
    int difficulty; // -1: the key is absent
    const char* firstEnemy; // the chosen set's first enemy, woken at the new run's start
    float multiplier;
};
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }
class TryAgain : public EngineFixture, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(TryAgain, ReplaysTheSameChoiceThroughTheLoadingScene) {
    const RetryCase& c = GetParam();
    Prefs& prefs = engine.GetPrefs();
    if (c.enemyMode >= 0) prefs.SetInt("EnemyMode", c.enemyMode);
    if (c.difficulty >= 0) prefs.SetInt("GameDifficulty", c.difficulty);
    prefs.SetString("GameLevel", c.level);
    ASSERT_TRUE(engine.Scenes().OpenNow(c.level)) << testing::PrintToString(Log::History());
    auto* gc = engine.ActiveScene()->FindFirst<GameControll>();
    gc->SkipCutscene();
    Frames(70);
    gc->m_currenPicturestCount = 2;
    gc->ScreenFade(2);
    for (int i = 0; i < 600 && !engine.ActiveScene()->FindPath("Canvas/GameOverPanel")->ActiveSelf(); ++i) Frames(1);
    ASSERT_TRUE(engine.ActiveScene()->FindPath("Canvas/GameOverPanel")->ActiveSelf());
    Object* retry = engine.ActiveScene()->FindPath("Canvas/GameOverPanel/TryAgain");
    ASSERT_NE(retry, nullptr);
    retry->GetComponent<Button>()->onClick.Invoke();

    EXPECT_FALSE(prefs.HasKey("ReturnFromGame"));
    EXPECT_FALSE(prefs.HasKey("PLUS_XP"));
    EXPECT_FALSE(prefs.HasKey("CollectedPictures"));
    EXPECT_EQ(prefs.GetString("GameLevel"), c.level);
    EXPECT_EQ(prefs.GetInt("EnemyMode"), std::max(c.enemyMode, 0));
    EXPECT_EQ(prefs.GetInt("GameDifficulty"), std::max(c.difficulty, 0));
    Frames(1);
    EXPECT_EQ(engine.ActiveScene()->Name(), "Loading");
    for (int i = 0; i < 600 && engine.ActiveScene()->Name() != c.level; ++i) Frames(1);
    ASSERT_EQ(engine.ActiveScene()->Name(), c.level);
    auto* again = engine.ActiveScene()->FindFirst<GameControll>();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsDead());
    EXPECT_EQ(again->m_currenPicturestCount, 0) << "a fresh run";
    EXPECT_FLOAT_EQ(again->XpMultiplier(), c.multiplier);
    again->SkipCutscene();
    Frames(70);
    EXPECT_TRUE(engine.ActiveScene()->FindPath(c.firstEnemy)->ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Levels, TryAgain,
                         ::testing::Values(RetryCase{"Level1StalkerEasy", "Level1", 0, 0, "Enemies/Stalker", 0.5f},
                                           RetryCase{"NightTwinsHard", "Level1Night", 1, 2, "Enemies/TwinA", 1.5f},
                                           RetryCase{"NoKeysStored", "Level1", -1, -1, "Enemies/Stalker", 0.5f}),
                         RowName());

} // namespace
} // namespace dr::test

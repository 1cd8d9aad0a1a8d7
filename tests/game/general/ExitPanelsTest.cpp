// What each way out of a run books, through the shipped Level1 panels' own buttons: leaving from
// the pause panel is no result at all, the game-over panel books 100 XP a picture and the win
// panel 250, both times the difficulty's multiplier.
#include <gtest/gtest.h>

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

} // namespace
} // namespace dr::test

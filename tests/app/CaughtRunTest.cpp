// Level1 played from tests/inputs/caught.input: the Stalker catches the player, the death fade
// ends in the game-over panel, and its Exit hands the run's result to the menu.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/render/Bitmap.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/player/PlayerController.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

constexpr float kStep = 1.f / 60.f;

TEST(CaughtRunTest, TheKillEndsInTheGameOverPanelWhoseExitReturnsToTheMenuWithTheResult) {
    EngineConfig config;
    config.seed = 1;
    config.prefsPath = "";
    Engine engine(config);
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Load(std::string(DR_TESTS_DIR) + "/inputs/caught.input", script, error)) << error;
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
    engine.Router().SetScript(std::move(script));

    double killTime = -1, panelTime = -1, fadeLength = -1;
    int64_t panelFrame = -1;
    bool caughtHeld = false;
    for (int i = 0; i < 4000 && !engine.QuitRequested(); ++i) {
        engine.Frame(kStep);
        Scene* scene = engine.ActiveScene();
        ASSERT_NE(scene, nullptr);
        if (scene->Name() != "Level1") continue;
        Enemy* stalker = scene->FindPath("Enemies/Stalker")->GetComponent<Enemy>();
        if (killTime < 0 && stalker->KillState() == 2) {
            killTime = engine.GetTime().time;
            fadeLength = scene->FindPath("Canvas/Fade")->GetComponent<ClipPlayer>()->Length("FadeIn");
            const auto* player = scene->FindFirst<PlayerController>();
            const Vec3 toHead = SafeNormalize(stalker->head->Position() - player->cameraTransform->Position());
            caughtHeld = player->locked && player->lockedByDying &&
                         glm::dot(toHead, player->cameraTransform->Forward()) > 0.99f;
        }
        Object* panel = scene->FindPath("Canvas/GameOverPanel");
        if (panelTime < 0 && panel->ActiveSelf()) {
            panelTime = engine.GetTime().time;
            panelFrame = engine.GetTime().frameCount;
        }
    }
    ASSERT_GT(killTime, 0) << "the Stalker never killed the player";
    EXPECT_TRUE(caughtHeld) << "the player is locked and looks at the head";
    ASSERT_GT(fadeLength, 0.f);
    ASSERT_GT(panelTime, 0) << "no game-over panel";
    // Each wait ends in the first frame at or past its end: up to a frame late each.
    EXPECT_GE(panelTime - killTime, 1.2 + fadeLength - 1e-4);
    EXPECT_LE(panelTime - killTime, 1.2 + fadeLength + 2 * kStep + 1e-4);
    EXPECT_LT(panelFrame, 2400) << "the panel is up before the script taps its Exit";

    EXPECT_TRUE(engine.QuitRequested());
    ASSERT_NE(engine.ActiveScene(), nullptr);
    EXPECT_EQ(engine.ActiveScene()->Name(), "MainMenu");
    // The menu took the hand-over: it shows the run's result and has booked it.
    Prefs& prefs = engine.GetPrefs();
    EXPECT_EQ(prefs.GetString("GameLevel"), "MainMenu");
    EXPECT_TRUE(prefs.HasKey("PLUS_XP"));
    EXPECT_EQ(prefs.GetInt("PLUS_XP"), 0);
    EXPECT_EQ(prefs.GetInt("ReturnFromGame"), 0) << "booked once";
    Scene& menu = *engine.ActiveScene();
    ASSERT_NE(menu.FindPath("Canvas/ResultWindow"), nullptr);
    EXPECT_TRUE(menu.FindPath("Canvas/ResultWindow")->ActiveInHierarchy());
    EXPECT_EQ(menu.FindPath("Canvas/ResultWindow/Collected")->GetComponent<Text>()->text, "You Collect 0 Pictures!");
    EXPECT_EQ(menu.FindPath("Canvas/ResultWindow/Heading")->GetComponent<Text>()->text, "You did not make it out");
}

// The same walk with seed 8, at frame 1920: there the Stalker walks out of the kitchen toward the
// player standing in its doorway (with seed 1 it comes from behind). In the flashlight its body and
// head stand out against the dark room behind it.
TEST(CaughtRunTest, TheEnemyInTheFlashlightStandsOutAgainstTheDarkRoomBehindIt) {
    TempFolder dir{"darkroom-caught"};
    const std::string png = (dir / "enemy.png").string();
    Output r = Darkroom("--headless --scene Level1 --seed 8 --frames 1920 --size 1280x720 --summary --prefs " +
                        (dir / "p.db").string() + " --input " + std::string(DR_TESTS_DIR) +
                        "/inputs/caught.input --draw-last 1 --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto enemies = LastJsonLine(r.out)["enemies"];
    ASSERT_TRUE(enemies.is_array() && enemies.size() == 1) << r.out;
    EXPECT_EQ(enemies[0]["state"], "chase") << r.out;
    auto img = Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;
    const float body = MeanLuma(*img, 600, 150, 676, 370);   // the body, middle of the view
    const float head = MeanLuma(*img, 616, 380, 660, 430);   // the head above it
    const float beside = MeanLuma(*img, 450, 270, 570, 420); // the dark kitchen left of it
    // The Stalker's coat is a dark grey cloth (about 49 here), its face pale (well above).
    EXPECT_GT(body, 40.f) << "beside " << beside;
    EXPECT_GT(head, 50.f) << "beside " << beside;
    EXPECT_GT(body, 3 * beside) << "body " << body << " beside " << beside;
}

} // namespace
} // namespace dr::test

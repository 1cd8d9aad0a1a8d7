// Level1 played from tests/inputs/caught.input: the Stalker catches the player, the death fade
// ends in the game-over panel, and its Exit hands the run's result to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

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
#include "game/general/GameControll.h"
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

    double killTime = -1, panelTime = -1, fadeLength = -1, holdTime = -1;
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
            const auto* game = scene->FindFirst<GameControll>();
            fadeLength = scene->FindPath("Canvas/Fade")->GetComponent<ClipPlayer>()->Length(
                game->m_deathFadeAnimName.empty() ? game->fadeInAnimName : game->m_deathFadeAnimName);
            holdTime = game->m_killHoldTime;
            const auto* player = scene->FindFirst<PlayerController>();
            const Vec3 toHead = SafeNormalize(stalker->KillLookPoint() - player->cameraTransform->Position());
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
    EXPECT_GE(panelTime - killTime, holdTime + fadeLength - 1e-4);
    EXPECT_LE(panelTime - killTime, holdTime + fadeLength + 2 * kStep + 1e-4);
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
// head stand out against the dark room behind it. The Stalker's rounds are the level's own, without
// the director's pull toward the player or its relief (a review scene over Level1), so that it
// comes that way.
TEST(CaughtRunTest, TheEnemyInTheFlashlightStandsOutAgainstTheDarkRoomBehindIt) {
    TempFolder dir{"darkroom-caught"};
    std::filesystem::copy(DR_ASSETS_DIR, dir / "assets", std::filesystem::copy_options::recursive);
    std::ofstream(dir / "assets/scenes/OwnRounds.json")
        << R"({"base": "scenes/Level1.json", "overrides": {"Director": {"Director": {"m_calmSeconds": 100000, "m_reliefSeconds": 0}}}})";
    const std::string png = (dir / "enemy.png").string();
    Output r = RunCommand("DARKROOM_ASSETS='" + (dir / "assets").string() + "' XDG_CACHE_HOME='" + (dir / "cache").string() +
                          "' " + std::string(DR_DARKROOM_BIN) + " --headless --scene OwnRounds --seed 8 --frames 1920 --size 1280x720 --summary --prefs " +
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

// The catch seen by the player (seed 1, the recorded walk, half a second into the kill's hold):
// the shipped level frames the Stalker's face with its eyes (the pale yellow discs) whole in the
// upper third of the screen, and the free-play HUD is gone; the labels of its buttons (white
// text over the dark walls at the right) are not drawn. The same catch with the fields at their
// defaults (a review scene over Level1) looks at the head's middle, which puts the eyes in the
// lower half, and keeps the HUD: the check sees both.
struct Eyes {
    int pixels = 0;
    int top = 1 << 30, bottom = -1; // rows from the top
    double meanRow = 0;
};
// The eyes: the band of rows richest in their colour, grown up and down while rows still hold
// some (lit floor tiles far below are another band).
Eyes FindEyes(const Bitmap& img) {
    std::vector<int> rows(size_t(img.height), 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = img.width / 2 - img.width / 5; x < img.width / 2 + img.width / 5; ++x) {
            const auto p = img.AtBottomLeft(x, img.height - 1 - y);
            rows[size_t(y)] += p.x > 170 && p.y > 150 && p.z < 150 && p.x - p.z > 60;
        }
    Eyes e;
    const int peak = int(std::max_element(rows.begin(), rows.end()) - rows.begin());
    if (rows[size_t(peak)] == 0) return e;
    e.top = e.bottom = peak;
    while (e.top > 0 && rows[size_t(e.top - 1)] > 0) --e.top;
    while (e.bottom + 1 < img.height && rows[size_t(e.bottom + 1)] > 0) ++e.bottom;
    for (int y = e.top; y <= e.bottom; ++y) {
        e.pixels += rows[size_t(y)];
        e.meanRow += double(y) * rows[size_t(y)];
    }
    e.meanRow /= e.pixels;
    return e;
}
// White label pixels in the HUD's Crouch, Use and Run buttons (1280x720).
int HudLabelPixels(const Bitmap& img) {
    int n = 0;
    for (const auto& [cx, cy] : {std::pair{1130, 720 - 380}, std::pair{1130, 720 - 550}, std::pair{960, 720 - 610}})
        for (int y = cy - 12; y < cy + 12; ++y)
            for (int x = cx - 40; x < cx + 40; ++x) n += Luma(img.AtBottomLeft(x, y)) > 200.f;
    return n;
}

TEST(CaughtRunTest, TheCatchFramesTheFaceWithoutTheHud) {
    TempFolder dir{"darkroom-catch"};
    std::filesystem::copy(DR_ASSETS_DIR, dir / "assets", std::filesystem::copy_options::recursive);
    std::ofstream(dir / "assets/scenes/CatchDefaults.json")
        << R"({"base": "scenes/Level1.json", "overrides": {
              "GameController": {"GameControll": {"m_hideHudAtCatch": false}},
              "Enemies/Stalker": {"Enemy": {"killLookOffset": [0, 0, 0]}}}})";
    auto shot = [&](const std::string& scene, const std::string& env) {
        const std::string png = (dir / (scene + ".png")).string();
        const std::string args = " --headless --scene " + scene + " --seed 1 --frames 2150 --draw-last 1 --summary --prefs " +
                                 (dir / (scene + ".db")).string() + " --input " + std::string(DR_TESTS_DIR) +
                                 "/inputs/caught.input --screenshot " + png;
        const Output r = env.empty() ? Darkroom(args) : RunCommand(env + " " + std::string(DR_DARKROOM_BIN) + args);
        EXPECT_EQ(r.status, 0) << r.out;
        auto enemies = LastJsonLine(r.out)["enemies"];
        EXPECT_TRUE(enemies.is_array() && enemies.size() == 1 && enemies[0]["state"] == "kill") << r.out;
        return Bitmap::Load(png);
    };
    auto shipped = shot("Level1", "");
    auto defaults = shot("CatchDefaults", "DARKROOM_ASSETS='" + (dir / "assets").string() + "' XDG_CACHE_HOME='" +
                                              (dir / "cache").string() + "'");
    ASSERT_TRUE(shipped && defaults);

    const Eyes eyes = FindEyes(*shipped);
    EXPECT_GT(eyes.pixels, 800) << "both eyes in view";
    EXPECT_GT(eyes.top, 2) << "not cut at the top";
    EXPECT_LT(eyes.bottom, shipped->height / 3) << "whole in the upper third";
    EXPECT_EQ(HudLabelPixels(*shipped), 0) << "no HUD control drawn";

    const Eyes low = FindEyes(*defaults);
    EXPECT_GT(low.pixels, 800);
    EXPECT_GT(low.meanRow, defaults->height / 2) << "the head's middle in the centre: the eyes below it";
    EXPECT_GT(HudLabelPixels(*defaults), 30) << "the HUD stays by default";
}

} // namespace
} // namespace dr::test

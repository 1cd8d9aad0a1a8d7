// The new settings end to end, by recorded input (tests/inputs/settings.input): changed in the
// menu's settings window, seen applied in the level (the camera's field of view, an inverted
// look, no head bob in the camera's motion, captions, the frame cap and the brightness), still
// set after leaving the run and starting the program again on the same store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "game/general/Captions.h"
#include "game/general/GameControll.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "game/player/PlayerController.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

EngineConfig Config(const std::string& prefs) {
    EngineConfig c;
    c.headless = true;
    c.prefsPath = prefs;
    return c;
}

PlayerController* Player(Engine& engine) {
    Scene* s = engine.ActiveScene();
    return s && s->Name() == "Level1" ? s->FindFirst<PlayerController>() : nullptr;
}

float FieldOfView(PlayerController& p) { return p.cameraTransform->GetComponent<Camera>()->fieldOfView; }

TEST(SettingsRoundTrip, ChangedInTheMenuAppliedInTheLevelAndKeptAcrossARestart) {
    TempFolder dir{"darkroom-settings"};
    const std::string prefsPath = (dir / "prefs.db").string();
    {
        Engine engine(Config(prefsPath));
        InputScript script;
        std::string error;
        ASSERT_TRUE(InputScript::Load(std::string(DR_TESTS_DIR) + "/inputs/settings.input", script, error)) << error;
        engine.Router().SetScript(std::move(script));
        ASSERT_TRUE(engine.Scenes().OpenNow("MainMenu"));
        float pitchBefore = 0.f, lowest = 1e9f, highest = -1e9f;
        bool sawLevel = false;
        // The checks stand at the script's frame numbers: recorded input's frames, which the
        // loading scene's held frames do not advance (SceneManager::HoldsInput).
        int64_t last = 0;
        for (int turn = 1; turn <= 800 && !engine.QuitRequested(); ++turn) {
            engine.Frame(1.f / 60.f);
            const int64_t frame = engine.InputFrame();
            if (frame == last) continue;
            last = frame;
            PlayerController* p = Player(engine);
            if (frame == 150) {
                ASSERT_NE(p, nullptr) << "in the level, past the intro";
                sawLevel = true;
                EXPECT_NEAR(FieldOfView(*p), 90.f, 0.01f) << "the camera's field of view";
                EXPECT_TRUE(p->invertY);
                EXPECT_FALSE(p->headBob);
                EXPECT_TRUE(engine.ActiveScene()->FindFirst<Captions>()->m_on);
                EXPECT_TRUE(engine.ActiveScene()->FindFirst<TouchControlsVisibility>()->m_showAlways);
                EXPECT_EQ(engine.display.frameRateCap, 30);
                EXPECT_NEAR(engine.display.brightness, 1.4f, 0.001f);
                pitchBefore = p->PitchAngle();
            }
            if (frame == 175 && p) {
                EXPECT_LT(p->PitchAngle(), pitchBefore - 1.f) << "a positive look input turned the view down";
            }
            if (frame >= 200 && frame < 300 && p) {
                const float h = p->cameraTransform->Position().y - p->GetObject().Position().y;
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        }
        EXPECT_TRUE(sawLevel);
        EXPECT_LT(highest - lowest, 0.001f) << "walking, the camera kept its height: no head bob";
        EXPECT_LE(lowest, highest) << "the walk was sampled";
        ASSERT_NE(engine.ActiveScene(), nullptr);
        EXPECT_EQ(engine.ActiveScene()->Name(), "MainMenu") << "left the run";
    }
    // The program starts again on the same store.
    {
        Engine engine(Config(prefsPath));
        Prefs& prefs = engine.GetPrefs();
        EXPECT_EQ(prefs.GetInt("HeadBob"), 0);
        EXPECT_EQ(prefs.GetInt("InvertY"), 1);
        EXPECT_EQ(prefs.GetInt("Captions"), 1);
        EXPECT_EQ(prefs.GetInt("TouchControls"), 1);
        EXPECT_EQ(prefs.GetInt("FrameCap"), 30);
        EXPECT_NEAR(prefs.GetFloat("FieldOfView"), 90.f, 0.01f);
        EXPECT_NEAR(prefs.GetFloat("Brightness"), 1.4f, 0.001f);
        EXPECT_EQ(prefs.GetFloat("RenderScale"), 0.85f);
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1"));
        PlayerController* p = Player(engine);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(FieldOfView(*p), 90.f, 0.01f);
        EXPECT_TRUE(p->invertY);
        EXPECT_FALSE(p->headBob);
        EXPECT_EQ(engine.display.frameRateCap, 30);
        EXPECT_EQ(engine.display.renderScale, 0.85f);
    }
}

} // namespace
} // namespace dr::test

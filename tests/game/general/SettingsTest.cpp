// The player's settings beyond volume and sensitivity: read back from the store (bad values
// fall back to the default with one message), applied to the level at once, written by the
// settings rows the moment they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/general/Captions.h"
#include "game/general/GameControll.h"
#include "game/general/GameSettings.h"
#include "game/general/SettingsPanel.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// One case of the table: store writes into fresh prefs and expected judges what was loaded from
// them. The key is given even for accepted values, where it proves that no message names it.
struct StoredRow {
    const char* name;
    std::function<void(Prefs&)> store;
    std::function<bool(const GameSettings&)> expected;
    bool refused; // one message naming the key
    const char* key;
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as StoredRow.
// Failures then show the row's name instead of raw bytes.
void PrintTo(const StoredRow& r, std::ostream* os) { *os << r.name; }

// NaN compares false with both ends of a range, so a check that only asks "below the bottom or
// above the top" would let it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Rows sit on and around the limits: a value at the bottom is kept, and one outside falls back to
// the default, not to the nearest limit, so brightness 3 gives 1. The stored type counts too: an
// integer 70 is refused for the field of view although 70 would be a sensible angle. Render scale
// has a gap in its range: 0 means auto and 0.5 is the lowest fixed scale, so 0.3 is refused.
const StoredRow kStored[] = {
    {"empty store: the defaults", [](Prefs&) {},
     [](const GameSettings& s) {
         // The field of view has no default number: empty means that none was chosen, and the
         // camera keeps its own.
         return s.brightness == 1.f && !s.fieldOfView && s.headBob && !s.invertY && !s.captions &&
                !s.touchControlsAlways && s.frameCap == 0 && !s.headphones && s.renderScale == 1.f;
     },
     false, "Brightness"},
    {"brightness in range", [](Prefs& p) { p.SetFloat("Brightness", 1.6f); },
     [](const GameSettings& s) { return s.brightness == 1.6f; }, false, "Brightness"},
    {"brightness above the top", [](Prefs& p) { p.SetFloat("Brightness", 3.f); },
     [](const GameSettings& s) { return s.brightness == 1.f; }, true, "Brightness"},
    {"brightness NaN", [](Prefs& p) { p.SetFloat("Brightness", kNaN); },
     [](const GameSettings& s) { return s.brightness == 1.f; }, true, "Brightness"},
    {"brightness as a text", [](Prefs& p) { p.SetString("Brightness", "bright"); },
     [](const GameSettings& s) { return s.brightness == 1.f; }, true, "Brightness"},
    {"field of view at the bottom", [](Prefs& p) { p.SetFloat("FieldOfView", 50.f); },
     [](const GameSettings& s) { return s.fieldOfView == 50.f; }, false, "FieldOfView"},
    {"field of view too narrow", [](Prefs& p) { p.SetFloat("FieldOfView", 10.f); },
     [](const GameSettings& s) { return !s.fieldOfView; }, true, "FieldOfView"},
    {"field of view as an integer", [](Prefs& p) { p.SetInt("FieldOfView", 70); },
     [](const GameSettings& s) { return !s.fieldOfView; }, true, "FieldOfView"},
    {"head bob off", [](Prefs& p) { p.SetInt("HeadBob", 0); },
     [](const GameSettings& s) { return !s.headBob; }, false, "HeadBob"},
    {"head bob 2", [](Prefs& p) { p.SetInt("HeadBob", 2); },
     [](const GameSettings& s) { return s.headBob; }, true, "HeadBob"},
    {"invert y as a float", [](Prefs& p) { p.SetFloat("InvertY", 1.f); },
     [](const GameSettings& s) { return !s.invertY; }, true, "InvertY"},
    {"captions on", [](Prefs& p) { p.SetInt("Captions", 1); },
     [](const GameSettings& s) { return s.captions; }, false, "Captions"},
    {"touch controls always", [](Prefs& p) { p.SetInt("TouchControls", 1); },
     [](const GameSettings& s) { return s.touchControlsAlways; }, false, "TouchControls"},
    {"touch controls -1", [](Prefs& p) { p.SetInt("TouchControls", -1); },
     [](const GameSettings& s) { return !s.touchControlsAlways; }, true, "TouchControls"},
    {"frame cap 30", [](Prefs& p) { p.SetInt("FrameCap", 30); },
     [](const GameSettings& s) { return s.frameCap == 30; }, false, "FrameCap"},
    {"frame cap 45", [](Prefs& p) { p.SetInt("FrameCap", 45); },
     [](const GameSettings& s) { return s.frameCap == 0; }, true, "FrameCap"},
    {"headphones on", [](Prefs& p) { p.SetInt("Headphones", 1); },
     [](const GameSettings& s) { return s.headphones; }, false, "Headphones"},
    {"render scale at the bottom", [](Prefs& p) { p.SetFloat("RenderScale", 0.5f); },
     [](const GameSettings& s) { return s.renderScale == 0.5f; }, false, "RenderScale"},
    {"render scale auto", [](Prefs& p) { p.SetFloat("RenderScale", 0.f); },
     [](const GameSettings& s) { return s.renderScale == GameSettings::kAutoRenderScale; }, false, "RenderScale"},
    {"render scale between auto and the bottom", [](Prefs& p) { p.SetFloat("RenderScale", 0.3f); },
     [](const GameSettings& s) { return s.renderScale == 1.f; }, true, "RenderScale"},
    {"render scale above full", [](Prefs& p) { p.SetFloat("RenderScale", 1.5f); },
     [](const GameSettings& s) { return s.renderScale == 1.f; }, true, "RenderScale"},
    {"render scale negative", [](Prefs& p) { p.SetFloat("RenderScale", -0.5f); },
     [](const GameSettings& s) { return s.renderScale == 1.f; }, true, "RenderScale"},
    {"render scale as an integer", [](Prefs& p) { p.SetInt("RenderScale", 1); },
     [](const GameSettings& s) { return s.renderScale == 1.f; }, true, "RenderScale"},
};

class StoredSettings : public ::testing::TestWithParam<StoredRow> {};

TEST_P(StoredSettings, ReadBackOrFallBackToTheDefaultWithOneMessage) {
    const StoredRow& row = GetParam();
    // Each row gets its own prefs, so a value stored by one case cannot reach the next.
    Prefs prefs("");
    row.store(prefs);
    // The history is shared by the whole program, so it is emptied right before loading and then
    // holds only what Load reports.
    Log::ClearHistory();
    const GameSettings s = GameSettings::Load(prefs, "Test");
    EXPECT_TRUE(row.expected(s));
    int messages = 0;
    // Each matching line adds one, whatever else it says. The "Test" in the searched text is the
    // name passed to Load above.
    for (const std::string& line : Log::History())
        messages += line.find("Test: the stored \"" + std::string(row.key) + "\"") != std::string::npos;
    // An exact count also catches a refused value that is reported twice, and an accepted one that
    // is reported at all.
    EXPECT_EQ(messages, row.refused ? 1 : 0) << testing::PrintToString(Log::History());
}

// Every row of kStored becomes a test of its own, so a new case needs only a new row.
INSTANTIATE_TEST_SUITE_P(Table, StoredSettings, ::testing::ValuesIn(kStored), RowName());

// The expected levels fit raising the level to 1 / brightness: 0.03 stays 0.03 at brightness 1,
// becomes about 0.173 at 2, and falls to 0.0009 at 0.5, just under the 0.001 limit.
TEST(GameSettingsCurve, FrameCapCyclesAndTheMarkFollowsTheShadersCurve) {
    EXPECT_EQ(GameSettings::NextFrameCap(0), 30);
    EXPECT_EQ(GameSettings::NextFrameCap(30), 60);
    EXPECT_EQ(GameSettings::NextFrameCap(60), 0);
    EXPECT_EQ(GameSettings::CurvedLevel(0.03f, 1.f), 0.03f);
    EXPECT_NEAR(GameSettings::CurvedLevel(0.03f, 2.f), std::sqrt(0.03f), 1e-6f);
    EXPECT_LT(GameSettings::CurvedLevel(0.03f, 0.5f), 0.001f);
}

// From full scale each call goes one step down, then to auto (0), then back to full. A stored
// scale between two steps moves to the next step below it, so 0.9 gives 0.85 and 0.51 gives 0.5.
TEST(GameSettingsCurve, RenderScaleCyclesThroughItsStepsAndAuto) {
    struct Step {
        float from, to;
    };
    const Step steps[] = {{1.f, 0.85f}, {0.85f, 0.7f}, {0.7f, 0.5f}, {0.5f, 0.f}, {0.f, 1.f},
                          {0.9f, 0.85f}, {0.6f, 0.5f}, {0.51f, 0.5f}};
    for (const Step& s : steps) EXPECT_EQ(GameSettings::NextRenderScale(s.from), s.to) << s.from;
}

// Runs the real level against the engine's prefs. A test that needs stored values must write them
// before OpenLevel, since they are applied as the level opens. The pointers below are null until
// then.
class SettingsInLevel : public EngineFixture {
protected:
    Prefs& prefs() { return engine.GetPrefs(); }
    // Looks everything up again on each call, so a test that opens the level twice works with the
    // new level's objects. A failed check here returns from this helper only.
    void OpenLevel() {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        game = scene().FindFirst<GameControll>();
        player = scene().FindFirst<PlayerController>();
        ASSERT_NE(game, nullptr);
        ASSERT_NE(player, nullptr);
        camera = player->cameraTransform->GetComponent<Camera>();
        ASSERT_NE(camera, nullptr);
    }
    Object* Find(const std::string& path) { return scene().FindPath(path); }
    // The pause panel's settings rows, opened as the player does.
    SettingsPanel* OpenPauseSettings() {
        // If the pause came first, that start would run afterwards and hide the panel again.
        Frames(2); // the controller's start hides the pause panel
        game->PauseGame();
        Find("Canvas/PausePanel/Settings")->SetActive(true);
        Frames(1);
        return Find("Canvas/PausePanel/Settings/Rows/Settings")->GetComponent<SettingsPanel>();
    }
    GameControll* game = nullptr;
    PlayerController* player = nullptr;
    Camera* camera = nullptr;
};

// Every stored value differs from its default, so a setting that was never applied cannot pass by
// luck. All but the joystick are checked before any frame runs, which ties them to the opening
// itself.
TEST_F(SettingsInLevel, StoredSettingsApplyWhenTheLevelStarts) {
    prefs().SetFloat("FieldOfView", 90.f);
    prefs().SetInt("InvertY", 1);
    prefs().SetInt("HeadBob", 0);
    prefs().SetInt("Captions", 1);
    prefs().SetInt("TouchControls", 1);
    prefs().SetInt("FrameCap", 30);
    prefs().SetFloat("Brightness", 1.5f);
    prefs().SetFloat("RenderScale", 0.7f);
    OpenLevel();
    EXPECT_EQ(camera->fieldOfView, 90.f);
    EXPECT_TRUE(player->invertY);
    EXPECT_FALSE(player->headBob);
    EXPECT_TRUE(scene().FindFirst<Captions>()->m_on);
    EXPECT_TRUE(scene().FindFirst<TouchControlsVisibility>()->m_showAlways);
    EXPECT_EQ(engine.display.frameRateCap, 30);
    EXPECT_EQ(engine.display.brightness, 1.5f);
    EXPECT_EQ(engine.display.renderScale, 0.7f);
    // Auto is a flag apart from the scale, and a fixed scale must leave it off.
    EXPECT_FALSE(engine.display.renderScaleAuto);
    // The touch controls are shown or hidden during a frame, so the joystick needs one to run
    // first.
    Frames(1);
    EXPECT_TRUE(Find("Canvas/HUD/Joystick")->ActiveSelf()) << "shown always, with no touch yet";
}

TEST_F(SettingsInLevel, AnEmptyStoreKeepsTheCamerasOwnFieldOfViewAndHidesTouchControlsUntilATouch) {
    OpenLevel();
    // With nothing stored, the 65 can only come from the level's own camera.
    EXPECT_EQ(camera->fieldOfView, 65.f) << "the player template's camera";
    EXPECT_TRUE(player->headBob);
    EXPECT_FALSE(player->invertY);
    Frames(2);
    for (const char* control : {"Joystick", "Interact", "Run", "Crouch"})
        EXPECT_FALSE(Find(std::string("Canvas/HUD/") + control)->ActiveSelf()) << control;
    EXPECT_TRUE(Find("Canvas/HUD/Pause")->ActiveSelf()) << "pause stays for the mouse";
    InputScript s;
    std::string error;
    // Script frames are counted from the start of the test, not from SetScript. Two have run
    // already, so the three below are 3, 4 and 5, and the tap lands in the middle one.
    ASSERT_TRUE(InputScript::Parse("4 tap 640 400 3\n", "t", s, error)) << error;
    engine.Router().SetScript(std::move(s));
    Frames(3);
    for (const char* control : {"Joystick", "Interact", "Run", "Crouch"})
        EXPECT_TRUE(Find(std::string("Canvas/HUD/") + control)->ActiveSelf()) << control;
}

// Each change is followed through to the stored value, the object or display that uses it and, for
// most rows, the row's text. The store starts empty, so the first toggle of each row leaves its
// default: invert look goes on, head bob goes off.
TEST_F(SettingsInLevel, ThePauseRowsWriteAtOnceAndApplyAtOnce) {
    OpenLevel();
    SettingsPanel* panel = OpenPauseSettings();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_headBobText->text, "Head bob: On");

    // No frame runs between this call and its checks, so the toggle itself must write, apply and
    // relabel.
    panel->ToggleInvertY();
    EXPECT_EQ(prefs().GetInt("InvertY"), 1) << "written when it changed, not on leaving";
    EXPECT_TRUE(player->invertY);
    EXPECT_EQ(panel->m_invertYText->text, "Invert look: On");

    panel->ToggleHeadBob();
    EXPECT_EQ(prefs().GetInt("HeadBob"), 0);
    EXPECT_FALSE(player->headBob);

    panel->ToggleCaptions();
    EXPECT_EQ(prefs().GetInt("Captions"), 1);
    EXPECT_TRUE(scene().FindFirst<Captions>()->m_on);

    panel->ToggleTouchControls();
    Frames(1);
    EXPECT_EQ(prefs().GetInt("TouchControls"), 1);
    EXPECT_TRUE(Find("Canvas/HUD/Joystick")->ActiveSelf());

    // Two steps from the default: 0 to 30, then 30 to 60.
    panel->NextFrameCap();
    panel->NextFrameCap();
    EXPECT_EQ(prefs().GetInt("FrameCap"), 60);
    EXPECT_EQ(engine.display.frameRateCap, 60);
    EXPECT_EQ(panel->m_frameCapText->text, "Frame cap: 60");

    EXPECT_EQ(panel->m_renderScaleText->text, "Render scale: 100%");
    panel->NextRenderScale();
    EXPECT_EQ(prefs().GetFloat("RenderScale"), 0.85f);
    EXPECT_EQ(engine.display.renderScale, 0.85f);
    EXPECT_FALSE(engine.display.renderScaleAuto);
    EXPECT_EQ(panel->m_renderScaleText->text, "Render scale: 85%");
    // Goes on from 0.85 through 0.7 and 0.5 to 0, which is stored as 0 and shown as Auto.
    for (int i = 0; i < 3; ++i) panel->NextRenderScale();
    EXPECT_EQ(prefs().GetFloat("RenderScale"), 0.f);
    EXPECT_TRUE(engine.display.renderScaleAuto);
    EXPECT_EQ(panel->m_renderScaleText->text, "Render scale: Auto");

    panel->fieldOfViewSlider->SetValue(80.f);
    panel->brightnessSlider->SetValue(1.25f);
    // Unlike the toggles, the sliders get one frame before they are checked. The game is still
    // paused, so this also shows that settings apply without game time moving on.
    Frames(1);
    EXPECT_EQ(camera->fieldOfView, 80.f) << "applied while paused";
    EXPECT_EQ(engine.display.brightness, 1.25f);
    EXPECT_EQ(prefs().GetFloat("FieldOfView"), 80.f) << "no finger down: written at once";
    EXPECT_EQ(prefs().GetFloat("Brightness"), 1.25f);
    EXPECT_EQ(panel->m_fieldOfViewValueText->text, "80\u00b0");
    // The mark is drawn with the curve already applied, so its red channel can be compared
    // directly: 0.03 at brightness 1.25 gives about 0.06, twice the plain level.
    const float mark = panel->m_calibrationMark->color.x;
    EXPECT_NEAR(mark, GameSettings::CurvedLevel(0.03f, 1.25f), 1e-6f);
    EXPECT_GT(mark, 0.03f) << "brighter than at 1";
}

// The same mouse movement is played with the setting off and then on, and the pitch must change
// sign. The margin of 0.5 on either side of zero makes sure the view really turned.
TEST_F(SettingsInLevel, InvertedLookTurnsAPositiveMouseYDown) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        // The prefs outlive the reopened level, so the plain pass writes its 0 as well.
        prefs().SetInt("InvertY", inverted ? 1 : 0);
        OpenLevel();
        player->locked = false;
        engine.Input().SetFallbackAxis("Mouse Y", 2.f);
        Frames(10);
        // A fallback axis keeps its value until it is set again, so it is put back to zero before
        // the next pass opens the level.
        engine.Input().SetFallbackAxis("Mouse Y", 0.f);
        if (inverted) {
            EXPECT_LT(player->PitchAngle(), -0.5f);
        } else {
            EXPECT_GT(player->PitchAngle(), 0.5f);
        }
    }
}

// The head between the player and the camera moves with the walk clip only while head bob is on.
TEST_F(SettingsInLevel, HeadBobMovesTheCameraOnlyWhenOn) {
    for (bool bob : {true, false}) {
        SCOPED_TRACE(bob ? "bob on" : "bob off");
        prefs().SetInt("HeadBob", bob ? 1 : 0);
        OpenLevel();
        player->locked = false;
        engine.Input().SetFallbackAxis("Vertical", 1.f);
        // Left out of the measurement, so that getting under way is not mistaken for bobbing.
        Frames(20); // up to speed
        // Starting far outside any real height, both take the first sample, whatever it is.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 90; ++i) {
            Frames(1);
            // Measured from the player's own position, so a rise or dip of the floor does not
            // count as bob.
            const float h = player->cameraTransform->Position().y - player->GetObject().Position().y;
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
        engine.Input().SetFallbackAxis("Vertical", 0.f);
        // The two limits lie far apart: bobbing must move the camera by more than 0.02, while
        // without it 0.001 leaves room only for rounding.
        if (bob) {
            EXPECT_GT(hi - lo, 0.02f);
        } else {
            EXPECT_LT(hi - lo, 0.001f);
        }
    }
}

} // namespace
} // namespace dr::test

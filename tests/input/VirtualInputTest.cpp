// The virtual input layer and the paths that feed it: on-screen buttons through the user
// interface, recorded input and the desktop keyboard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Ui.h"
#include "game/mobile/ButtonControll.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class VirtualInputTest : public ::testing::Test {
protected:
    Time time;
    VirtualInput input{time};
    void At(int64_t frame) { time.frameCount = frame; }
};

TEST_F(VirtualInputTest, PressReadsInTheNextFrameOnlyAndHeldUntilRelease) {
    At(5);
    input.PressButton("Interact");
    EXPECT_FALSE(input.WasButtonPressed("Interact")) << "not in the frame of the press";
    EXPECT_TRUE(input.IsButtonHeld("Interact"));
    At(6);
    EXPECT_TRUE(input.WasButtonPressed("Interact"));
    At(7);
    EXPECT_FALSE(input.WasButtonPressed("Interact"));
    EXPECT_TRUE(input.IsButtonHeld("Interact"));
    input.ReleaseButton("Interact");
    EXPECT_FALSE(input.IsButtonHeld("Interact"));
}

TEST_F(VirtualInputTest, PressingAHeldButtonIsNotASecondPress) {
    At(1);
    input.PressButton("Run");
    At(3);
    input.PressButton("Run");
    At(4);
    EXPECT_FALSE(input.WasButtonPressed("Run"));
}

TEST_F(VirtualInputTest, UnknownNamesReadZeroAndFalse) {
    At(2);
    EXPECT_EQ(input.ReadAxis("Horizontal"), 0.f);
    EXPECT_FALSE(input.IsButtonHeld("Pause"));
    EXPECT_FALSE(input.WasButtonPressed("Pause"));
    input.ReleaseButton("Pause"); // creates it silently
    EXPECT_FALSE(input.IsButtonHeld("Pause"));
}

TEST_F(VirtualInputTest, DuplicateAxisLogsAndKeepsTheFirst) {
    Log::ClearHistory();
    auto first = std::make_shared<VirtualAxis>("Horizontal");
    auto second = std::make_shared<VirtualAxis>("Horizontal");
    input.RegisterAxis(first);
    input.RegisterAxis(second);
    EXPECT_TRUE(Log::Contains("Horizontal"));
    second->SetAxisValue(1.f);
    first->SetAxisValue(0.25f);
    EXPECT_EQ(input.ReadAxis("Horizontal"), 0.25f);
    input.UnregisterAxis("Horizontal");
    EXPECT_EQ(input.ReadAxis("Horizontal"), 0.f);
    input.UnregisterAxis("Horizontal"); // absent: ignored
}

// Movement axes hold -1..1 and look deltas a finite bound; what is no number reads as 0.
TEST_F(VirtualInputTest, AxesAreHeldToTheirRange) {
    struct Case {
        const char* axis;
        float set;
        float reads;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"Vertical", 1e38f, 1.f},
        {"Vertical", -1e38f, -1.f},
        {"Horizontal", 0.25f, 0.25f},
        {"Horizontal", std::nanf(""), 0.f},
        {"Horizontal", inf, 0.f},
        {"Mouse X", 1e38f, VirtualAxis::kLookLimit},
        {"Mouse Y", -inf, 0.f},
        {"Mouse Y", -40.f, -40.f},
    };
    for (const Case& c : cases) {
        input.SetFallbackAxis(c.axis, c.set);
        EXPECT_EQ(input.ReadAxis(c.axis), c.reads) << c.axis << " set to " << c.set;
        VirtualAxis own(c.axis);
        own.SetAxisValue(c.set);
        EXPECT_EQ(own.Value(), c.reads) << c.axis << " set to " << c.set;
    }
}

TEST_F(VirtualInputTest, FallbackAxisGivesWayToARealOneSilently) {
    Log::ClearHistory();
    input.SetFallbackAxis("Vertical", 1.f);
    auto joystick = std::make_shared<VirtualAxis>("Vertical");
    input.RegisterAxis(joystick);
    EXPECT_TRUE(Log::History().empty());
    EXPECT_EQ(input.ReadAxis("Vertical"), 0.f);
    input.SetFallbackAxis("Vertical", -1.f); // the keyboard now writes into the joystick's axis
    EXPECT_EQ(joystick->Value(), -1.f);
}

struct ScriptError {
    const char* text;
    const char* message;
};

class InputScriptErrors : public ::testing::TestWithParam<ScriptError> {};

TEST_P(InputScriptErrors, NameTheLineAndTheProblem) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(GetParam().text, "demo.input", s, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, InputScriptErrors,
                         ::testing::Values(ScriptError{"1 press Run\nx press Run", "demo.input:2: expected a frame number"},
                                           ScriptError{"0 press Run", "demo.input:1: expected a frame number"},
                                           ScriptError{"3 jump", "demo.input:1: unknown event 'jump'"},
                                           ScriptError{"3 axis Vertical fast", "is not a number"},
                                           ScriptError{"# c\n\n4 tap 10", "demo.input:3: tap takes x y"},
                                           ScriptError{"4 key W sideways", "key takes a key name and down or up"}));

TEST(InputScriptTest, ParsesEventsSortedByFrameInFileOrder) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("5 tap 50% 25%  # the button\n2 press Run\n2 axis Vertical -0.5\n", "x", s, error))
        << error;
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].kind, InputEvent::Kind::Press);
    EXPECT_EQ(s.events[1].kind, InputEvent::Kind::Axis);
    EXPECT_FLOAT_EQ(s.events[1].value, -0.5f);
    EXPECT_TRUE(s.events[2].xShare);
    EXPECT_FLOAT_EQ(s.events[2].y, 0.25f);
}

// A screen button: ButtonControll wired to a PointerEventTrigger, as the scenes do it.
const char* kButtonScene = R"({"objects": [ {"name": "Canvas",
  "components": [ {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}} ],
  "children": [ {"name": "Interact", "components": [
    {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                           "anchoredPosition": [100, 100], "sizeDelta": [50, 50]}},
    {"class": "Image"},
    {"class": "ButtonControll", "fields": {"Name": "Interact"}},
    {"class": "PointerEventTrigger", "fields": {
       "onPointerDown": [ {"target": "Canvas/Interact", "component": "ButtonControll", "operation": "SetDownState"} ],
       "onPointerUp": [ {"target": "Canvas/Interact", "component": "ButtonControll", "operation": "SetUpState"} ]}} ]},
    {"name": "Cover", "active": false, "components": [
      {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"class": "Image"} ]} ] } ]})";

struct Watcher : Component {
    std::vector<int64_t> pressedFrames;
    std::vector<int64_t> heldFrames;
    void OnFrame() override {
        auto& in = GetEngine().Input();
        if (in.WasButtonPressed("Interact")) pressedFrames.push_back(GetTime().frameCount);
        if (in.IsButtonHeld("Interact")) heldFrames.push_back(GetTime().frameCount);
    }
};

class ScreenButtonTest : public EngineFixture {
protected:
    Watcher* watcher = nullptr;
    void SetUp() override {
        OpenJson(kButtonScene);
        watcher = scene().CreateObject("watcher")->AddComponent<Watcher>();
    }
    void Script(const std::string& text) {
        InputScript s;
        std::string error;
        ASSERT_TRUE(InputScript::Parse(text, "t", s, error)) << error;
        engine.Router().SetScript(std::move(s));
    }
};

TEST_F(ScreenButtonTest, PointerDownInFrameNReadsAsPressedInFrameNPlusOneOnly) {
    Script("3 down 120 120 7\n6 up 120 120 7\n");
    Frames(8);
    EXPECT_EQ(watcher->pressedFrames, std::vector<int64_t>{4});
    EXPECT_EQ(watcher->heldFrames, (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(ScreenButtonTest, MissesAndCoveredButtonsDoNotPress) {
    Script("2 tap 10 10\n4 tap 120 120\n");
    scene().FindPath("Canvas/Cover")->SetActive(true); // an element on top takes the pointer
    Frames(6);
    EXPECT_TRUE(watcher->heldFrames.empty());
    EXPECT_TRUE(scene().System<UiSystem>().IsPointOverUi({10, 10}));
    scene().FindPath("Canvas/Cover")->SetActive(false);
    EXPECT_FALSE(scene().System<UiSystem>().IsPointOverUi({10, 10}));
    EXPECT_TRUE(scene().System<UiSystem>().IsPointOverUi({149, 149}));
}

TEST(CanvasScalerTest, ALayoutForOneScreenLandsInProportionOnAnother) {
    struct Case {
        int w, h;
        float scale;
    };
    for (Case c : {Case{1280, 720, 1.f}, Case{640, 360, 0.5f}, Case{2560, 1440, 2.f}, Case{1280, 1440, 1.41421f}}) {
        EngineConfig cfg;
        cfg.screenWidth = c.w;
        cfg.screenHeight = c.h;
        Engine engine(cfg);
        engine.Scenes().RegisterBuilder("Ui", [](Scene& s, std::string& error) {
            return LoadSceneText(s, R"({"objects": [ {"name": "Canvas", "components": [
                {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                {"class": "CanvasScaler"} ],
              "children": [ {"name": "Button", "components": [ {"class": "RectTransform", "fields": {
                "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5], "anchoredPosition": [-160, 160],
                "sizeDelta": [140, 100]}} ]} ]} ]})", "ui.json", error);
        });
        ASSERT_TRUE(engine.Scenes().OpenNow("Ui"));
        auto* rt = engine.ActiveScene()->FindPath("Canvas/Button")->GetComponent<RectTransform>();
        Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.width, 140 * c.scale, 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR(r.height, 100 * c.scale, 0.01f);
        EXPECT_NEAR(r.x + r.width / 2, c.w - 160 * c.scale, 0.01f);
        EXPECT_NEAR(r.y + r.height / 2, 160 * c.scale, 0.01f);
        EXPECT_NEAR(rt->Size().x, 140.f, 0.01f) << "layout units do not change with the screen";
        Vec2 local;
        ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {r.x + r.width, r.y + r.height / 2}, nullptr, local));
        EXPECT_NEAR(local.x, 70.f, 0.01f);
    }
}

TEST_F(ScreenButtonTest, KeyboardFeedsTheSameButtonsAndAxes) {
    Script("2 key E down\n2 key W down\n2 key A down\n3 key W up\n4 key E up\n");
    Frames(2);
    EXPECT_EQ(engine.Input().ReadAxis("Vertical"), 1.f);
    EXPECT_EQ(engine.Input().ReadAxis("Horizontal"), -1.f);
    Frames(1);
    EXPECT_EQ(engine.Input().ReadAxis("Vertical"), 0.f);
    Frames(2);
    EXPECT_EQ(watcher->pressedFrames, std::vector<int64_t>{3});
    EXPECT_EQ(watcher->heldFrames, (std::vector<int64_t>{2, 3}));
}

} // namespace
} // namespace dr::test

// A screen button (ButtonControll) fed by pointer events through the user interface and by the
// desktop keyboard.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/InputScript.h"
#include "engine/ui/Ui.h"
#include "game/mobile/ButtonControll.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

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

// Two lists keep the edge and the level apart: WasButtonPressed fills one, IsButtonHeld the other,
// each with the frame number at the moment OnFrame runs. Tests compare whole lists, so an extra,
// absent or late frame fails them.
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
    // The scene has to be open first, because the watcher is an object added to that scene.
    void SetUp() override {
        OpenJson(kButtonScene);
        watcher = scene().CreateObject("watcher")->AddComponent<Watcher>();
    }
    // A failed ASSERT_TRUE leaves only this helper, so the test body would run on without a
    // script. Call it before the frames named in the text have run.
    void Script(const std::string& text) {
        InputScript s;
        std::string error;
        ASSERT_TRUE(InputScript::Parse(text, "t", s, error)) << error;
        engine.Router().SetScript(std::move(s));
    }
};

TEST_F(ScreenButtonTest, PointerDownInFrameNReadsAsPressedInFrameNPlusOneOnly) {
    // The button covers 100 to 150 on both axes, so (120, 120) is inside it. 7 is the pointer's
    // id, the same for down and up.
    Script("3 down 120 120 7\n6 up 120 120 7\n");
    Frames(8);
    EXPECT_EQ(watcher->pressedFrames, std::vector<int64_t>{4});
    // The hold shows at once in frame 3, one frame before the press does. The up in frame 6 acts
    // before the watcher looks, so 6 is not in the list.
    EXPECT_EQ(watcher->heldFrames, (std::vector<int64_t>{3, 4, 5}));
}

TEST_F(ScreenButtonTest, MissesAndCoveredButtonsDoNotPress) {
    // (10, 10) is outside the button and (120, 120) inside it, but Cover spans the canvas and
    // takes both.
    Script("2 tap 10 10\n4 tap 120 120\n");
    scene().FindPath("Canvas/Cover")->SetActive(true); // an element on top takes the pointer
    Frames(6);
    EXPECT_TRUE(watcher->heldFrames.empty());
    EXPECT_TRUE(scene().System<UiSystem>().IsPointOverUi({10, 10}));
    scene().FindPath("Canvas/Cover")->SetActive(false);
    EXPECT_FALSE(scene().System<UiSystem>().IsPointOverUi({10, 10}));
    // One pixel inside the button's far corner at (150, 150).
    EXPECT_TRUE(scene().System<UiSystem>().IsPointOverUi({149, 149}));
}

TEST_F(ScreenButtonTest, KeyboardFeedsTheSameButtonsAndAxes) {
    // E feeds the Interact button, W the Vertical axis and A the Horizontal one.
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

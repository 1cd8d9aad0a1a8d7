// The on-screen joystick through real pointer events.
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "engine/ui/Ui.h"
#include "game/mobile/JoystickControll.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// A 200x100 joystick background with its centre (pivot) at (300, 200), handle as first child.
std::string JoystickScene(int count) {
    // All sticks share one place and size and differ only in name, which Handle() uses to find
    // them. The handle's image is no raycast target, so the finger meets the background and not
    // the handle drawn over it.
    std::string sticks;
    for (int i = 0; i < count; ++i) {
        if (i) sticks += ",";
        sticks += R"({"name": "Stick)" + std::to_string(i) + R"(", "components": [
          {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
                                                 "anchoredPosition": [300, 200], "sizeDelta": [200, 100]}},
          {"class": "Image"}, {"class": "JoystickControll"} ],
          "children": [ {"name": "Handle", "components": [ {"class": "RectTransform", "fields": {"sizeDelta": [40, 40]}},
                                                            {"class": "Image", "fields": {"raycastTarget": false}} ]} ]})";
    }
    return R"({"objects": [ {"name": "Canvas", "components": [
        {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}} ],
        "children": [ )" + sticks + "] } ]}";
}

class JoystickTest : public EngineFixture {
protected:
    // Runs the script from the engine's present frame, so a scene must be open already. Events
    // later than the given number of frames stay pending for a further Frames call.
    void Play(const std::string& text, int frames) {
        InputScript s;
        std::string error;
        ASSERT_TRUE(InputScript::Parse(text, "t", s, error)) << error;
        engine.Router().SetScript(std::move(s));
        Frames(frames);
    }
    float H() { return engine.Input().ReadAxis("Horizontal"); }
    float V() { return engine.Input().ReadAxis("Vertical"); }
    // Looks the handle up by path on each call and dereferences the result unchecked, so stick i
    // must exist in the open scene.
    RectTransform* Handle(int i = 0) {
        return scene().FindPath("Canvas/Stick" + std::to_string(i) + "/Handle")->GetComponent<RectTransform>();
    }
};

// The axes are the finger's offset from (300, 200) divided by the size (200, 100), then cut to
// length 1. The handle stands at the axes times half the size, so at most 100 across and 50 up or
// down.
struct DragCase {
    const char* name;
    Vec2 finger;     // screen pixels
    Vec2 axes;       // expected Horizontal, Vertical
    Vec2 handle;     // expected handle position
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class JoystickDrag : public JoystickTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDrag, AxesAreTheOffsetAsAFractionOfTheSizeAtMostLengthOne) {
    OpenJson(JoystickScene(1));
    auto c = GetParam();
    // The finger goes down at the centre, where the offset is zero, and moves one frame later.
    // Three frames end right after the move, with the finger still down, so the axes are read
    // during the drag.
    Play("2 down 300 200\n3 move " + std::to_string(c.finger.x) + " " + std::to_string(c.finger.y) + "\n", 3);
    EXPECT_NEAR(H(), c.axes.x, 1e-4f);
    EXPECT_NEAR(V(), c.axes.y, 1e-4f);
    EXPECT_NEAR(Handle()->anchoredPosition.x, c.handle.x, 1e-3f);
    EXPECT_NEAR(Handle()->anchoredPosition.y, c.handle.y, 1e-3f);
}

// Diagonal traced: the offset (200, 200) over the size gives (1, 2), of length 2.236. Divided by
// that it is (0.447, 0.894), and times (100, 50) the handle lands at (44.7, 44.7).
INSTANTIATE_TEST_SUITE_P(
    Table, JoystickDrag,
    ::testing::Values(DragCase{"AtTheCentre", {300, 200}, {0, 0}, {0, 0}},
                      DragCase{"AtTheRightEdgeGivesAHalf", {400, 200}, {0.5f, 0}, {50, 0}}, // the edge gives 0.5
                      DragCase{"HalfwayDown", {300, 150}, {0, -0.5f}, {0, -25}},
                      DragCase{"ATinyMoveCountsWithNoDeadZone", {302, 201}, {0.01f, 0.01f}, {1, 0.5f}}, // no dead zone
                      DragCase{"FarRightIsClampedToOne", {900, 200}, {1, 0}, {100, 0}}, // clamped to length 1
                      DragCase{"DiagonalIsClampedToLengthOne", {500, 400}, {0.44721f, 0.89443f}, {44.721f, 44.721f}}),
    RowName());

TEST_F(JoystickTest, PointerUpZeroesAxesAndHandleAndValuesStayBetweenDrags) {
    OpenJson(JoystickScene(1));
    // Frames 3 and 4 bring no event, so the reading after four frames shows a value kept since
    // frame 2: 50 / 200 = 0.25. The fifth frame applies the up.
    Play("2 down 350 200\n5 up 350 200\n", 4);
    EXPECT_NEAR(H(), 0.25f, 1e-4f) << "the last value stays while held";
    Frames(1);
    EXPECT_EQ(H(), 0.f);
    EXPECT_EQ(Handle()->anchoredPosition, Vec2(0.f));
}

TEST_F(JoystickTest, DisablingRemovesTheAxesAndEnablingMakesFreshOnes) {
    OpenJson(JoystickScene(1));
    // Just inside the background's corner at (400, 250). A press alone, without a move, already
    // sets the axes.
    Play("2 down 399 249\n", 2);
    EXPECT_NE(H(), 0.f);
    Object* stick = scene().FindPath("Canvas/Stick0");
    // No frame runs from here to the end, so the axes must go and come back within SetActive
    // itself. Reading an axis that is not registered gives 0.
    stick->SetActive(false);
    EXPECT_FALSE(engine.Input().HasAxis("Horizontal"));
    EXPECT_FALSE(engine.Input().HasAxis("Vertical"));
    EXPECT_EQ(H(), 0.f);
    stick->SetActive(true);
    EXPECT_TRUE(engine.Input().HasAxis("Horizontal"));
    EXPECT_EQ(H(), 0.f) << "a fresh axis starts at 0";
}

TEST_F(JoystickTest, SecondJoystickWithTheSameNamesIsNeverSeen) {
    // Cleared before the scene opens, because the messages about the two taken axis names are
    // logged while it opens.
    Log::ClearHistory();
    OpenJson(JoystickScene(2)); // both at the same place: the second is on top and takes the finger
    EXPECT_TRUE(Log::Contains("Vertical"));
    EXPECT_TRUE(Log::Contains("Horizontal"));
    Play("2 down 350 200\n", 2);
    // The offset 50 / 200 = 0.25 times half the width, 100, puts the handle at 25.
    EXPECT_NEAR(Handle(1)->anchoredPosition.x, 25.f, 1e-3f) << "the second stick moved";
    // The name still leads to the first stick's axis, which no finger has touched.
    EXPECT_EQ(H(), 0.f) << "but its axes were never registered";
}

} // namespace
} // namespace dr::test

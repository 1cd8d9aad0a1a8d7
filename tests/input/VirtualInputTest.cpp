// The virtual input layer and recorded input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/VirtualInput.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Tests VirtualInput directly, with the frame number set by hand, and then the text format of
// input scripts. A press is stored with its frame and reported in the next one, while the held
// state changes at once. Axes come either from a registered VirtualAxis or from a fallback value
// set by name, and both paths keep to the same ranges. The script tests need no fixture: they
// parse text and check the error message or the resulting events.
class VirtualInputTest : public ::testing::Test {
protected:
    Time time;
    VirtualInput input{time};
    // Nothing is called on input when the frame changes, so its answers must follow from the frame
    // number alone. Tests may therefore skip frames.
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
    // Unlike a press, a release takes effect in the same frame, so no At call is needed before the
    // check.
    input.ReleaseButton("Interact");
    EXPECT_FALSE(input.IsButtonHeld("Interact"));
}

TEST_F(VirtualInputTest, PressingAHeldButtonIsNotASecondPress) {
    At(1);
    input.PressButton("Run");
    At(3);
    input.PressButton("Run");
    // The second call came in frame 3, so a new press would read true here in frame 4.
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
    // The log history is not part of the fixture, so an entry left by an earlier test could
    // satisfy the Contains check below.
    Log::ClearHistory();
    auto first = std::make_shared<VirtualAxis>("Horizontal");
    auto second = std::make_shared<VirtualAxis>("Horizontal");
    input.RegisterAxis(first);
    input.RegisterAxis(second);
    EXPECT_TRUE(Log::Contains("Horizontal"));
    // The two axes get different values so that the read tells which one is registered: 0.25 is
    // the first, 1 would be the second.
    second->SetAxisValue(1.f);
    first->SetAxisValue(0.25f);
    EXPECT_EQ(input.ReadAxis("Horizontal"), 0.25f);
    // The refused second axis does not move up into the free name: the read falls to 0, not to 1.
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
    // Huge finite values are clamped to the bound, but infinity counts as no number and reads 0.
    // The NaN row comes after the 0.25 row on the same axis, so its 0 shows that a bad value
    // overwrites the old one instead of being ignored.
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
        // A standalone axis takes its range from its name, so 1e38 reads 1 on Vertical but
        // kLookLimit on Mouse X, just as it does through the fallback path.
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
    // The new axis starts at 0 and does not inherit the 1 written to the fallback before it.
    EXPECT_EQ(input.ReadAxis("Vertical"), 0.f);
    input.SetFallbackAxis("Vertical", -1.f); // the keyboard now writes into the joystick's axis
    EXPECT_EQ(joystick->Value(), -1.f);
}

struct ScriptError {
    const char* name;
    const char* text;
    // Searched for as a substring, so a row may leave out the file and line prefix.
    const char* message;
};
void PrintTo(const ScriptError& c, std::ostream* os) { *os << c.name; }

class InputScriptErrors : public ::testing::TestWithParam<ScriptError> {};

TEST_P(InputScriptErrors, NameTheLineAndTheProblem) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(GetParam().text, "demo.input", s, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InputScriptErrors,
    ::testing::Values(ScriptError{"BadFrameNumberOnLine2", "1 press Run\nx press Run",
                                  "demo.input:2: expected a frame number"},
                      ScriptError{"FrameZero", "0 press Run", "demo.input:1: expected a frame number"},
                      ScriptError{"UnknownEvent", "3 jump", "demo.input:1: unknown event 'jump'"},
                      ScriptError{"AxisValueNotANumber", "3 axis Vertical fast", "is not a number"},
                      ScriptError{"TapWithoutY", "# c\n\n4 tap 10", "demo.input:3: tap takes x y"},
                      ScriptError{"KeyNeitherDownNorUp", "4 key W sideways", "key takes a key name and down or up"}),
    RowName());

TEST(InputScriptTest, ParsesEventsSortedByFrameInFileOrder) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("5 tap 50% 25%  # the button\n2 press Run\n2 axis Vertical -0.5\n", "x", s, error))
        << error;
    // Stops the test here on a wrong count, because the checks below index the vector. The tap of
    // frame 5 is written first but comes out last, and the two events of frame 2 keep their order
    // in the text.
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].kind, InputEvent::Kind::Press);
    EXPECT_EQ(s.events[1].kind, InputEvent::Kind::Axis);
    EXPECT_FLOAT_EQ(s.events[1].value, -0.5f);
    // A percent sign marks a coordinate as a share and divides it by 100, so 25% is stored as
    // 0.25.
    EXPECT_TRUE(s.events[2].xShare);
    EXPECT_FLOAT_EQ(s.events[2].y, 0.25f);
}

} // namespace
} // namespace dr::test

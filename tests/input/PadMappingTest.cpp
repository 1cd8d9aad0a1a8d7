// Game controllers through the input router: sticks and buttons reach the same virtual axes and
// buttons as the keyboard and mouse, from synthetic pad events.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Time.h"
#include "engine/input/InputRouter.h"
#include "engine/input/VirtualInput.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Builds synthetic pad and keyboard events, sends them through an InputRouter and checks what
// VirtualInput then reports. The fixture ties the three parts together: one Time counts the
// frames, the input is built on it, and the router writes into that input. Frame queues events,
// moves the counter on and lets the router handle them. Axes can be read straight after it, but a
// button press is reported one frame later, so the button tests run an empty Frame before asking.
PlatformEvent PadAxis(const char* control, float value, int pad = 3) {
    PlatformEvent e;
    e.type = PlatformEventType::PadAxis;
    e.padId = pad;
    e.padControl = control;
    e.value = value;
    return e;
}
// Uses the same default pad id as PadAxis, so events that name no pad all belong to one
// controller. The two-pad test passes ids 1 and 2 to keep them apart.
PlatformEvent PadButton(const char* control, bool down, int pad = 3) {
    PlatformEvent e;
    e.type = down ? PlatformEventType::PadButtonDown : PlatformEventType::PadButtonUp;
    e.padId = pad;
    e.padControl = control;
    return e;
}
PlatformEvent Key(const char* key, bool down) {
    PlatformEvent e;
    e.type = down ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
    e.key = key;
    return e;
}

class PadMapping : public ::testing::Test {
protected:
    // The order of these members matters: they are constructed top to bottom, and input takes time
    // while router takes input. Destruction runs the other way, so neither outlives what it refers
    // to.
    Time time;
    VirtualInput input{time};
    InputRouter router{input};
    // Events of the next frame, then the frame's step 1.
    void Frame(std::initializer_list<PlatformEvent> events = {}) {
        for (const PlatformEvent& e : events) router.Push(e);
        // The counter moves on before BeginFrame, so the queued events are handled under the new
        // frame's number, which input sees too through the shared Time.
        ++time.frameCount;
        router.BeginFrame(time.frameCount, Vec2{1280.f, 720.f});
    }
};

struct ButtonCase {
    const char* name;
    const char* control;
    const char* button; // the virtual button it presses, nullptr for none
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in a
// failure instead of the struct's bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class PadButtons : public PadMapping, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(PadButtons, PressInTheNextFrameAndHoldUntilLetGo) {
    const ButtonCase& c = GetParam();
    // Every row is checked against all four names, so a control that also presses a second button
    // fails, not just one that misses its own.
    const char* all[] = {"Interact", "Run", "Crouch", "Pause"};
    Frame({PadButton(c.control, true)});
    Frame();
    for (const char* b : all) {
        // The null test comes first because a std::string must not be built from nullptr. For the
        // Y row it makes expected false for all four names.
        const bool expected = c.button && std::string(c.button) == b;
        EXPECT_EQ(input.WasButtonPressed(b), expected) << b;
        EXPECT_EQ(input.IsButtonHeld(b), expected) << b;
    }
    Frame({PadButton(c.control, false)});
    Frame();
    for (const char* b : all) EXPECT_FALSE(input.IsButtonHeld(b)) << b;
}

INSTANTIATE_TEST_SUITE_P(Table, PadButtons,
                         ::testing::Values(ButtonCase{"A interacts", "A", "Interact"},
                                           ButtonCase{"B crouches", "B", "Crouch"},
                                           ButtonCase{"left stick pressed runs", "LeftStick", "Run"},
                                           ButtonCase{"left shoulder runs", "LeftShoulder", "Run"},
                                           ButtonCase{"Start pauses", "Start", "Pause"},
                                           ButtonCase{"Y does nothing", "Y", nullptr},
                                           ButtonCase{"unknown control does nothing", "Paddle9", nullptr}),
                         RowName());

struct StickCase {
    const char* name;
    const char* xControl;
    const char* yControl;
    float x, y;                 // the stick
    const char* xAxis;          // virtual axes it feeds
    const char* yAxis;
    float expectX, expectY;     // what they read
};
void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class PadSticks : public PadMapping, public ::testing::WithParamInterface<StickCase> {};

TEST_P(PadSticks, FeedTheMoveAndLookAxes) {
    const StickCase& c = GetParam();
    // Both axes go in within one frame because the router limits them as a pair: a stick at (1, 1)
    // has length 1.414 and reads 0.70711 on each axis, not 1.
    Frame({PadAxis(c.xControl, c.x), PadAxis(c.yControl, c.y)});
    EXPECT_NEAR(input.ReadAxis(c.xAxis), c.expectX, 1e-4f);
    EXPECT_NEAR(input.ReadAxis(c.yAxis), c.expectY, 1e-4f);
    Frame(); // held where it is: the axes keep reading it
    EXPECT_NEAR(input.ReadAxis(c.xAxis), c.expectX, 1e-4f);
    // A centred stick must read exactly 0, with no remainder from the rescaling, hence the exact
    // comparisons. In the NaN row this also shows that the bad value does not linger.
    Frame({PadAxis(c.xControl, 0.f), PadAxis(c.yControl, 0.f)});
    EXPECT_EQ(input.ReadAxis(c.xAxis), 0.f);
    EXPECT_EQ(input.ReadAxis(c.yAxis), 0.f);
}

// NaN fails every ordered comparison, so a plain range check can let it through. Its row expects 0
// on both axes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// In the drift row the tilt is about 0.18 long, the root of 0.1 squared plus 0.15 squared, which
// is under the dead zone. A full right stick reads 12 rather than 1 because the Mouse axes carry
// look deltas, not a -1..1 range.
INSTANTIATE_TEST_SUITE_P(
    Table, PadSticks,
    ::testing::Values(
        StickCase{"left stick full forward walks", "LeftX", "LeftY", 0.f, 1.f, "Horizontal", "Vertical", 0.f, 1.f},
        StickCase{"left stick full left strafes", "LeftX", "LeftY", -1.f, 0.f, "Horizontal", "Vertical", -1.f, 0.f},
        // Past the 0.2 dead zone the tilt is rescaled: 0.6 reads (0.6 - 0.2) / 0.8.
        StickCase{"left stick half way", "LeftX", "LeftY", 0.6f, 0.f, "Horizontal", "Vertical", 0.5f, 0.f},
        StickCase{"left stick resting drift reads nothing", "LeftX", "LeftY", 0.1f, -0.15f, "Horizontal", "Vertical",
                  0.f, 0.f},
        StickCase{"left stick diagonal stays within the circle", "LeftX", "LeftY", 1.f, 1.f, "Horizontal",
                  "Vertical", 0.70711f, 0.70711f},
        StickCase{"left stick no number reads nothing", "LeftX", "LeftY", kNaN, kNaN, "Horizontal", "Vertical", 0.f,
                  0.f},
        StickCase{"right stick right turns", "RightX", "RightY", 1.f, 0.f, "Mouse X", "Mouse Y", 12.f, 0.f},
        StickCase{"right stick up looks up", "RightX", "RightY", 0.f, 1.f, "Mouse X", "Mouse Y", 0.f, 12.f}),
    RowName());

TEST_F(PadMapping, KeysHeldWinOverTheStickAndTheStickComesBackAfter) {
    // Stick and key pull opposite ways in the same frame. A sum would read 0, so the 1 below shows
    // that the key replaces the stick.
    Frame({PadAxis("LeftY", -1.f), Key("W", true)});
    EXPECT_EQ(input.ReadAxis("Vertical"), 1.f);
    // No new stick event is sent here, so the -1 must come from the position the router remembered
    // while the key was held.
    Frame({Key("W", false)});
    EXPECT_EQ(input.ReadAxis("Vertical"), -1.f);
}

TEST_F(PadMapping, TwoPadsAddUpAndARemovedPadLetsGoOfEverything) {
    Frame({PadAxis("LeftX", 0.6f, 1), PadAxis("LeftX", 0.6f, 2), PadButton("A", true, 2)});
    EXPECT_NEAR(input.ReadAxis("Horizontal"), 1.f, 1e-4f) << "0.5 + 0.5";
    Frame();
    EXPECT_TRUE(input.IsButtonHeld("Interact"));

    PlatformEvent removed;
    removed.type = PlatformEventType::PadRemoved;
    removed.padId = 2;
    // The event carries just a type and a pad id, with no button up or axis reset, so the router
    // itself has to drop everything pad 2 was holding. Pad 1 keeps its 0.6, which reads 0.5.
    Frame({removed});
    EXPECT_FALSE(input.IsButtonHeld("Interact")) << "a pulled cable must not hold a button down";
    EXPECT_NEAR(input.ReadAxis("Horizontal"), 0.5f, 1e-4f) << "the other pad still steers";
}

TEST_F(PadMapping, ASecondDownOfAHeldButtonIsNoNewPress) {
    Frame({PadButton("A", true)});
    Frame();
    EXPECT_TRUE(input.WasButtonPressed("Interact"));
    // A second down arrives with no up in between. A new press would show in the following frame,
    // which is where it is checked.
    Frame({PadButton("A", true)});
    Frame();
    EXPECT_FALSE(input.WasButtonPressed("Interact"));
    EXPECT_TRUE(input.IsButtonHeld("Interact"));
}

} // namespace
} // namespace dr::test

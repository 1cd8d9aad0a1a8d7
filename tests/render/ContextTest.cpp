// The window/context: platform events arrive as PlatformEvents in our frame, and a windowed run
// without a usable display still gets a (hidden) context.
#include <gtest/gtest.h>

#include <SDL2/SDL.h> // only to inject platform events the way the OS would

#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

class EventTest : public RenderTest {
protected:
    // Returns what the context makes of one SDL event. The event travels through SDL's own queue,
    // so the first poll has to empty that queue; otherwise leftovers would be counted and the
    // exact size checks in the tests would fail.
    std::vector<PlatformEvent> Deliver(SDL_Event e)
    {
        std::vector<PlatformEvent> out;
        s_context->PollEvents(out); // drop whatever the window produced on its own
        out.clear();
        SDL_PushEvent(&e);
        s_context->PollEvents(out);
        return out;
    }
};

// Just the scancode is filled in and the keysym's layout-dependent key code stays zero, so the
// name can come from nothing but the physical key. The repeat flag must survive the translation
// too.
TEST_F(EventTest, KeysArriveByPhysicalName)
{
    // The first entry spells out std::pair because it fixes the element type; the bare braces
    // after it convert to that type.
    for (auto [code, name] : {std::pair{SDL_SCANCODE_LSHIFT, "LeftShift"}, {SDL_SCANCODE_W, "W"},
                              {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_ESCAPE, "Escape"}}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        e.key.repeat = 1;
        const auto events = Deliver(e);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].type, PlatformEventType::KeyDown);
        EXPECT_EQ(events[0].key, name);
        EXPECT_TRUE(events[0].repeat);
    }
}

// The raw 16-bit axis values must arrive scaled to -1..1, with the pad's id kept so that several
// pads can be told apart.
TEST_F(EventTest, PadSticksAndButtonsArriveByLayoutName)
{
    struct Row {
        const char* name;
        Uint8 axis;
        Sint16 raw;
        const char* control;
        float value;
    };
    // SDL's vertical stick axes grow downwards and ours grow upwards, so their sign turns over:
    // -32768 becomes 1 and 32767 becomes -1. The trigger keeps its sign, and 16384 is half of the
    // range. The tolerance of 0.001 allows for dividing by either 32767 or 32768.
    for (const Row& r : {Row{"left stick right", SDL_CONTROLLER_AXIS_LEFTX, 32767, "LeftX", 1.0f},
                         Row{"left stick pushed away reads up", SDL_CONTROLLER_AXIS_LEFTY, -32768, "LeftY", 1.0f},
                         Row{"right stick pulled back reads down", SDL_CONTROLLER_AXIS_RIGHTY, 32767, "RightY", -1.0f},
                         Row{"trigger", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16384, "TriggerRight", 0.5f}}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = 4;
        e.caxis.axis = r.axis;
        e.caxis.value = r.raw;
        const auto events = Deliver(e);
        ASSERT_EQ(events.size(), 1u) << r.name;
        EXPECT_EQ(events[0].type, PlatformEventType::PadAxis) << r.name;
        EXPECT_EQ(events[0].padId, 4) << r.name;
        EXPECT_EQ(events[0].padControl, r.control) << r.name;
        EXPECT_NEAR(events[0].value, r.value, 1e-3f) << r.name;
    }
    for (auto [button, name] : {std::pair{SDL_CONTROLLER_BUTTON_A, "A"}, {SDL_CONTROLLER_BUTTON_START, "Start"},
                                {SDL_CONTROLLER_BUTTON_LEFTSTICK, "LeftStick"}}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = 2;
        e.cbutton.button = Uint8(button);
        const auto events = Deliver(e);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].type, PlatformEventType::PadButtonUp) << name;
        EXPECT_EQ(events[0].padControl, name);
        EXPECT_EQ(events[0].padId, 2);
    }
    // A removal carries no control or value, so the id is what tells the receiver which pad went
    // away.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = 2;
    const auto events = Deliver(gone);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::PadRemoved);
    EXPECT_EQ(events[0].padId, 2);
}

TEST_F(EventTest, MouseAndFingerPositionsAreBottomLeftPixels)
{
    // SDL counts from the top-left corner and a mouse position names a whole pixel, so pixel (0,
    // 0) becomes its centre: x 0.5 and y half a pixel below the top edge. Motion is a difference
    // and gets no half pixel; its y just changes sign, -3 to 3.
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 0;
    move.motion.y = 0;
    move.motion.xrel = 4;
    move.motion.yrel = -3; // up on screen
    auto events = Deliver(move);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::MouseMove);
    EXPECT_FLOAT_EQ(events[0].x, 0.5f);
    EXPECT_FLOAT_EQ(events[0].y, kShotHeight - 0.5f);
    EXPECT_FLOAT_EQ(events[0].dx, 4.0f);
    EXPECT_FLOAT_EQ(events[0].dy, 3.0f);

    // SDL gives finger positions as fractions of the window measured from the top. 0.75 down is
    // 0.25 up, hence a quarter of the height, and no half pixel is added because a fraction is a
    // point and not a pixel.
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.75f;
    events = Deliver(finger);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::FingerDown);
    EXPECT_EQ(events[0].fingerId, 7);
    EXPECT_FLOAT_EQ(events[0].x, 0.25f * kShotWidth);
    EXPECT_FLOAT_EQ(events[0].y, 0.25f * kShotHeight);

    // The mouse events a touch screen synthesises are dropped: the finger events cover them.
    SDL_Event touchClick{};
    touchClick.type = SDL_MOUSEBUTTONDOWN;
    touchClick.button.which = SDL_TOUCH_MOUSEID;
    touchClick.button.button = SDL_BUTTON_LEFT;
    EXPECT_TRUE(Deliver(touchClick).empty());

    // The same event from a real mouse does get through, which shows that the drop above depends
    // on the device id and not on the event type.
    SDL_Event click = touchClick;
    click.button.which = 0;
    click.button.button = SDL_BUTTON_RIGHT;
    events = Deliver(click);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].button, MouseButton::Right);
}

TEST_F(EventTest, QuitAndWheelArriveAsTheirOwnEvents)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    auto events = Deliver(quit);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, PlatformEventType::Quit);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    events = Deliver(wheel);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].wheelY, -1.0f) << "natural scrolling is undone";
}

TEST_F(EventTest, ContextReportsItsSize)
{
    EXPECT_EQ(s_context->Size(), glm::ivec2(kShotWidth, kShotHeight));
    EXPECT_EQ(R().ScreenSize(), glm::ivec2(kShotWidth, kShotHeight));
    EXPECT_TRUE(s_context->IsOffscreen());
    EXPECT_FALSE(s_context->RendererName().empty());
}

// Run alone (as ctest does, one process per test) this asks for a real window on a display that
// does not answer; SDL's own driver search or our retry must end on the hidden window.
TEST(RenderContextCreate, WindowedRunWithoutADisplayFallsBackToOffscreen)
{
    const char* oldDisplay = std::getenv("DISPLAY");
    // Copied into a string because setenv and unsetenv may invalidate the pointer getenv returned.
    // After this the pointer serves just to tell an unset variable from an empty one.
    const std::string savedDisplay = oldDisplay ? oldDisplay : "";
    const char* oldDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = oldDriver ? oldDriver : "";
    setenv("DISPLAY", ":97", 1); // nothing listens there
    unsetenv("SDL_VIDEODRIVER");
    Log::ClearHistory();
    RenderOptions opts;
    opts.width = 64;
    opts.height = 48;
    auto ctx = RenderContext::Create(opts);
    // The environment is put back before the skip and the checks, since GTEST_SKIP returns from
    // the test at once and would leave the dead display set.
    if (oldDisplay) setenv("DISPLAY", savedDisplay.c_str(), 1);
    else unsetenv("DISPLAY");
    if (oldDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    if (!ctx) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    EXPECT_TRUE(ctx->IsOffscreen());
    EXPECT_EQ(ctx->Size(), glm::ivec2(64, 48));
}

TEST(RenderContextCreate, BadSizeIsRefused)
{
    // Emptied so that the message looked for below must come from this call.
    Log::ClearHistory();
    RenderOptions opts;
    opts.width = 0;
    EXPECT_EQ(RenderContext::Create(opts), nullptr);
    EXPECT_TRUE(Log::Contains("at least 1x1"));
}

} // namespace
} // namespace dr::test

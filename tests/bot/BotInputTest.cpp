// The autoplayer's input: what it feeds, once, for the right frame.
#include <gtest/gtest.h>

#include "app/bot/BotInput.h"

namespace dr::test {
namespace {

using bot::BotInput;

// Turns events into script text, so a row can state what it expects as the lines a script would
// hold and a mismatch prints them readably.
std::vector<std::string> Lines(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const InputEvent& e : events) out.push_back(InputScript::Format(e));
    return out;
}

TEST(BotInputTest, EachActionFeedsTheEventsAPersonsInputWould) {
    struct Row {
        const char* name;
        std::function<void(BotInput&)> act; // over frames 10 and 11
        std::vector<std::string> fed;
    };
    // Each expected line starts with its frame number, so a row pins timing and order as well as
    // values. The tap at 10.4, 20.6 must come out as the nearest whole pixels, 10 21. Step 1 of 2
    // in the drag lies half way from 0,0 to 100,50, at 50 25. An axis first set to 0 is still fed,
    // yet letting the sticks go later adds nothing for it.
    const std::vector<Row> rows = {
        {"an axis, fed once while it holds", [](BotInput& in) { in.SetAxis("Vertical", 1.f); in.BeginFrame(11); in.SetAxis("Vertical", 1.f); },
         {"10 axis Vertical 1"}},
        {"a button, let go the next frame", [](BotInput& in) { in.Press("Run"); in.Press("Run"); in.BeginFrame(11); },
         {"10 press Run", "11 release Run"}},
        {"a tap, on whole pixels", [](BotInput& in) { in.Tap({10.4f, 20.6f}); }, {"10 tap 10 21"}},
        {"sticks let go: only those not at rest",
         [](BotInput& in) { in.SetAxis("Vertical", 1.f); in.SetAxis("Mouse X", 0.f); in.BeginFrame(11); in.ReleaseSticks(); },
         {"10 axis Vertical 1", "10 axis \"Mouse X\" 0", "11 axis Vertical 0"}},
        {"a drag: down, along, up",
         [](BotInput& in) { in.DragStep({0.f, 0.f}, {100.f, 50.f}, 0, 2); in.BeginFrame(11); in.DragStep({0.f, 0.f}, {100.f, 50.f}, 1, 2);
                            in.BeginFrame(12); in.DragStep({0.f, 0.f}, {100.f, 50.f}, 2, 2); },
         {"10 down 0 0", "11 move 50 25", "12 up 100 50"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<InputEvent> sunk;
        // The sink holds a reference to sunk, so sunk is declared first and outlives the input.
        BotInput in([&](const InputEvent& e) { sunk.push_back(e); });
        in.BeginFrame(10);
        row.act(in);
        EXPECT_EQ(Lines(sunk), row.fed);
        EXPECT_EQ(Lines(in.Script().events), row.fed) << "the script keeps what was fed";
    }
}

TEST(BotInputTest, FramesSinceTheLastTapCount) {
    BotInput in(nullptr);
    in.BeginFrame(5);
    // With no tap yet the count is already large, though the frame is only 5, so a wait counted
    // from the last tap need not hold up the first one.
    EXPECT_GT(in.SinceTap(), 900);
    in.Tap({1.f, 1.f});
    in.BeginFrame(35);
    EXPECT_EQ(in.SinceTap(), 30);
}

} // namespace
} // namespace dr::test

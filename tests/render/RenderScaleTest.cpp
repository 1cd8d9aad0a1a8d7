// The render scale picked from frame times ("auto"): it steps down while frames are slower than
// wanted, back up while they are well faster, holds inside the band between, never leaves
// 0.5..1, and is not moved by one slow frame or by a pause in the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/render/RenderScale.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct GovernorRow {
    const char* name;
    float start;
    std::vector<std::pair<int, double>> frames; // (count, ms) against a 16.7 ms target
    float expected;
};

void PrintTo(const GovernorRow& r, std::ostream* os) { *os << r.name; }

constexpr double kTarget = 1000.0 / 60.0;
constexpr int kW = int(RenderScaleGovernor::kWindow);

const GovernorRow kRows[] = {
    {"on target: stays at full", 1.f, {{200, 16.7}}, 1.f},
    {"twice too slow for one window: one step down", 1.f, {{kW, 33.0}}, 0.9f},
    {"too slow for long: down to the floor and no further", 1.f, {{kW * 20, 60.0}}, 0.5f},
    {"fast: back up to full and no further", 0.5f, {{kW * 20, 5.0}}, 1.f},
    {"inside the band (10% slow): holds", 0.7f, {{kW * 5, 18.3}}, 0.7f},
    {"inside the band (20% fast): holds", 0.7f, {{kW * 5, 13.4}}, 0.7f},
    {"one slow frame in a window: holds", 1.f, {{kW - 1, 16.0}, {1, 500.0}, {kW, 16.0}}, 1.f},
    {"a few slow frames, less than half: holds", 1.f, {{kW * 3 / 5, 16.0}, {kW * 2 / 5, 40.0}}, 1.f},
    {"not a number and zero frames are ignored", 1.f,
     {{kW, std::numeric_limits<double>::quiet_NaN()}, {kW, 0.0}, {kW, -3.0}, {kW, 16.0}}, 1.f},
    {"each step waits a whole window", 1.f, {{kW * 3, 40.0}}, 0.7f},
};

class Governor : public ::testing::TestWithParam<GovernorRow> {};

TEST_P(Governor, StepsWithTheMedianFrameTime) {
    const GovernorRow& row = GetParam();
    RenderScaleGovernor g;
    g.Reset(row.start);
    float scale = g.Scale();
    for (const auto& [count, ms] : row.frames)
        for (int i = 0; i < count; ++i) {
            scale = g.Update(ms, kTarget);
            ASSERT_GE(scale, kMinRenderScale);
            ASSERT_LE(scale, kMaxRenderScale);
        }
    EXPECT_NEAR(scale, row.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, Governor, ::testing::ValuesIn(kRows), RowName());

TEST(GovernorClock, TicksGiveFrameTimesAndAPauseOnlyRestartsTheClock) {
    RenderScaleGovernor g;
    double now = 1000.0;
    for (int i = 0; i < kW * 2; ++i) g.Tick(now += 40.0, kTarget); // 25 frames a second
    EXPECT_LT(g.Scale(), 1.f) << "slow ticks step it down";
    const float before = g.Scale();
    g.Tick(now += 5000.0, kTarget); // a five-second gap: not a frame
    EXPECT_EQ(g.Scale(), before);
    g.Reset();
    EXPECT_EQ(g.Scale(), 1.f);
    for (int i = 0; i < kW * 2; ++i) g.Tick(now += 16.0, kTarget);
    EXPECT_EQ(g.Scale(), 1.f);
}

TEST(GovernorClock, StoredScalesAreHeldToTheRange) {
    EXPECT_EQ(ClampRenderScale(0.2f), 0.5f);
    EXPECT_EQ(ClampRenderScale(2.f), 1.f);
    EXPECT_EQ(ClampRenderScale(0.75f), 0.75f);
    EXPECT_EQ(ClampRenderScale(std::numeric_limits<float>::quiet_NaN()), 1.f);
}

} // namespace
} // namespace dr::test

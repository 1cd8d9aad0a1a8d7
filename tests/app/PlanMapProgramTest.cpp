// darkroom --plan-map PLAN --screenshot PNG: the plan's map written as a picture, with no run;
// a bad plan or a missing picture path refused with the reason.
#include <gtest/gtest.h>

#include <string>

#include "engine/level/PlanMap.h"
#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// Runs the program from its command line and judges it from outside, by exit status, printed text
// and the picture left on disk. The success case loads the PNG back and counts wall-coloured
// pixels, while the refusals share one table whose rows carry the arguments, the status to expect
// and a fragment of the message.
TEST(PlanMapProgram, WritesTheMapOfTheShippedPlan) {
    TempFolder dir{"darkroom-planmap"};
    const std::string png = (dir / "map.png").string();
    const Output r = Darkroom("--plan-map levels/level1.plan --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::optional<Bitmap> map = Bitmap::Load(png);
    ASSERT_TRUE(map.has_value());
    // The bounds are strict: 27 * 16 is 432 and 25 * 16 is 400, so a picture of exactly 432 by 400
    // fails.
    EXPECT_GT(map->width, 27 * 16);
    EXPECT_GT(map->height, 25 * 16);
    int walls = 0;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x) {
            const auto p = map->At(x, y);
            // The comparison adds 1 or 0. All three channels must match exactly, so a blended or
            // shaded wall pixel is not counted.
            walls += p[0] == plan_map::kWall.r && p[1] == plan_map::kWall.g && p[2] == plan_map::kWall.b;
        }
    EXPECT_GT(walls, 1000);
}

struct BadRun {
    const char* name;
    std::string args;
    int status;
    const char* says;
};
// gtest finds this by argument-dependent lookup, so it must stay in BadRun's namespace; without it
// a failing row is printed as raw bytes.
void PrintTo(const BadRun& c, std::ostream* os) { *os << c.name; }

class PlanMapRefusals : public ::testing::TestWithParam<BadRun> {};

TEST_P(PlanMapRefusals, SayWhy) {
    const Output r = Darkroom(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(GetParam().says), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlanMapRefusals,
    ::testing::Values(BadRun{"NoScreenshot", "--plan-map levels/level1.plan", 2, "--plan-map needs --screenshot"},
                      BadRun{"NoSuchPlan", "--plan-map levels/nope.plan --screenshot /tmp/darkroom-nope-map.png", 2, "levels/nope.plan"},
                      BadRun{"OutsideTheAssets", "--plan-map ../secret.plan --screenshot /tmp/darkroom-nope-map.png", 2,
                             "climbs out with '..'"},
                      BadRun{"WithAutoplay", "--plan-map levels/level1.plan --autoplay --screenshot /tmp/darkroom-nope-map.png", 2,
                             "plays nothing"}),
    RowName());

} // namespace
} // namespace dr::test

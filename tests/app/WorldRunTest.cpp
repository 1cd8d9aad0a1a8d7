// Level1 played by the program from recorded input: the power door walk and the flashlight.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace {

using namespace dr::test;

class WorldRunTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-world"};
    std::string Common() { return "--headless --scene Level1 --summary --prefs " + (dir / "p.db").string() + " "; }
    std::string Input(const char* name) { return "--input " + std::string(DR_TESTS_DIR) + "/inputs/" + name + " "; }
};

TEST_F(WorldRunTest, WalkingIntoThePowerTriggerOpensThePowerDoorToTheExitHall) {
    Output r = Darkroom(Common() + Input("power-door.input"));
    ASSERT_EQ(r.status, 0) << r.out;
    auto p = LastJsonLine(r.out)["player"];
    ASSERT_TRUE(p.is_array()) << r.out;
    // door_power sits at z 23 between the corridor (z 24..26) and the exit hall (z 2..22).
    EXPECT_LT(p[2].get<double>(), 21.0) << "the player is through the door, in the exit hall";
    EXPECT_NEAR(p[0].get<double>(), 47.0, 0.5);
}

// Recorded axes far outside their range move the player as a full push would, never to NaN.
TEST_F(WorldRunTest, HugeAxisValuesKeepThePlayerSomewhere) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"VerticalHuge", "5 tap 1140 80\n80 axis Vertical 1e38\n140 quit\n"},
        {"HorizontalHugeNegative", "5 tap 1140 80\n80 axis Horizontal -1e38\n140 quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = (dir / (std::string(c.name) + ".input")).string();
        {
            std::ofstream(file) << c.script;
        }
        Output r = Darkroom(Common() + "--input " + file);
        ASSERT_EQ(r.status, 0) << r.out;
        auto p = LastJsonLine(r.out)["player"];
        ASSERT_TRUE(p.is_array()) << r.out;
        for (const auto& v : p) EXPECT_TRUE(v.is_number() && std::isfinite(v.get<double>())) << r.out;
    }
}

TEST_F(WorldRunTest, TheWallInTheFlashlightIsMuchBrighterThanTheDarkCorridor) {
    std::string png = (dir / "level1.png").string();
    Output r = Darkroom(Common() + Input("flashlight.input") + "--size 1280x720 --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = dr::Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    const float wall = MeanLuma(*img, 760, 270, 860, 470);     // the doorway's lit east jamb
    const float corridor = MeanLuma(*img, 600, 320, 680, 420); // the corridor beyond, out of reach
    EXPECT_GT(wall, 90.f) << "corridor " << corridor;
    EXPECT_LT(corridor, 20.f) << "wall " << wall;
    EXPECT_GT(wall, 5 * corridor);
}

} // namespace

// Level1 played by the program from recorded input: the power door walk and the flashlight.
#include <gtest/gtest.h>

#include <filesystem>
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

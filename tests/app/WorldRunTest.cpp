// Level1 played by the program from recorded input: the power door walk and the flashlight.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"

namespace {

using namespace dr::test;

class WorldRunTest : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dr-world-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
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

double MeanLuminance(const dr::Bitmap& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto c = img.At(x, y); // top row first
            sum += 0.2126 * c.x + 0.7152 * c.y + 0.0722 * c.z; // r, g, b
            ++n;
        }
    return sum / n;
}

TEST_F(WorldRunTest, TheWallInTheFlashlightIsMuchBrighterThanTheDarkCorridor) {
    std::string png = (dir / "level1.png").string();
    Output r = Darkroom(Common() + Input("flashlight.input") + "--size 1280x720 --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = dr::Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    double wall = MeanLuminance(*img, 760, 250, 860, 450);    // the doorway's lit east jamb
    double corridor = MeanLuminance(*img, 600, 300, 680, 400); // the corridor beyond, out of reach
    EXPECT_GT(wall, 90.0);
    EXPECT_LT(corridor, 20.0);
    EXPECT_GT(wall, 5 * corridor);
}

} // namespace

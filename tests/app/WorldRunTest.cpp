// Level1 played by the program from recorded input: the power door walk and the flashlight.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/Bitmap.h"

namespace {

std::string RunDarkroom(const std::string& args, int& status) {
    std::string out;
    FILE* p = popen((std::string(DR_DARKROOM_BIN) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    int st = pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

nlohmann::json Summary(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1, end + 1));
}

class WorldRunTest : public ::testing::Test {
protected:
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dr-world-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Common() { return "--headless --scene Level1 --summary --prefs " + (dir / "p.db").string() + " "; }
    std::string Input(const char* name) { return "--input " + std::string(DR_TESTS_DIR) + "/inputs/" + name + " "; }
};

TEST_F(WorldRunTest, WalkingIntoThePowerTriggerOpensThePowerDoorToTheExitHall) {
    int status = -1;
    std::string out = RunDarkroom(Common() + Input("power-door.input"), status);
    ASSERT_EQ(status, 0) << out;
    auto p = Summary(out)["player"];
    ASSERT_TRUE(p.is_array()) << out;
    // door_power sits at z 23 between the corridor (z 24..26) and the exit hall (z 2..22).
    EXPECT_LT(p[2].get<double>(), 21.0) << "the player is through the door, in the exit hall";
    EXPECT_NEAR(p[0].get<double>(), 47.0, 0.5);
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
    int status = -1;
    std::string png = (dir / "level1.png").string();
    std::string out = RunDarkroom(Common() + Input("flashlight.input") + "--size 1280x720 --screenshot " + png, status);
    ASSERT_EQ(status, 0) << out;
    auto img = dr::Bitmap::Load(png);
    ASSERT_TRUE(img) << out;
    ASSERT_EQ(img->width, 1280);
    ASSERT_EQ(img->height, 720);
    double wall = MeanLuminance(*img, 760, 250, 860, 450);    // the doorway's lit east jamb
    double corridor = MeanLuminance(*img, 600, 300, 680, 400); // the corridor beyond, out of reach
    EXPECT_GT(wall, 90.0);
    EXPECT_LT(corridor, 20.0);
    EXPECT_GT(wall, 5 * corridor);
}

} // namespace

// The menu's preview stills (darkroom --preview SHOT --screenshot PNG): the level drawn through the
// shot's own camera with no interface, a posed enemy standing where the shot puts it and nowhere
// else, an opaque picture; and shot files that cannot be taken refused with the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

constexpr int kW = 256, kH = 160;

// Down the corridor from a patrol point, in the player's flashlight; `poses` is the JSON list.
std::string CorridorShot(const std::string& poses) {
    return R"({"scene": "Level1", "frames": 4,
               "camera": {"marker": "patrol_2", "offset": [0, 1.6, 0], "yaw": -90, "pitch": -7, "fieldOfView": 55},
               "flashlight": "Player/Head/Camera", "poses": )" +
           poses + "}";
}

Output Take(const TempFolder& dir, const std::string& name, const std::string& shot, const std::string& extra = "") {
    const std::string file = dir.Write(name + ".json", shot).string();
    return Darkroom("--headless --size " + std::to_string(kW) + "x" + std::to_string(kH) + " --prefs " +
                    (dir / (name + ".db")).string() + " --preview " + file + " --screenshot " +
                    (dir / (name + ".png")).string() + extra);
}

float MeanDifference(const Bitmap& a, const Bitmap& b, int x0, int y0, int x1, int y1) {
    float sum = 0.f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += std::abs(Luma(a.AtBottomLeft(x, y)) - Luma(b.AtBottomLeft(x, y)));
    return sum / float((x1 - x0) * (y1 - y0));
}

TEST(PreviewShot, APosedEnemyStandsInTheFlashlightWhereTheShotPutsItAndNothingElseChanges) {
    TempFolder dir{"darkroom-preview"};
    const Output empty = Take(dir, "empty", CorridorShot("[]"));
    ASSERT_EQ(empty.status, 0) << empty.out;
    const Output posed =
        Take(dir, "posed", CorridorShot(R"([{"object": "Enemies/Stalker", "offset": [0, 1, 3], "yaw": 180, "clip": "Walk", "time": 0.3}])"));
    ASSERT_EQ(posed.status, 0) << posed.out;
    auto a = Bitmap::Load((dir / "empty.png").string());
    auto b = Bitmap::Load((dir / "posed.png").string());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->width, kW);
    ASSERT_EQ(b->height, kH);

    // The corridor in the beam, with nothing of the interface (the intro's dark panel, the HUD)
    // over it.
    EXPECT_GT(MeanLuma(*a, kW * 3 / 10, kH / 4, kW * 7 / 10, kH * 3 / 4), 40.f);
    // The enemy fills the middle of the picture, in the light...
    EXPECT_GT(MeanDifference(*a, *b, kW * 2 / 5, kH / 4, kW * 3 / 5, kH * 3 / 4), 15.f);
    // ... and the walls either side are as they were: the still is of the same place.
    EXPECT_LT(MeanDifference(*a, *b, 0, 0, kW / 6, kH), 1.f);
    EXPECT_LT(MeanDifference(*a, *b, kW * 5 / 6, 0, kW, kH), 1.f);
    // The menu draws the still as a sprite: every pixel opaque.
    int seeThrough = 0;
    for (size_t i = 3; i < b->pixels.size(); i += 4) seeThrough += b->pixels[i] != 255;
    EXPECT_EQ(seeThrough, 0);
}

struct BadShot {
    const char* name;
    std::string shot;
    std::string extra; // more of the command line
    int status;
    const char* says;
};
void PrintTo(const BadShot& c, std::ostream* os) { *os << c.name; }

class PreviewShotRefused : public ::testing::TestWithParam<BadShot> {};

TEST_P(PreviewShotRefused, WithTheReasonAndNoPicture) {
    const BadShot& c = GetParam();
    TempFolder dir{"darkroom-preview"};
    const Output r = Take(dir, "shot", c.shot, c.extra);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

const std::string kPose = R"([{"object": "Enemies/Stalker", "offset": [0, 1, 3], "yaw": 180, "clip": "Walk"}])";

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewShotRefused,
    ::testing::Values(
        BadShot{"NotJson", "{\"scene\": ", "", 2, "is not JSON"},
        BadShot{"UnknownField", R"({"scene": "Level1", "zoom": 2, "camera": {"marker": "patrol_2"}})", "", 2, "unknown field 'zoom'"},
        BadShot{"NoCamera", R"({"scene": "Level1"})", "", 2, "needs \"camera\""},
        BadShot{"PitchPastStraightUp", R"({"scene": "Level1", "camera": {"marker": "patrol_2", "pitch": 120}})", "", 2, "camera/pitch"},
        BadShot{"FramesNotWhole", R"({"scene": "Level1", "frames": 2.5, "camera": {"marker": "patrol_2"}})", "", 2, "whole number"},
        BadShot{"NoSuchScene", R"({"scene": "Nowhere", "camera": {"marker": "patrol_2"}})", "", 1, "cannot open the scene 'Nowhere'"},
        BadShot{"NoSuchMarker", R"({"scene": "Level1", "camera": {"marker": "nowhere"}})", "", 1, "no level marker 'nowhere'"},
        BadShot{"NoSuchObject", CorridorShot(R"([{"object": "Enemies/Nobody"}])"), "", 1, "no object 'Enemies/Nobody' to pose"},
        BadShot{"NoSuchClip", CorridorShot(R"([{"object": "Enemies/Stalker", "clip": "Dance"}])"), "", 1, "has no clip 'Dance'"},
        BadShot{"FlashlightWithoutALight", R"({"scene": "Level1", "camera": {"marker": "patrol_2"}, "flashlight": "Enemies"})", "", 1,
                "no light on 'Enemies'"},
        BadShot{"WithRecordedInput", CorridorShot(kPose), " --input /dev/null", 2, "no --autoplay or --input"}),
    RowName());

TEST(PreviewShot, NeedsAScreenshotToWriteItTo) {
    TempFolder dir{"darkroom-preview"};
    const std::string file = dir.Write("shot.json", CorridorShot("[]")).string();
    const Output r = Darkroom("--headless --preview " + file);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--preview needs --screenshot"), std::string::npos) << r.out;
}

} // namespace
} // namespace dr::test

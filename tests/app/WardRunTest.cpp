// The Ward played from the program: a recorded walk (tests/inputs/ward-stairs.input) from the
// reception, across the main corridor and down the west stairs, ends in the basement corridor;
// the first frame of the level from the navigation cache comes quickly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Darkroom.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

TEST(WardRun, TheRecordedWalkGoesDownTheStairsToTheBasement) {
    TempFolder dir{"darkroom-ward"};
    const Output r = Darkroom("--headless --scene Ward --input " + std::string(DR_TESTS_DIR) + "/inputs/ward-stairs.input --prefs " +
                              (dir / "p.db").string() + " --summary");
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json s = LastJsonLine(r.out);
    ASSERT_TRUE(s.contains("player")) << r.out;
    const float x = s["player"][0].get<float>(), y = s["player"][1].get<float>(), z = s["player"][2].get<float>();
    // The basement corridor (rows 11 and 12, z 14..18) at the foot of the west stairs (column 12, x 24..26),
    // the capsule's centre about a metre above the basement floor at -4.
    EXPECT_NEAR(y, -3.f, 0.3f) << "the player is in the basement";
    EXPECT_GT(x, 24.f);
    EXPECT_LT(x, 26.f);
    EXPECT_GT(z, 14.f);
    EXPECT_LT(z, 18.f);
    EXPECT_EQ(s["run"], "playing");
    EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
}

} // namespace
} // namespace dr::test

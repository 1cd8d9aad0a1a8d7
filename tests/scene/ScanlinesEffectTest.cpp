// The scan-line effect on a camera: its material, its parameters, and the lines on screen.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/ScanlinesEffect.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// Checks a full-screen line effect by reading rendered pixels back. OpenWhite builds a flat white
// view, so darkening in the shot can be put down to the effect. A shot is then reduced to one flag
// per row of the middle column, and the flags to run lengths, which ExpectRunsOf compares with a
// line width in pixels. Other checks read the effect's material and its count of materials made,
// which keeps rising over the life of the effect.
class ScanlinesEffectTest : public ViewFixture {
protected:
    // A camera seeing flat white, with the effect on it.
    ScanlinesEffect* OpenWhite(const char* shader = "scanlines") {
        ScanlinesEffect* fx = nullptr;
        Open([&](Scene& s) {
            Camera* cam = AddCamera(s, Vec3(0.f));
            cam->clearColor = Color(1.f);
            fx = cam->GetObject().AddComponent<ScanlinesEffect>();
            // Set before the first frame is drawn; the material is made on first use, so it is
            // made with this shader.
            fx->shader = shader;
        });
        return fx;
    }
    // Per row of the middle column, bottom first: darkened by a line.
    static std::vector<bool> DarkRows(const Bitmap& img) {
        std::vector<bool> dark;
        for (int y = 0; y < img.height; ++y) dark.push_back(Luma(img.AtBottomLeft(img.width / 2, y)) < 210.f);
        return dark;
    }
    // Lengths of the runs of equal rows, leaving out the first and last (cut by the screen edge).
    static std::vector<int> InnerRuns(const std::vector<bool>& rows) {
        std::vector<int> runs;
        int n = 1;
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i] == rows[i - 1]) ++n;
            else {
                runs.push_back(n);
                n = 1;
            }
        }
        // Only the first run needs erasing: a run is pushed when the next one begins, so the last
        // is never pushed. Rows D D B B B D push 2 and 3, and 3 is left.
        if (!runs.empty()) runs.erase(runs.begin());
        return runs;
    }
    static void ExpectRunsOf(const Bitmap& img, int width) {
        const std::vector<int> runs = InnerRuns(DarkRows(img));
        // Without this an evenly white picture would pass, as it has no runs to loop over. At
        // height 360 and width 2 there must be more than 90.
        ASSERT_GT(runs.size(), size_t(img.height / width / 2)) << "dark and bright rows alternate";
        for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], width) << "run " << i;
    }
};

TEST_F(ScanlinesEffectTest, NewEffectDrawsWithItsDefaults) {
    ScanlinesEffect* fx = OpenWhite();
    EXPECT_EQ(fx->CurrentMaterial(), nullptr) << "made on first use";
    Shot();
    ASSERT_NE(fx->CurrentMaterial(), nullptr);
    const Material& m = *fx->CurrentMaterial();
    EXPECT_FALSE(m.GetShader()->IsFallback());
    EXPECT_FLOAT_EQ(m.GetFloat("_LineWidth"), 2.f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Hardness"), 0.9f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Speed"), 0.1f);
}

TEST_F(ScanlinesEffectTest, LinesHaveTheGivenWidthAndAChangeShowsOnTheNextFrame) {
    ScanlinesEffect* fx = OpenWhite();
    fx->hardness = 1.f;
    // Standing still, the lines differ between the two shots by their width alone.
    fx->displacementSpeed = 0.f;
    ExpectRunsOf(Shot(), 2);
    fx->lineWidth = 4.f;
    const Bitmap next = Shot();
    EXPECT_FLOAT_EQ(fx->CurrentMaterial()->GetFloat("_LineWidth"), 4.f);
    ExpectRunsOf(next, 4);
    EXPECT_EQ(fx->MaterialsMade(), 1) << "the same material, new values";
}

TEST_F(ScanlinesEffectTest, LinesRollWithTime) {
    ScanlinesEffect* fx = OpenWhite();
    fx->hardness = 1.f;
    fx->displacementSpeed = 0.1f; // a period (4 pixels) in 10 s
    const std::vector<bool> before = DarkRows(Shot(150));
    const std::vector<bool> after = DarkRows(Shot(300)); // 5 s on: half a period, lines and gaps swap
    // The loop below indexes both lists by the first one's size.
    ASSERT_EQ(before.size(), after.size());
    int swapped = 0;
    for (size_t y = 0; y < before.size(); ++y) swapped += before[y] != after[y];
    // Every row must flip: a shift of one pixel instead of two would flip only half of them.
    EXPECT_EQ(swapped, int(before.size()));
    ExpectRunsOf(Shot(), 2);
}

TEST_F(ScanlinesEffectTest, DisableThrowsTheMaterialAwayAndEnableMakesExactlyOneNew) {
    ScanlinesEffect* fx = OpenWhite();
    Shot();
    EXPECT_EQ(fx->MaterialsMade(), 1);
    fx->SetEnabled(false);
    EXPECT_EQ(fx->CurrentMaterial(), nullptr) << "destroyed at once";
    const Bitmap off = Shot();
    EXPECT_GT(Luma(off.AtBottomLeft(off.width / 2, off.height / 2)), 250.f) << "a disabled effect draws nothing";
    EXPECT_GT(Luma(off.AtBottomLeft(off.width / 2, off.height / 2 + 1)), 250.f);
    fx->SetEnabled(true);
    // Several frames, so a material made anew on each would push the count past 2.
    Shot(3);
    EXPECT_EQ(fx->MaterialsMade(), 2);
    EXPECT_NE(fx->CurrentMaterial(), nullptr);
}

TEST_F(ScanlinesEffectTest, WithoutAShaderThePictureIsLeftAlone) {
    ScanlinesEffect* fx = OpenWhite("");
    const std::vector<bool> rows = DarkRows(Shot(2));
    for (size_t y = 0; y < rows.size(); ++y) EXPECT_FALSE(rows[y]) << "row " << y;
    EXPECT_EQ(fx->MaterialsMade(), 0);
}

} // namespace
} // namespace dr::test

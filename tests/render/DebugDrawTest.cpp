// The designer overlay as the renderer draws it: lines land where their points project, in their
// colour, cut at the near plane; labels show at their point and not from behind the camera.
#include <gtest/gtest.h>

#include "engine/core/DebugDraw.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

const Color kGreen{0.1f, 1.0f, 0.1f, 1.0f};

class DebugDrawTest : public RenderTest {
protected:
    Bitmap Draw(const DebugDraw& dd)
    {
        R().BeginFrame(0.0f);
        R().DrawView(m_camera, {}, Lighting{});
        R().DrawDebug(m_camera, dd);
        R().EndFrame();
        return R().ReadPixels();
    }
    static bool IsGreen(glm::u8vec4 p) { return p.y > 200 && p.x < 80 && p.z < 80; }
    // Green pixels within `r` of the screen point of `world`.
    int GreenNear(const Bitmap& img, const Vec3& world, int r = 3) const
    {
        const Vec3 s = WorldToScreen(m_camera, world, {img.width, img.height});
        int n = 0;
        for (int y = int(s.y) - r; y <= int(s.y) + r; ++y)
            for (int x = int(s.x) - r; x <= int(s.x) + r; ++x)
                if (x >= 0 && y >= 0 && x < img.width && y < img.height) n += IsGreen(img.AtBottomLeft(x, y));
        return n;
    }
    static int Green(const Bitmap& img)
    {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += IsGreen(img.AtBottomLeft(x, y));
        return n;
    }
    ViewCamera m_camera; // at the origin, looking along +Z
};

struct LineCase {
    const char* name;
    Vec3 a, b;
    Vec3 seenAt;     // a point of the line that must show
    int linesDrawn;  // after cutting at the near plane
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class DebugLineTest : public DebugDrawTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(DebugLineTest, ShowsWhereItsPointsProjectInItsColour)
{
    const LineCase& c = GetParam();
    DebugDraw dd;
    dd.Line(c.a, c.b, kGreen);
    const Bitmap img = Draw(dd);
    EXPECT_EQ(R().Stats().debugLines, c.linesDrawn);
    if (c.linesDrawn == 0) {
        EXPECT_EQ(Green(img), 0);
        return;
    }
    EXPECT_GT(GreenNear(img, c.seenAt), 3);
    // A thin strip, not a smear over the screen.
    EXPECT_LT(Green(img), img.width * 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebugLineTest,
    ::testing::Values(LineCase{"AcrossTheView", {-1.f, 0.f, 5.f}, {1.f, 0.f, 5.f}, {0.5f, 0.f, 5.f}, 1},
                      LineCase{"Upright", {0.8f, -1.f, 4.f}, {0.8f, 1.f, 4.f}, {0.8f, 0.3f, 4.f}, 1},
                      // From behind the camera to in front of it: the front part shows.
                      LineCase{"CrossingTheNearPlane", {-0.5f, -0.5f, -3.f}, {0.5f, -0.5f, 5.f}, {0.375f, -0.5f, 4.f}, 1},
                      LineCase{"WhollyBehind", {-1.f, 0.f, -5.f}, {1.f, 0.f, -5.f}, {0.f, 0.f, 5.f}, 0}),
    RowName());

TEST_F(DebugDrawTest, LabelsShowAtTheirPointAndNotFromBehind)
{
    DebugDraw front, behind;
    front.Label(Vec3(0.f, 0.f, 5.f), "chase", kGreen);
    behind.Label(Vec3(0.f, 0.f, -5.f), "chase", kGreen);
    const Bitmap shown = Draw(front);
    EXPECT_GT(GreenNear(shown, Vec3(0.f, 0.f, 5.f), 20), 10);
    EXPECT_EQ(Green(Draw(behind)), 0);
}

TEST_F(DebugDrawTest, AnEmptyOverlayDrawsNothing)
{
    const Bitmap img = Draw(DebugDraw{});
    EXPECT_EQ(R().Stats().debugLines, 0);
    EXPECT_EQ(Green(img), 0);
}

} // namespace
} // namespace dr::test

// User interface drawing: rectangles (origin bottom-left), fills, blending, sprites and text.
#include <gtest/gtest.h>

#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// Draws rectangles, sprites and text straight to the screen, with no 3D view, and checks the
// resulting pixels. A test passes its UI calls to Draw as a lambda and gets the finished frame
// back as a Bitmap. Shape and sprite tests then look at chosen points, while text tests reduce the
// frame to a bounding box with FindInk, since exact glyph pixels depend on the font. The expected
// values rely on a black background and on coordinates whose origin is bottom-left.
class UiTest : public RenderTest {
protected:
    // The callback runs once, before Draw returns, so lambdas may capture the test's locals by
    // reference. Calling Draw again starts a new frame, which lets one test compare two drawings.
    Bitmap Draw(const std::function<void()>& ui)
    {
        R().BeginFrame(0.0f);
        ui();
        R().EndFrame();
        return R().ReadPixels();
    }
};

TEST_F(UiTest, RectLandsAtItsPixelsWithTheOriginBottomLeft)
{
    UiRect r;
    r.rect = {10, 20, 30, 10};
    r.color = Color(1, 0, 0, 1);
    const Bitmap img = Draw([&] { R().DrawRect(r); });
    // The rectangle covers x 10 to 39 and y 20 to 29: its right and top edges (10 + 30 = 40 and 20
    // + 10 = 30) are the first column and row outside.
    EXPECT_EQ(img.AtBottomLeft(10, 20), glm::u8vec4(255, 0, 0, 255)) << "bottom-left corner pixel";
    EXPECT_EQ(img.AtBottomLeft(39, 29), glm::u8vec4(255, 0, 0, 255)) << "top-right corner pixel";
    EXPECT_EQ(img.AtBottomLeft(40, 25).x, 0) << "just right of it";
    EXPECT_EQ(img.AtBottomLeft(25, 30).x, 0) << "just above it";
    EXPECT_EQ(img.AtBottomLeft(25, 19).x, 0) << "just below it";
    // In the image's own rows (top first) the rectangle sits near the bottom.
    EXPECT_EQ(img.At(25, kShotHeight - 1 - 25).x, 255);
    // This row is as far from the top as the red one is from the bottom, so a vertically flipped
    // image would fail here.
    EXPECT_EQ(img.At(25, 25).x, 0);
}

TEST_F(UiTest, LaterRectsDrawOverEarlierOnesAndAlphaBlends)
{
    // The two overlap in x 50 to 99, so the points below at x 25, 75 and 125 see only the first,
    // both, and only the second.
    const UiRect under = UiRect::Solid({0, 0, 100, 100}, Color(1, 1, 1, 1));
    const UiRect over = UiRect::Solid({50, 0, 100, 100}, Color(0, 0, 0, 0.5f));
    const Bitmap img = Draw([&] {
        R().DrawRect(under);
        R().DrawRect(over);
    });
    EXPECT_EQ(img.AtBottomLeft(25, 50).x, 255);
    EXPECT_NEAR(img.AtBottomLeft(75, 50).x, 128, 2) << "half-transparent black over white";
    // Blending alpha with the same factors as color would leave 0.5 * 0.5 + 1 * 0.5 = 0.75 here
    // instead of 1.
    EXPECT_EQ(img.AtBottomLeft(75, 50).w, 255) << "the screen stays opaque";
    EXPECT_EQ(img.AtBottomLeft(125, 50).x, 0) << "half-transparent black over black";
}

// Fill amounts on a 100x100 rectangle at (100, 60); each case names points (relative to the
// rectangle's bottom-left) that must and must not be colored.
struct FillCase {
    const char* name;
    FillMethod method;
    float amount;
    // Fills from the opposite edge, or counter-clockwise for a radial fill.
    bool reversed;
    Vec2 inside;
    // May lie beyond the rectangle itself, as in the cases with x = -5 and x = 105.
    Vec2 outside;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public UiTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, OnlyTheFilledPartIsDrawn)
{
    const FillCase& c = GetParam();
    UiRect r;
    r.rect = {100, 60, 100, 100};
    r.color = Color(0, 1, 0, 1);
    r.fill = c.method;
    r.fillAmount = c.amount;
    r.fillReversed = c.reversed;
    const Bitmap img = Draw([&] { R().DrawRect(r); });
    EXPECT_EQ(img.AtBottomLeft(100 + int(c.inside.x), 60 + int(c.inside.y)).y, 255) << "inside";
    EXPECT_EQ(img.AtBottomLeft(100 + int(c.outside.x), 60 + int(c.outside.y)).y, 0) << "outside";
}

// An amount of 0.25 on 100 rows fills 25 of them: y 0 to 24, or y 75 to 99 when reversed. Radial
// fills start at the top and turn clockwise, so a quarter is the top-right and a half is the whole
// right side.
INSTANTIATE_TEST_SUITE_P(
    Methods, FillTest,
    ::testing::Values(FillCase{"HorizontalHalf", FillMethod::Horizontal, 0.5f, false, {25, 50}, {75, 50}},
                      FillCase{"HorizontalReversed", FillMethod::Horizontal, 0.5f, true, {75, 50}, {25, 50}},
                      FillCase{"VerticalQuarter", FillMethod::Vertical, 0.25f, false, {50, 10}, {50, 40}},
                      FillCase{"VerticalReversed", FillMethod::Vertical, 0.25f, true, {50, 90}, {50, 60}},
                      FillCase{"RadialQuarterIsTopRight", FillMethod::Radial, 0.25f, false, {80, 80}, {20, 80}},
                      FillCase{"RadialHalfIsRightSide", FillMethod::Radial, 0.5f, false, {80, 20}, {20, 20}},
                      FillCase{"RadialReversedIsTopLeft", FillMethod::Radial, 0.25f, true, {20, 80}, {80, 80}},
                      FillCase{"AmountClampedAboveOne", FillMethod::Horizontal, 7.0f, false, {95, 50}, {-5, 50}},
                      FillCase{"NoFillIgnoresAmount", FillMethod::None, 0.0f, false, {95, 95}, {105, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, SpriteSamplesItsPartOfTheTexture)
{
    // 2x1 picture: left red, right blue. A sprite of its right half is all blue.
    Bitmap pic;
    pic.width = 2;
    pic.height = 1;
    // Four bytes per pixel in RGBA order, so 2 x 1 pixels need 8 bytes.
    pic.pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    UiRect r;
    r.rect = {0, 0, 40, 40};
    // Nearest filtering keeps red and blue from mixing where they meet, so the exact colors can be
    // compared.
    r.texture = Texture::Create(pic, {TextureFilter::Nearest, TextureWrap::Clamp, false});
    ASSERT_TRUE(r.texture);
    const Bitmap whole = Draw([&] { R().DrawRect(r); });
    EXPECT_EQ(whole.AtBottomLeft(5, 20), glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(whole.AtBottomLeft(35, 20), glm::u8vec4(0, 0, 255, 255));
    // Pixel column 5 sampled u = 5.5 / 40, about 0.14 (red), before; now it samples 0.5 + 0.5 *
    // 0.14, about 0.57 (blue).
    r.uvMin = {0.5f, 0.0f};
    const Bitmap part = Draw([&] { R().DrawRect(r); });
    EXPECT_EQ(part.AtBottomLeft(5, 20), glm::u8vec4(0, 0, 255, 255));
}

TEST_F(UiTest, TexturesAreUpright)
{
    // 1x2 picture, top row white, bottom row black (Bitmap rows are top first).
    Bitmap pic;
    pic.width = 1;
    pic.height = 2;
    pic.pixels = {255, 255, 255, 255, 0, 0, 0, 255};
    UiRect r = UiRect::Solid({0, 0, 40, 40}, Color(1.0f));
    r.texture = Texture::Create(pic, {TextureFilter::Nearest, TextureWrap::Clamp, false});
    const Bitmap img = Draw([&] { R().DrawRect(r); });
    // Each picture row fills 20 screen rows, so y 35 shows the first stored row and y 5 the
    // second.
    EXPECT_EQ(img.AtBottomLeft(20, 35).x, 255);
    EXPECT_EQ(img.AtBottomLeft(20, 5).x, 0);
}

// Bounding box of the pixels brighter than `threshold`, origin bottom-left; count 0 = none.
struct Ink {
    int count = 0;
    // Starting values that the first pixel found replaces. They mean nothing while count is 0, so
    // check count before using the box.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Only the red channel is read, which suits light text on black. The bounds are inclusive: a width
// is maxX - minX + 1.
Ink FindInk(const Bitmap& img, int threshold = 40)
{
    Ink ink;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.AtBottomLeft(x, y).x > threshold) {
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

TEST_F(UiTest, TextDrawsInsideItsRectAndNowhereElse)
{
    // Text can't be drawn without a font, so the test is skipped rather than failed.
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    const Rect box{40, 60, 200, 100};
    TextStyle style;
    style.size = 20;
    const std::string text = "The door is locked. Find the key in the basement before it finds you.";
    const Bitmap img = Draw([&] { R().DrawText(text, box, style); });
    img.WritePng(::testing::TempDir() + "dr_render_text.png"); // to look at by eye
    const Ink ink = FindInk(img, 20);
    ASSERT_GT(ink.count, 200);
    EXPECT_GE(ink.minX, int(box.x));
    // Right() is 40 + 200 = 240, the first column outside, hence less-than here but
    // greater-or-equal on the left.
    EXPECT_LT(ink.maxX, int(box.Right()));
    EXPECT_GE(ink.minY, int(box.y));
    EXPECT_LT(ink.maxY, int(box.Top()));
    // Wrapped onto several lines, starting at the top of the box.
    EXPECT_GT(ink.maxY - ink.minY, 40);
    // The first line's ink must reach above row 148; the 12 pixels allow for blank space over the
    // letters.
    EXPECT_GT(ink.maxY, int(box.Top()) - 12);
}

TEST_F(UiTest, OverflowingTextIsClippedToItsRect)
{
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    // Too narrow for the words and too low for size 32, so both directions need clipping.
    const Rect box{20, 100, 60, 20};
    TextStyle style;
    style.size = 32;
    const Bitmap img = Draw([&] { R().DrawText("Overflowing words everywhere", box, style); });
    // Threshold 0 counts even the faintest edge pixel that leaks out.
    const Ink ink = FindInk(img, 0);
    // Needed because empty ink would pass all four bounds below: its minimums are huge and its
    // maximums are -1.
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.minX, 20);
    EXPECT_LT(ink.maxX, 80);
    EXPECT_GE(ink.minY, 100);
    EXPECT_LT(ink.maxY, 120);
}

struct AlignCase {
    const char* name;
    TextAlign align;
    TextVAlign vAlign;
    int expectX; // where the ink's centre sits in the box: -1 left third, 0 middle, +1 right third
    int expectY; // -1 bottom third, 0 middle, +1 top third
};
void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class AlignTest : public UiTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(AlignTest, TextSitsWhereItsAlignmentSays)
{
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    const AlignCase& c = GetParam();
    const Rect box{10, 10, 300, 210};
    TextStyle style;
    style.size = 24;
    style.align = c.align;
    style.vAlign = c.vAlign;
    const Bitmap img = Draw([&] { R().DrawText("Hide", box, style); });
    const Ink ink = FindInk(img);
    ASSERT_GT(ink.count, 20);
    // Ink centre as a fraction of the box: ink from x 130 to 190 gives (160 - 10) / 300 = 0.5.
    const float cx = ((ink.minX + ink.maxX) * 0.5f - box.x) / box.width;
    const float cy = ((ink.minY + ink.maxY) * 0.5f - box.y) / box.height;
    auto third = [](float v) { return v < 1.0f / 3.0f ? -1 : v > 2.0f / 3.0f ? 1 : 0; };
    EXPECT_EQ(third(cx), c.expectX) << cx;
    EXPECT_EQ(third(cy), c.expectY) << cy;
    // Being in the middle third is a loose test, so centred text must also lie within 0.03 * 300 =
    // 9 pixels of the centre.
    if (c.align == TextAlign::Centre) {
        EXPECT_NEAR(cx, 0.5f, 0.03f);
    }
}

// Y grows upwards, so Top expects +1 and Bottom -1.
INSTANTIATE_TEST_SUITE_P(Alignments, AlignTest,
                         ::testing::Values(AlignCase{"TopLeft", TextAlign::Left, TextVAlign::Top, -1, 1},
                                           AlignCase{"MiddleCentre", TextAlign::Centre, TextVAlign::Middle, 0, 0},
                                           AlignCase{"BottomRight", TextAlign::Right, TextVAlign::Bottom, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, MeasureMatchesWhatIsDrawn)
{
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    const Vec2 size = R().MeasureText("Battery", 30);
    TextStyle style;
    style.size = 30;
    // Keeps the word on one line, so that its ink can be compared with a single measured width.
    style.wrap = false;
    const Bitmap img = Draw([&] { R().DrawText("Battery", {0, 0, 300, 200}, style); });
    const Ink ink = FindInk(img);
    // Ink is a little narrower than the advance width and shorter than the line box.
    EXPECT_NEAR(float(ink.maxX - ink.minX + 1), size.x, 6.0f);
    // The +1 turns inclusive bounds into a height. The word has both a capital and a descender, so
    // its ink uses much of the line.
    EXPECT_LE(float(ink.maxY - ink.minY + 1), size.y);
}

} // namespace
} // namespace dr::test

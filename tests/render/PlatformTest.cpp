// Pointer coordinates from the platform's frame to ours, and text layout (no GL needed).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Font.h"
#include "engine/input/PlatformEvent.h"

namespace dr::test {
namespace {

// One conversion: the map lists window width and height, then drawable width and height in pixels.
// finger chooses between fractions of the window (0..1) and window coordinates for in.
struct PointerCase {
    const char* name;
    PointerMapping map;
    bool finger;
    Vec2 in;
    Vec2 expect;
};
// GoogleTest finds this by the type's namespace and prints the case name in failures instead of
// raw bytes.
void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

class PointerMappingTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerMappingTest, ConvertsToBottomLeftPixels)
{
    const PointerCase& c = GetParam();
    float x = 0, y = 0;
    if (c.finger) c.map.FromNormalised(c.in.x, c.in.y, x, y);
    else c.map.FromWindow(c.in.x, c.in.y, x, y);
    EXPECT_FLOAT_EQ(x, c.expect.x);
    EXPECT_FLOAT_EQ(y, c.expect.y);
}

// Mouse cases aim at pixel centres: on the high-DPI row 10 becomes (10 + 0.5) * 2 = 21 and 20
// becomes 960 - 20.5 * 2 = 919. Finger cases are plain fractions, so the top-left gives exactly
// (0, 960). With all sizes zero the expected (1, 0) is what a size of 1 by 1 would give.
INSTANTIATE_TEST_SUITE_P(
    Pointers, PointerMappingTest,
    ::testing::Values(PointerCase{"MouseTopLeftPixel", {640, 480, 640, 480}, false, {0, 0}, {0.5f, 479.5f}},
                      PointerCase{"MouseBottomRightPixel", {640, 480, 640, 480}, false, {639, 479}, {639.5f, 0.5f}},
                      PointerCase{"MouseOnHighDpi", {640, 480, 1280, 960}, false, {10, 20}, {21.0f, 919.0f}},
                      PointerCase{"FingerCentre", {640, 480, 640, 480}, true, {0.5f, 0.5f}, {320.0f, 240.0f}},
                      PointerCase{"FingerTopLeft", {640, 480, 1280, 960}, true, {0.0f, 0.0f}, {0.0f, 960.0f}},
                      PointerCase{"ZeroSizeIsSafe", {0, 0, 0, 0}, true, {1.0f, 1.0f}, {1.0f, 0.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// Motion is scaled and its y negated, with no half pixel or offset: 3 * 2 = 6 and -(-2) * 2 = 4.
// Finger motion is a fraction of the drawable: 0.5 * 800 = 400 and -(0.25 * 600) = -150.
TEST(PointerMapping, MotionIsUpPositive)
{
    const PointerMapping map{400, 300, 800, 600};
    float dx = 0, dy = 0;
    map.MotionFromWindow(3, -2, dx, dy); // right and up on a 2x screen
    EXPECT_FLOAT_EQ(dx, 6.0f);
    EXPECT_FLOAT_EQ(dy, 4.0f);
    map.MotionFromNormalised(0.5f, 0.25f, dx, dy); // finger right and down
    EXPECT_FLOAT_EQ(dx, 400.0f);
    EXPECT_FLOAT_EQ(dy, -150.0f);
}

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the bodies can use m_font
        // without checking it.
        if (!std::filesystem::exists(kFontPath)) GTEST_SKIP() << "DejaVu Sans is not installed";
        m_font = Font::Load(kFontPath);
        ASSERT_TRUE(m_font);
    }
    std::unique_ptr<Font> m_font;
};

TEST_F(FontLayout, MeasuresLinesAndWraps)
{
    const float lh = m_font->LineHeight(20);
    EXPECT_GE(lh, 20.0f);
    EXPECT_EQ(m_font->Measure("", 20), Vec2(0.0f));
    const Vec2 one = m_font->Measure("Run", 20);
    const Vec2 two = m_font->Measure("Run\nRun", 20);
    EXPECT_FLOAT_EQ(two.x, one.x);
    EXPECT_NEAR(two.y - one.y, lh, 0.01f);
    EXPECT_NEAR(m_font->Measure("Run\n", 20).y - one.y, lh, 0.01f) << "a trailing newline adds a line";

    const std::string sentence = "Something is moving in the dark behind you";
    const Vec2 flat = m_font->Measure(sentence, 20);
    const Vec2 wrapped = m_font->Measure(sentence, 20, 120);
    EXPECT_LE(wrapped.x, 120.0f);
    // More than two line heights means that the sentence broke into at least three lines.
    EXPECT_GT(wrapped.y, 2 * lh);
    EXPECT_GT(flat.x, 120.0f);
    EXPECT_LT(flat.y, 1.5f * lh) << "one line";
    // Bigger text is wider.
    EXPECT_GT(m_font->Measure("Run", 40).x, 1.8f * one.x);
}

TEST_F(FontLayout, OverlongWordIsSplitAndEveryCharacterKept)
{
    const std::string word = "AAAAAAAAAAAAAAAAAAAA";
    const Vec2 flat = m_font->Measure(word, 20);
    const Vec2 wrapped = m_font->Measure(word, 20, flat.x / 3.0f);
    EXPECT_LE(wrapped.x, flat.x / 3.0f);
    EXPECT_GE(wrapped.y, 3 * m_font->LineHeight(20) - 1.0f);
    std::vector<GlyphQuad> quads;
    TextStyle style;
    style.size = 20;
    // Clipping is off so that the quad count depends on the splitting alone and not on what fits
    // the rectangle.
    style.clip = false;
    m_font->Layout(word, {0, 0, flat.x / 3.0f, 500}, style, quads);
    EXPECT_EQ(quads.size(), word.size());
    // Even a width smaller than one letter makes progress (one letter per line).
    EXPECT_NEAR(m_font->Measure("AAA", 20, 1.0f).y, m_font->Measure("A\nA\nA", 20).y, 0.01f);
}

TEST_F(FontLayout, UnknownAndMalformedCharactersStillLayOut)
{
    std::vector<GlyphQuad> quads;
    TextStyle style;
    style.clip = false;
    // A CJK character (not baked), a stray continuation byte, a truncated sequence, and Latin-1.
    m_font->Layout("\xE6\x97\xA5 \x80 caf\xC3\xA9 \xE2\x80\x94 \xE2", {0, 0, 400, 100}, style, quads);
    // The three-byte character and the stray byte give one quad each, "caf" and the two-byte é
    // give four, the dash one and the cut-off sequence one: 1 + 1 + 4 + 1 + 1 = 8.
    EXPECT_EQ(quads.size(), 8u); // ? ? c a f é — ?  (spaces have no quad)
}

} // namespace
} // namespace dr::test

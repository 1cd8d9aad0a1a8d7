// How the level looks to the player, from the program itself with a fixed seed and recorded
// input: the flashlight lights a wall at arm's length without burning it out, the furnished
// lobby shows the surfaces' texture, the beam's spill reaches the sides of a wide phone screen,
// and the night version of the level is darker but still readable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// The level canvas scales its 1280x720 layout by the geometric mean of the two ratios.
float CanvasScale(int width, int height) { return std::sqrt(float(width) / 1280.f * float(height) / 720.f); }

struct Box {
    int x0, y0, x1, y1; // pixels from the bottom-left, inclusive-exclusive
};

std::vector<float> Lumas(const Bitmap& img, const Box& b) {
    std::vector<float> v;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, img.height); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, img.width); ++x) v.push_back(Luma(img.AtBottomLeft(x, y)));
    return v;
}

float Percentile(std::vector<float> v, float p) {
    if (v.empty()) return 0.f;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * float(v.size())))];
}

// Texture detail: the mean brightness step between pixels two apart along a row, over the pixels
// of the box brighter than `lit`. Along rows only, because the camcorder scan lines run along
// them and add steps between rows, not within one. A flat-coloured surface gives about 0; edges
// between surfaces add a little.
float RowDetail(const Bitmap& img, const Box& b, float lit, int* counted = nullptr) {
    double sum = 0.0;
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x + 2 < b.x1; ++x) {
            const float a = Luma(img.AtBottomLeft(x, y)), c = Luma(img.AtBottomLeft(x + 2, y));
            if (std::min(a, c) < lit) continue;
            sum += std::abs(a - c);
            ++n;
        }
    if (counted) *counted = n;
    return n ? float(sum / n) : 0.f;
}

// The 3D view of a 1280 x 720 screen clear of the HUD: right of the joystick, left of the Run,
// Crouch and Use buttons, below the stamina bar.
constexpr Box kView{330, 130, 900, 690};

class LevelLook : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-look"};

    // Level `scene` at `w` x `h` with seed 1: the intro skipped (its Skip control tapped), then
    // `moves` (lines of an input script from frame 80 on), the frame after `frames` captured.
    std::optional<Bitmap> Shot(const std::string& scene, int w, int h, int frames, const std::string& moves = "") {
        const float s = CanvasScale(w, h);
        const std::string input = (dir / "look.input").string();
        FILE* f = std::fopen(input.c_str(), "w");
        if (!f) return std::nullopt;
        std::fprintf(f, "5 tap %d %d\n%s", int(float(w) - 140.f * s), int(80.f * s), moves.c_str());
        std::fclose(f);
        const std::string png = (dir / "look.png").string();
        const Output r = Darkroom("--headless --scene " + scene + " --seed 1 --size " + std::to_string(w) + "x" +
                                  std::to_string(h) + " --frames " + std::to_string(frames) + " --prefs " +
                                  (dir / "p.db").string() + " --input " + input + " --draw-last 1 --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        auto img = Bitmap::Load(png);
        if (img) img->WritePng(::testing::TempDir() + "look_" + scene + "_" + std::to_string(frames) + "_" +
                               std::to_string(w) + "x" + std::to_string(h) + ".png");
        return img;
    }
};

// A step east of the doorway, then north into the lobby's north wall until the player stands
// against it: the wall fills the middle of the view. Lit, but under 5 % of the lit pixels at
// full white.
TEST_F(LevelLook, AFlashlitWallAtArmsLengthIsLitButNotBurntOut) {
    auto img = Shot("Level1", 1280, 720, 400, "80 axis Horizontal 1\n140 axis Horizontal 0\n140 axis Vertical 1\n");
    ASSERT_TRUE(img);
    const std::vector<float> centre = Lumas(*img, {400, 200, 880, 520});
    int litPixels = 0, white = 0;
    for (int y = 200; y < 520; ++y)
        for (int x = 400; x < 880; ++x) {
            const auto p = img->AtBottomLeft(x, y);
            if (Luma(p) < 40.f) continue;
            ++litPixels;
            white += p.x == 255 && p.y == 255 && p.z == 255;
        }
    EXPECT_GT(Percentile(centre, 0.5f), 90.f) << "the wall in the middle of the beam is well lit";
    // Without the soft shoulder 44 % of the middle was white.
    ASSERT_GT(litPixels, int(centre.size()) / 2);
    EXPECT_LT(white, litPixels / 20) << white << " of " << litPixels << " lit pixels at full white";
}

// The start of the level, looking north across the lobby: the table, desk, cabinet and locker in it
// and the tiled floor, stained walls and concrete ceiling show detail where the light falls.
TEST_F(LevelLook, TheFurnishedLobbyShowsItsSurfacesTextureInTheLight) {
    auto img = Shot("Level1", 1280, 720, 150);
    ASSERT_TRUE(img);
    // Flat-coloured surfaces gave 0.2 here; the textured ones about 2.
    int counted = 0;
    const float detail = RowDetail(*img, kView, 25.f, &counted);
    EXPECT_GT(counted, 40000) << "too little of the view is lit";
    EXPECT_GT(detail, 1.2f) << "the lit surfaces look flat (" << counted << " pixels)";
}

// On a wide phone screen (2400 x 1080, a horizontal view of about 110 degrees) the beam's spill
// reaches the outer thirds: the side walls there are not black.
TEST_F(LevelLook, OnAWidePhoneTheLightReachesTheOuterThirds) {
    auto img = Shot("Level1", 2400, 1080, 150);
    ASSERT_TRUE(img);
    // Bands of the side walls, clear of the joystick (bottom left) and the buttons (right).
    // A beam confined to the middle left them at 2 (the middle at 14); the spill gives about 9.
    const float left = MeanLuma(*img, 420, 560, 780, 820), right = MeanLuma(*img, 1620, 560, 1960, 820);
    const float middle = MeanLuma(*img, 1020, 560, 1380, 820);
    EXPECT_GT(left, 6.f) << "middle " << middle;
    EXPECT_GT(right, 6.f) << "middle " << middle;
    EXPECT_GT(middle, left) << "the beam is still brightest in the middle";
}

// Level1Night from the same start: darker than the evening level, yet readable: the brightest
// twentieth of the view well above black (a night that was practically black had 8 there) and
// the surfaces' texture showing where the light falls.
TEST_F(LevelLook, Level1NightIsDarkerButReadable) {
    auto night = Shot("Level1Night", 1280, 720, 150);
    auto evening = Shot("Level1", 1280, 720, 150);
    ASSERT_TRUE(night && evening);
    const std::vector<float> n = Lumas(*night, kView), e = Lumas(*evening, kView);
    const float n95 = Percentile(n, 0.95f), n50 = Percentile(n, 0.5f);
    EXPECT_GT(n95, 20.f) << "median " << n50;
    EXPECT_LT(n50, Percentile(e, 0.5f)) << "the night is darker than the evening";
    int counted = 0;
    const float detail = RowDetail(*night, kView, 20.f, &counted);
    EXPECT_GT(counted, 3000) << "too little of the view is lit";
    EXPECT_GT(detail, 1.2f) << "the lit surfaces look flat (" << counted << " pixels)";
}

} // namespace
} // namespace dr::test

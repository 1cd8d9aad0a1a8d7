// What the player sees of the main menu's settings: each slider shows its fill, its handle and
// its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

bool IsFill(const glm::u8vec4& p) { return p.x > 150 && p.y > 110 && p.z < 130 && p.x > p.z + 60; }

// Fill-coloured pixels of a row between two columns.
int FillPixels(const Bitmap& img, int x0, int x1, int y) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += IsFill(img.AtBottomLeft(x, y));
    return n;
}

int BrightPixels(const Bitmap& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Luma(img.AtBottomLeft(x, y)) > 200.f;
    return n;
}

// Settings opened from the start window on a fresh store: volume at its full 1, sensitivity at half
// its range's top (5 of 0.1 .. 10). The tracks run from x 510 to 930 at 1280x720; volume's row is
// at y 560, sensitivity's at 490.
TEST(MenuScreen, SettingsSlidersShowFillHandleAndValue) {
    TempFolder dir{"darkroom-menu"};
    const std::string input = (dir / "settings.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("5 tap 640 300\n", f); // StartWindow/Settings
    std::fclose(f);
    const std::string png = (dir / "menu.png").string();
    const Output r = Darkroom("--headless --scene MainMenu --frames 20 --prefs " + (dir / "p.db").string() +
                              " --input " + input + " --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;

    // Volume: filled across the track up to the handle at its right end.
    EXPECT_GT(FillPixels(*img, 515, 895, 560), 370);
    // Sensitivity: filled up to about the middle (x 718), the rest of the track bare.
    EXPECT_GT(FillPixels(*img, 515, 690, 490), 170);
    EXPECT_EQ(FillPixels(*img, 750, 925, 490), 0);
    // The handles: white discs on the value.
    EXPECT_GT(Luma(img->AtBottomLeft(930, 560)), 240.f);
    EXPECT_GT(Luma(img->AtBottomLeft(718, 490)), 240.f);
    EXPECT_LT(Luma(img->AtBottomLeft(850, 490)), 120.f) << "no handle on the bare track";
    // The values, as white text right of the tracks.
    EXPECT_GT(BrightPixels(*img, 965, 550, 1070, 570), 40) << "100%";
    EXPECT_GT(BrightPixels(*img, 965, 480, 1070, 500), 30) << "49%";
}

// The first flying picture a second and a half into its flight, at a small phone's size: what the
// frame shows over the menu's first frame (where it still waits out of sight) is a whole
// photograph of a picture paper, sepia and detailed rather than a plain card, clear of the
// screen's edges.
TEST(MenuScreen, TheFlyingPictureIsAPhotographWhollyOnScreen) {
    TempFolder dir{"darkroom-menu"};
    auto shoot = [&](int frames, const std::string& name) {
        const std::string png = (dir / name).string();
        const Output r = Darkroom("--headless --scene MainMenu --size 640x360 --frames " + std::to_string(frames) + " --prefs " +
                                  (dir / "p.db").string() + " --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        return Bitmap::Load(png);
    };
    auto before = shoot(2, "before.png");
    auto during = shoot(96, "during.png");
    ASSERT_TRUE(before && during);
    int n = 0, x0 = 640, x1 = -1, y0 = 360, y1 = -1;
    double sum = 0, sumSq = 0, warmth = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const glm::u8vec4 p = during->AtBottomLeft(x, y);
            if (std::abs(Luma(p) - Luma(before->AtBottomLeft(x, y))) < 8.f) continue;
            ++n;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            sum += Luma(p);
            sumSq += double(Luma(p)) * Luma(p);
            warmth += double(p.x) - double(p.z);
        }
    ASSERT_GT(n, 2000) << "the picture is in view";
    const double mean = sum / n, spread = std::sqrt(sumSq / n - mean * mean);
    EXPECT_GT(warmth / n, 12.0) << "a sepia print";
    EXPECT_GT(spread, 12.0) << "a photograph's light and shade, not one flat colour";
    EXPECT_GT(x0, 0);
    EXPECT_LT(x1, 639);
    EXPECT_GT(y0, 0);
    EXPECT_LT(y1, 359);
}

} // namespace
} // namespace dr::test

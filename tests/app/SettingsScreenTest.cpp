// What the player sees of the settings: the brightness curve on the level's picture, the
// calibration mark beside the brightness slider, and a caption at the bottom of the HUD.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

class SettingsScreenTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-settings-screen"};

    // A screenshot of `args` after `frames` frames, on a store that `store` fills first.
    std::optional<Bitmap> Shot(const std::string& name, const std::function<void(Prefs&)>& store,
                               const std::string& input, const std::string& args) {
        const std::string db = (dir / (name + ".db")).string();
        {
            Prefs prefs(db);
            store(prefs);
        }
        const std::string in = (dir / (name + ".input")).string();
        std::ofstream(in) << input;
        const std::string png = (dir / (name + ".png")).string();
        const Output r = Darkroom("--headless --prefs " + db + " --input " + in + " --draw-last 1 --screenshot " + png + " " + args);
        EXPECT_EQ(r.status, 0) << r.out;
        return Bitmap::Load(png);
    }
};

// Every 3D pixel goes through out = in^(1/brightness): at 2, each lit pixel is the square root of
// what it was at 1 (the flashlit corridor, away from the HUD).
TEST_F(SettingsScreenTest, BrightnessLiftsThePictureAlongItsCurve) {
    const std::string skip = "5 tap 1140 80\n";
    const std::string level = "--scene Level1 --frames 150";
    auto plain = Shot("plain", [](Prefs&) {}, skip, level);
    auto bright = Shot("bright", [](Prefs& p) { p.SetFloat("Brightness", 2.f); }, skip, level);
    ASSERT_TRUE(plain && bright);
    int checked = 0, onCurve = 0, brighter = 0;
    for (int y = 150; y < 600; y += 3)
        for (int x = 400; x < 880; x += 3) {
            const float a = plain->AtBottomLeft(x, y).x, b = bright->AtBottomLeft(x, y).x;
            if (a < 8.f || a > 200.f) continue;
            ++checked;
            onCurve += std::abs(b - 255.f * std::sqrt(a / 255.f)) <= 4.f;
            brighter += b > a + 5.f;
        }
    ASSERT_GT(checked, 2000) << "the flashlight lights the corridor";
    EXPECT_GT(onCurve, checked * 95 / 100);
    EXPECT_GT(brighter, checked * 99 / 100) << "(the reticle and the HUD are drawn over it as they are)";
    // The HUD keeps its colours: the stamina bar's green fill (top centre).
    const glm::u8vec4 fillPlain = plain->AtBottomLeft(640, 704), fillBright = bright->AtBottomLeft(640, 704);
    EXPECT_GT(fillPlain.y, 150);
    EXPECT_NEAR(fillPlain.y, fillBright.y, 2);
    EXPECT_NEAR(fillPlain.x, fillBright.x, 2);
}

// The mark beside the brightness slider (menu settings, 1280x720: its box centred at x 1160,
// y 420) is black on black at the darkest setting and plainly there at the brightest.
TEST_F(SettingsScreenTest, TheCalibrationMarkShowsOnlyWhenTheBrightnessIsRaised) {
    const std::string open = "5 tap 640 300\n"; // StartWindow/Settings
    const std::string menu = "--scene MainMenu --frames 12";
    auto dark = Shot("dark", [](Prefs& p) { p.SetFloat("Brightness", 0.5f); }, open, menu);
    auto lit = Shot("lit", [](Prefs& p) { p.SetFloat("Brightness", 2.f); }, open, menu);
    ASSERT_TRUE(dark && lit);
    const float box = Luma(lit->AtBottomLeft(1100, 395)); // inside the box, off the mark
    EXPECT_LT(box, 3.f);
    EXPECT_LT(Luma(dark->AtBottomLeft(1160, 420)), 3.f) << "invisible until the brightness goes up";
    EXPECT_GT(Luma(lit->AtBottomLeft(1160, 420)), box + 30.f);
}

// The Stalker on its patrol (tests/inputs/caught.input, seed 1: a few seconds after the intro it
// walks the rooms to the player's right) is written at the bottom of the HUD while captions are
// on, and nothing is written there while they are off.
TEST_F(SettingsScreenTest, ACaptionIsDrawnAtTheBottomOfTheHud) {
    std::ifstream f(std::string(DR_TESTS_DIR) + "/inputs/caught.input");
    const std::string caught((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const std::string level = "--scene Level1 --seed 1 --frames 240";
    auto on = Shot("on", [](Prefs& p) { p.SetInt("Captions", 1); }, caught, level);
    auto off = Shot("off", [](Prefs&) {}, caught, level);
    ASSERT_TRUE(on && off);
    auto bright = [](const Bitmap& img) {
        int n = 0;
        for (int y = 20; y < 90; ++y)
            for (int x = 390; x < 890; ++x) n += Luma(img.AtBottomLeft(x, y)) > 180.f;
        return n;
    };
    EXPECT_GT(bright(*on), 150) << "white caption text";
    EXPECT_EQ(bright(*off), 0);
}

} // namespace
} // namespace dr::test

// The program on OpenGL ES 3.0 (--gles): it says so, and draws Level1 as desktop OpenGL does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

TEST(GlesTest, Level1LooksTheSameOnOpenGlEsAsOnDesktopOpenGl) {
    TempFolder dir{"darkroom-gles"};
    const std::string input = (dir / "skip.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("5 tap 285 20\n", f); // skip the intro on the small screen
    std::fclose(f);
    // Uses EXPECT because a fatal ASSERT returns no value, which a lambda returning a picture
    // can't do. The option goes into the file names (shot.png, shot--gles.png), so the runs share
    // neither picture nor prefs.
    auto shot = [&](const std::string& api) {
        const std::string png = (dir / ("shot" + api + ".png")).string();
        // With --debug-draw the overlay's lines are part of the comparison as well.
        const Output r = Darkroom("--headless --scene Level1 --frames 200 --size 320x180 --debug-draw --prefs " +
                                  (dir / ("p" + api + ".db")).string() + " --input " + input + " " + api +
                                  " --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        // Checked both ways: the message must appear with --gles and be absent without it.
        EXPECT_EQ(r.out.find("drawing with OpenGL ES") != std::string::npos, api == "--gles") << r.out;
        return Bitmap::Load(png);
    };
    const auto desktop = shot(""), es = shot("--gles");
    ASSERT_TRUE(desktop && es);
    ASSERT_EQ(desktop->pixels.size(), es->pixels.size());
    int worst = 0;
    for (size_t i = 0; i < es->pixels.size(); ++i) worst = std::max(worst, std::abs(int(es->pixels[i]) - int(desktop->pixels[i])));
    // The largest difference in any channel of any pixel, not an average that could hide a small
    // wrong patch.
    EXPECT_LE(worst, 2);
    // Rules out two equally black pictures.
    EXPECT_GT(MeanLuma(*es, 0, 0, es->width, es->height), 2.f) << "the level shows";
}

} // namespace
} // namespace dr::test

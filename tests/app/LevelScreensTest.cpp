// What the player sees of the level's own screens: the intro's typed text and its Skip control
// over the black that hides the level, and the game-over panel over the finished death fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Bitmap.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "tests/support/Darkroom.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// The level canvas scales its 1280x720 layout by the geometric mean of the two ratios.
float CanvasScale(int width, int height) { return std::sqrt(float(width) / 1280.f * float(height) / 720.f); }

// Pixels of a box brighter than `luma` (x, y from the bottom-left, inclusive-exclusive).
int BrightPixels(const Bitmap& img, int x0, int y0, int x1, int y1, float luma) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) n += Luma(img.AtBottomLeft(x, y)) > luma;
    return n;
}

struct ScreenSize {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenSize& c, std::ostream* os) { *os << c.name; }

class IntroScreen : public ::testing::TestWithParam<ScreenSize> {
protected:
    TempFolder dir{"darkroom-intro"};
};

// Two seconds in, a few words of the intro are typed: they and the Skip button (grey with a
// white label, bottom right) are on screen over the dimmed photograph, and the screen's corners,
// outside the photograph, are black.
TEST_P(IntroScreen, ShowsTheTypedTextAndSkipOverAPhotograph) {
    const auto [name, w, h] = GetParam();
    const std::string png = (dir / "intro.png").string();
    const Output r = Darkroom("--headless --scene Level1 --frames 120 --prefs " + (dir / "p.db").string() +
                              " --size " + std::to_string(w) + "x" + std::to_string(h) + " --draw-last 1 --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;
    const float s = CanvasScale(w, h);

    // The text box: 880x320 layout units, 60 below the centre; typing starts at its top left.
    const int tx0 = int(w / 2 - 440 * s), ty0 = int(h / 2 + (-60 - 160) * s);
    const int tx1 = int(w / 2 + 440 * s), ty1 = int(h / 2 + (-60 + 160) * s);
    EXPECT_GT(BrightPixels(*img, tx0, ty0, tx1, ty1, 120.f), int(20 * s * s)) << "typed text";

    // Skip: 200x70 centred 140 in from the right edge and 80 up from the bottom.
    const int cx = int(w - 140 * s), cy = int(80 * s);
    const float grey = MeanLuma(*img, int(cx - 90 * s), int(cy - 25 * s), int(cx - 70 * s), int(cy + 25 * s));
    EXPECT_GT(grey, 45.f) << "the button's face";
    EXPECT_LT(grey, 90.f) << "the button's face";
    EXPECT_GT(BrightPixels(*img, int(cx - 50 * s), int(cy - 20 * s), int(cx + 50 * s), int(cy + 20 * s), 200.f), 10)
        << "the label";

    // Nothing of the level shows through anywhere else: the corners are black.
    EXPECT_LT(MeanLuma(*img, 0, 0, int(40 * s), int(40 * s)), 3.f);
    EXPECT_LT(MeanLuma(*img, 0, h - int(40 * s), int(40 * s), h), 3.f);
    EXPECT_LT(MeanLuma(*img, w - int(40 * s), h - int(40 * s), w, h), 3.f);
}

// The intro text grows downward: as the second and third lines are typed, the first line's
// pixels stay exactly where they were, and the whole text fits on the screen. Behind it an old
// photograph of the building shows, dimmed so the text reads over it.
TEST_P(IntroScreen, TheTextGrowsDownFromAFixedFirstLineOverADimmedPhotograph) {
    const auto [name, w, h] = GetParam();
    const float s = CanvasScale(w, h);
    auto shot = [&, w = w, h = h](int frames) {
        const std::string png = (dir / ("intro" + std::to_string(frames) + ".png")).string();
        const Output r = Darkroom("--headless --scene Level1 --draw-last 1 --frames " + std::to_string(frames) +
                                  " --prefs " + (dir / "p.db").string() + " --size " + std::to_string(w) + "x" +
                                  std::to_string(h) + " --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        return Bitmap::Load(png);
    };
    // Rows with typed text in them, top first (y from the bottom-left, so the largest y first).
    constexpr float kInk = 150.f; // the text is near white; the dimmed photograph stays far below
    auto inkedRows = [&](const Bitmap& img, int x0, int x1) {
        std::vector<int> rows;
        for (int y = img.height - 1; y >= 0; --y)
            if (BrightPixels(img, x0, y, x1, y + 1, kInk) > 0) rows.push_back(y);
        return rows;
    };
    const int tx0 = int(w / 2 - 440 * s), tx1 = int(w / 2 + 440 * s);
    const int line = int(std::ceil(26 * s)); // a line's height in pixels

    // Frame 120: part of the first line. 300: the second line under way. 600: the third.
    auto first = shot(120), second = shot(300), third = shot(600);
    ASSERT_TRUE(first && second && third);
    const std::vector<int> rows1 = inkedRows(*first, tx0, tx1);
    ASSERT_FALSE(rows1.empty()) << "typed text";
    ASSERT_LT(rows1.front() - rows1.back(), line + 2) << "one line so far";
    const int top = rows1.front();
    // The columns typed by frame 120.
    int right = tx0;
    for (int x = tx0; x < tx1; ++x)
        if (BrightPixels(*first, x, rows1.back(), x + 1, top + 1, kInk) > 0) right = x + 1;

    for (const auto& [later, lines] : {std::pair{&*second, 2}, std::pair{&*third, 3}}) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        const std::vector<int> rows = inkedRows(*later, tx0, tx1);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), top) << "the first line's top row moved";
        EXPECT_GE(top - rows.back(), (lines - 1) * line - 2) << "the new lines are below it";
        // The first line's typed part, pixel for pixel.
        int moved = 0;
        for (int y = rows1.back(); y <= top; ++y)
            for (int x = tx0; x < right; ++x)
                moved += (Luma(first->AtBottomLeft(x, y)) > kInk) != (Luma(later->AtBottomLeft(x, y)) > kInk);
        EXPECT_EQ(moved, 0) << "pixels of the first line changed";
        // All of it on the screen, above the Skip button's top (80 + 35 up from the bottom).
        EXPECT_GT(rows.back(), int((80 + 35) * s));
        EXPECT_LT(rows.front(), h - 1);
    }

    // The photograph: under the text and around it, something shows, but dim; a black panel
    // has nothing there, an undimmed print would be far brighter. Its lower left, clear of the text.
    const float photo =
        MeanLuma(*third, int(w / 2 - 420 * s), int(h / 2 - 260 * s), int(w / 2 - 180 * s), int(h / 2 - 160 * s));
    EXPECT_GT(photo, 6.f) << "the photograph";
    EXPECT_LT(photo, 70.f) << "dimmed";
}

INSTANTIATE_TEST_SUITE_P(Table, IntroScreen,
                         ::testing::Values(ScreenSize{"Desktop1280x720", 1280, 720},
                                           ScreenSize{"WidePhone2400x1080", 2400, 1080},
                                           ScreenSize{"Small640x360", 640, 360}),
                         RowName());

// The HUD's stamina bar (top centre, 320x14 with a green fill) and the run indicator (a ring lit
// around the Run button while running) at 1280x720.
class HudScreen : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-hud"};
    // Skips the intro, walks north from frame 80 and from frame 140, once the fade has gone, runs
    // (Run toggles running on).
    std::optional<Bitmap> ShotAt(int frames) {
        const std::string input = (dir / "run.input").string();
        FILE* f = std::fopen(input.c_str(), "w");
        if (!f) return std::nullopt;
        std::fputs("5 tap 1140 80\n80 axis Vertical 1\n140 press Run\n141 release Run\n", f);
        std::fclose(f);
        const std::string png = (dir / "hud.png").string();
        const Output r = Darkroom("--headless --scene Level1 --prefs " + (dir / "p.db").string() + " --input " +
                                  input + " --frames " + std::to_string(frames) + " --draw-last 1 --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        return Bitmap::Load(png);
    }
    // Columns of the bar's middle row that show the green fill.
    static int FilledColumns(const Bitmap& img) {
        int n = 0;
        for (int x = 640 - 170; x < 640 + 170; ++x) {
            const auto p = img.AtBottomLeft(x, 720 - 16);
            n += p.y > 150 && p.x < 100;
        }
        return n;
    }
    // Warm ring pixels around the Run button (centred 320 in from the right, 110 up).
    static int RingPixels(const Bitmap& img) {
        int n = 0;
        for (int y = 110 - 66; y < 110 + 66; ++y)
            for (int x = 960 - 66; x < 960 + 66; ++x) {
                const auto p = img.AtBottomLeft(x, y);
                n += p.x > 200 && p.y > 150 && p.z < 120;
            }
        return n;
    }
};

TEST_F(HudScreen, StaminaBarEmptiesWhileRunningAndTheRunButtonLightsUp) {
    auto walking = ShotAt(139);
    auto running = ShotAt(260);
    ASSERT_TRUE(walking && running);
    const int full = FilledColumns(*walking), later = FilledColumns(*running);
    EXPECT_GT(full, 300) << "a full bar before running";
    // Two seconds at 12 a second from 100: about three quarters left.
    EXPECT_LT(later, full * 85 / 100);
    EXPECT_GT(later, full * 55 / 100);
    EXPECT_EQ(RingPixels(*walking), 0);
    EXPECT_GT(RingPixels(*running), 200);
}

// Level1 opened in the engine and drawn at the layout's own size.
class LevelPanels : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(1280, 720); }

    GameControll* OpenLevel() {
        EXPECT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        Object* gc = scene().FindPath("GameController");
        return gc ? gc->GetComponent<GameControll>() : nullptr;
    }
};

// The death fade ends opaque and the game-over panel appears beneath it on time; the panel and its
// Exit control must be drawn above the black and be what a finger on Exit hits.
TEST_F(LevelPanels, GameOverPanelShowsAboveTheFinishedDeathFade) {
    GameControll* game = OpenLevel();
    ASSERT_NE(game, nullptr);
    game->SkipCutscene();
    Frames(150); // the intro's last second and the fade out
    game->ScreenFade(2);
    Object* panel = scene().FindPath("Canvas/GameOverPanel");
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 600 && !panel->ActiveSelf(); ++i) Frames(1);
    ASSERT_TRUE(panel->ActiveSelf());
    const Bitmap img = Shot(2);

    // Title "You were caught": white text 160 above the centre.
    EXPECT_GT(BrightPixels(img, 240, 360 + 120, 1040, 360 + 200, 200.f), 200) << "the title";
    // Exit: a grey 320x70 button 40 below the centre with its white label.
    const float grey = MeanLuma(img, 640 - 150, 320 - 25, 640 - 120, 320 + 25);
    EXPECT_GT(grey, 45.f);
    EXPECT_LT(grey, 90.f);
    EXPECT_GT(BrightPixels(img, 640 - 100, 320 - 20, 640 + 100, 320 + 20, 200.f), 50) << "the label";
    // Around it the fade is black.
    EXPECT_LT(MeanLuma(img, 0, 0, 60, 60), 3.f);

    EXPECT_EQ(scene().System<UiSystem>().HitTest(Vec2(640, 320)), scene().FindPath("Canvas/GameOverPanel/Exit"));
}

// The intro's Skip is what a finger on it hits, and nothing of the HUD beneath is reachable.
TEST_F(LevelPanels, IntroControlsAreOnTopForThePointer) {
    ASSERT_NE(OpenLevel(), nullptr);
    Frames(2);
    const auto& ui = scene().System<UiSystem>();
    EXPECT_EQ(ui.HitTest(Vec2(1140, 80)), scene().FindPath("Canvas/CutscenePanel/Skip"));
    EXPECT_EQ(ui.HitTest(Vec2(1210, 650)), scene().FindPath("Canvas/CutscenePanel")) << "the HUD's Pause is covered";
}

} // namespace
} // namespace dr::test

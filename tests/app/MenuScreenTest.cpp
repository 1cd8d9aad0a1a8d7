// What the player sees of the main menu's settings: each slider shows its fill, its handle and
// its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <string>

#include "engine/prefs/Prefs.h"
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

// Mean and spread of the brightness of a box of pixels (x, y from the bottom-left, exclusive ends).
std::pair<double, double> Tone(const Bitmap& img, int x0, int y0, int x1, int y1) {
    double sum = 0, sumSq = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const double v = Luma(img.AtBottomLeft(x, y));
            sum += v;
            sumSq += v * v;
        }
    const double mean = sum / n;
    return {mean, std::sqrt(std::max(0.0, sumSq / n - mean * mean))};
}

// The setup window at a small phone's size shows the rendered previews: the level's and the enemy
// set's pictures as they are in assets/sprites (their brightness, their light and shade), and
// the night level's darker picture once the player steps to it. At 640x360 the level preview is
// 128x80 pixels around (81, 281), the enemy's around (81, 192).
TEST(MenuScreen, TheSetupWindowShowsTheRenderedPreviews) {
    TempFolder dir{"darkroom-menu"};
    const std::string input = (dir / "setup.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("5 tap 320 200\n20 tap 470 287\n", f); // StartWindow/Play, then SetupWindow/LevelNext
    std::fclose(f);
    auto shoot = [&](int frames, const std::string& name) {
        const std::string png = (dir / name).string();
        const Output r = Darkroom("--headless --scene MainMenu --size 640x360 --frames " + std::to_string(frames) + " --prefs " +
                                  (dir / "p.db").string() + " --input " + input + " --screenshot " + png);
        EXPECT_EQ(r.status, 0) << r.out;
        return Bitmap::Load(png);
    };
    auto day = shoot(15, "day.png");
    auto night = shoot(30, "night.png");
    ASSERT_TRUE(day && night);
    auto sprite = [](const char* name) {
        auto b = Bitmap::Load(std::string(DR_ASSETS_DIR) + "/sprites/" + name + ".png");
        return b ? Tone(*b, 0, 0, b->width, b->height) : std::pair<double, double>{-1, -1};
    };
    struct Box {
        const char* what;
        const Bitmap& img;
        int cy;
        const char* sprite;
    };
    for (const Box& b : {Box{"level by day", *day, 281, "preview_level1"}, Box{"enemy", *day, 192, "preview_enemy0"},
                         Box{"level at night", *night, 281, "preview_level1night"}}) {
        const auto shown = Tone(b.img, 81 - 60, b.cy - 36, 81 + 60, b.cy + 36);
        const auto drawn = sprite(b.sprite);
        EXPECT_NEAR(shown.first, drawn.first, 8.0) << b.what;
        EXPECT_GT(shown.second, 0.6 * drawn.second) << b.what << ": a picture, not a plain card";
    }
    EXPECT_LT(Tone(*night, 21, 245, 141, 317).first, Tone(*day, 21, 245, 141, 317).first - 5.0) << "the night is darker";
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

// Buying the night level with 600 XP on a disk with room for the store's index but none for its
// log: the player sees the message at the bottom, the level still locked (its LOCKED bar red,
// the Start button dim) and the 600 XP; with room the same taps buy it and no message shows.
TEST(MenuScreen, APurchaseThatCannotBeSavedSaysSoAndStaysLocked) {
    if (RunCommand("unshare -m true").status != 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
    TempFolder dir{"darkroom-menu"};
    const std::string seed = (dir / "seed.db").string();
    {
        Prefs prefs(seed);
        prefs.SetInt("XP", 600);
    }
    const size_t storeBytes = std::filesystem::file_size(seed);
    dir.Write("buy.input", "5 tap 640 400\n20 tap 940 574\n30 tap 1170 574\n"); // Play, LevelNext, Buy level
    dir.Write("look.input", "5 tap 640 400\n20 tap 940 574\n");                  // the same without buying
    dir.MakeFolder("disk");
    auto buy = [&](size_t room, const std::string& png, const char* input = "buy.input") {
        const std::string disk = (dir / "disk").string(), db = disk + "/prefs.db";
        const std::string bin = DR_DARKROOM_BIN;
        const std::string cache = (std::filesystem::temp_directory_path() / "darkroom-test-cache").string();
        const std::string script = "mount --make-rprivate / && mount -t tmpfs -o size=" + std::to_string(storeBytes + room) +
                                   " tmpfs " + disk + " && cp " + seed + " " + db + " && XDG_CACHE_HOME=" + cache + " " + bin +
                                   " --headless --scene MainMenu --frames 40 --summary --input " + (dir / input).string() +
                                   " --prefs " + db + " --screenshot " + png + " && " + bin + " --dump-prefs --prefs " + db;
        return RunCommand("unshare -m sh -c '" + script + "'");
    };
    const std::string fullPng = (dir / "full.png").string(), roomPng = (dir / "room.png").string();
    const Output full = buy(32768, fullPng); // the -shm index fits, a logged change does not
    const Output room = buy(1 << 20, roomPng);
    const std::string lookPng = (dir / "look.png").string();
    const Output look = buy(1 << 20, lookPng, "look.input");
    ASSERT_EQ(look.status, 0) << look.out;
    ASSERT_EQ(full.status, 0) << full.out;
    ASSERT_EQ(room.status, 0) << room.out;
    EXPECT_NE(full.out.find("XP\tint\t600"), std::string::npos) << full.out;
    EXPECT_EQ(full.out.find("Level1NightLockState"), std::string::npos) << "bought on a full disk:\n" << full.out;
    EXPECT_NE(room.out.find("Level1NightLockState\tint\t1"), std::string::npos) << room.out;
    auto a = Bitmap::Load(fullPng), b = Bitmap::Load(roomPng), unbought = Bitmap::Load(lookPng);
    ASSERT_TRUE(a && b && unbought);
    // The XP at the top right reads as before the tap: "600 XP", not the 100 left after paying.
    int changed = 0;
    for (int y = 640; y < 710; ++y)
        for (int x = 950; x < 1280; ++x) changed += a->AtBottomLeft(x, y) != unbought->AtBottomLeft(x, y);
    EXPECT_EQ(changed, 0) << "the XP shown is not the 600 the store holds";
    // Pixels at least `level` red and clearly redder than green and blue.
    auto reddish = [](const Bitmap& img, int x0, int y0, int x1, int y1, int level = 140) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = img.AtBottomLeft(x, y);
                n += p.x > level && p.x > p.y + 50 && p.x > p.z + 50;
            }
        return n;
    };
    // The message line, right of the Back button.
    EXPECT_GT(reddish(*a, 250, 4, 1250, 50), 300) << "no message at the bottom";
    EXPECT_EQ(reddish(*b, 250, 4, 1250, 50), 0) << "a message after a purchase that worked";
    // The dark red LOCKED bar over the Start button (520..760 x 215..255 from the bottom).
    EXPECT_GT(reddish(*a, 520, 215, 760, 255, 70), 2000) << "the level does not show as locked";
    EXPECT_LT(reddish(*b, 520, 215, 760, 255, 70), 100) << "the bought level still shows as locked";
    // The total the menu holds and shows.
    EXPECT_NE(full.out.find("\"xp\":600"), std::string::npos) << full.out;
    EXPECT_NE(room.out.find("\"xp\":100"), std::string::npos) << room.out;
}

// Behind the start window the archive shows, by torchlight: the screen either side of the title
// and the buttons (left and right of the middle column, below the XP counter) is a picture of
// the building, not black, at a desktop, a wide phone and a small phone. Two frames in, the
// flying pictures still wait out of sight.
TEST(MenuScreen, TheBackdropOutsideTheWindowIsTheArchiveNotBlack) {
    TempFolder dir{"darkroom-menu"};
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}, std::pair{640, 360}, std::pair{800, 480}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string png = (dir / (size + ".png")).string();
        const Output r = Darkroom("--headless --scene MainMenu --frames 2 --size " + size + " --prefs " + (dir / "p.db").string() +
                                  " --screenshot " + png);
        ASSERT_EQ(r.status, 0) << r.out;
        auto img = Bitmap::Load(png);
        ASSERT_TRUE(img) << r.out;
        const float s = std::sqrt(float(w) / 1280.f * float(h) / 720.f);
        const int column = int(200 * s), top = h - int(90 * s); // the buttons' column with a margin, the XP's band
        const auto left = Tone(*img, 0, 0, w / 2 - column, top);
        const auto right = Tone(*img, w / 2 + column, 0, w, top);
        EXPECT_GT(left.first, 20.0) << size << ": the left of the screen is dark";
        EXPECT_GT(right.first, 20.0) << size << ": the right of the screen is dark";
        EXPECT_GT(left.second, 8.0) << size << ": a picture, not a flat colour";
    }
}

// Every window of the menu at a small phone's and an old phone's size, opened as a player opens
// it: nothing of it is drawn in the screen's outer two pixels (a control crossing an edge would
// be). The backdrop and the pictures are blacked out in a review copy of the menu, so whatever
// lights an edge pixel is the interface.
TEST(MenuScreen, NoControlOfAnyWindowReachesTheScreensEdge) {
    TempFolder dir{"darkroom-menu"};
    std::filesystem::copy(DR_ASSETS_DIR, dir / "assets", std::filesystem::copy_options::recursive);
    dir.Write("assets/scenes/MenuBlack.json", R"({"base": "scenes/MainMenu.json", "overrides": {
        "Backdrop": {"MeshRenderer": {"color": [0, 0, 0, 1]}},
        "Pictures/Picture0": {"MeshRenderer": {"color": [0, 0, 0, 1]}},
        "Pictures/Picture1": {"MeshRenderer": {"color": [0, 0, 0, 1]}},
        "Pictures/Picture2": {"MeshRenderer": {"color": [0, 0, 0, 1]}},
        "MenuCamera": {"Camera": {"clearColor": [0, 0, 0, 1]}}}})");
    {
        Prefs prefs((dir / "result.db").string()); // back from a run: the result window first
        prefs.SetInt("ReturnFromGame", 1);
        prefs.SetInt("PLUS_XP", 250);
        prefs.SetInt("CollectedPictures", 3);
    }
    const std::string env = "DARKROOM_ASSETS='" + (dir / "assets").string() + "'";
    for (const auto& [w, h] : {std::pair{640, 360}, std::pair{800, 480}}) {
        const float s = std::sqrt(float(w) / 1280.f * float(h) / 720.f);
        auto at = [&](float ox, float oy) { return std::to_string(int(w / 2 + ox * s)) + " " + std::to_string(int(h / 2 + oy * s)); };
        struct Window {
            std::string name, taps, prefs;
        };
        const std::vector<Window> windows = {
            {"start", "", ""},
            // Play, then the level's and the enemies' next, and both buys without the XP.
            {"setup", "5 tap " + at(0, 40) + "\n15 tap " + at(300, 215) + "\n20 tap " + at(300, 85) + "\n25 tap " + at(505, 215) +
                          "\n30 tap " + at(505, 85) + "\n", ""},
            {"settings", "5 tap " + at(0, -60) + "\n", ""},
            {"result", "", "result.db"},
        };
        for (const Window& win : windows) {
            const std::string tag = win.name + "-" + std::to_string(w) + "x" + std::to_string(h);
            const std::string input = dir.Write(tag + ".input", win.taps).string();
            std::string prefs = (dir / (tag + ".db")).string();
            if (!win.prefs.empty()) {
                std::filesystem::copy_file(dir / win.prefs, prefs);
            }
            const std::string png = (dir / (tag + ".png")).string();
            const Output r = Darkroom("--headless --scene MenuBlack --frames 40 --size " + std::to_string(w) + "x" + std::to_string(h) +
                                          " --prefs " + prefs + " --input " + input + " --screenshot " + png,
                                      env);
            ASSERT_EQ(r.status, 0) << r.out;
            auto img = Bitmap::Load(png);
            ASSERT_TRUE(img) << r.out;
            int lit = 0, drawn = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                    const bool on = Luma(img->AtBottomLeft(x, y)) > 6.f;
                    lit += edge && on;
                    drawn += on;
                }
            EXPECT_GT(drawn, w * h / 50) << tag << ": the window is drawn";
            EXPECT_EQ(lit, 0) << tag << ": something of the window reaches the screen's edge";
        }
    }
}

} // namespace
} // namespace dr::test

// darkroom --screenshot as a user runs it: headless runs draw offscreen and write a PNG of the
// last frame at --size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/render/Bitmap.h"
#include "tests/support/Darkroom.h"
#include "tests/support/Luma.h"
#include "tests/support/TempAssets.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Each test gets its own instance, and so its own folder. Runs within one test share the folder's
// prefs.db, so a later launch finds whatever an earlier one, or the test itself, stored there.
class ScreenshotTest : public ::testing::Test {
protected:
    TempFolder dir{"darkroom-screenshot"};
    std::string Common() { return "--headless --prefs " + (dir / "prefs.db").string(); }
    // Builds a path only. The picture exists once a run has written it, which lets a test also
    // check that none was written.
    std::string Png(const char* name) { return (dir / name).string(); }
};

TEST_F(ScreenshotTest, HeadlessRunWritesAPngOfTheRequestedSize) {
    const std::string path = Png("start.png");
    const Output r = Darkroom(Common() + " --frames 3 --screenshot " + path + " --size 640x360");
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(path);
    ASSERT_TRUE(img) << r.out;
    EXPECT_EQ(img->width, 640);
    EXPECT_EQ(img->height, 360);
}

TEST_F(ScreenshotTest, TheTestRoomShowsTheFlashlitWallBrighterThanTheCorners) {
    const std::string path = Png("room.png");
    const Output r = Darkroom(Common() + " --scene ViewTest --frames 2 --screenshot " + path + " --size 320x180");
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(path);
    ASSERT_TRUE(img) << r.out;
    ASSERT_EQ(img->width, 320);
    const float wall = Luma(img->At(180, 75)); // the back wall where the flashlight points
    // At counts rows from the top, so (300, 20) lies near the upper right corner of the 320x180
    // picture.
    const float corner = Luma(img->At(300, 20));
    EXPECT_GT(wall, 50.f);
    // The wall must beat the corner by a ratio as well as outright. Up to a corner of 10 the fixed
    // limit of 50 decides; above that this one is stricter, e.g. a corner of 15 asks for a wall
    // over 70.
    EXPECT_GT(wall, 4.f * corner + 10.f) << corner;
}

TEST_F(ScreenshotTest, RunEndedByRecordedQuitStillWritesTheLastFrame) {
    const std::string input = (dir / "quit.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("2 quit\n", f);
    // Closing flushes the script to disk; the program started below reads it from there.
    std::fclose(f);
    const std::string path = Png("quit.png");
    // 100 frames is only the upper limit here: the script's quit at frame 2 ends the run first.
    const Output r = Darkroom(Common() + " --frames 100 --input " + input + " --screenshot " + path + " --size 64x48");
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(path);
    ASSERT_TRUE(img) << r.out;
    EXPECT_EQ(img->width, 64);
}

// --draw-last only spares the drawing of the frames before the last ones: the run, and so its
// picture, is the same to the byte (a walk through Level1 after skipping the intro).
TEST_F(ScreenshotTest, DrawingOnlyTheLastFramesGivesTheSamePicture) {
    const std::string input = (dir / "walk.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The tap that skips the intro is placed for a 320x180 screen, so it has to move if --size
    // changes. An axis keeps its value until its next line: walking lasts from frame 30 to 90,
    // turning from 90 to 110, and 20 frames remain before the end.
    std::fputs("5 tap 290 20\n30 axis Vertical 1\n90 axis Vertical 0\n90 axis \"Mouse X\" 2\n110 axis \"Mouse X\" 0\n", f);
    std::fclose(f);
    // Both launches share this string, seed included, so that drawing is the only thing that
    // differs between them.
    const std::string run = Common() + " --scene Level1 --seed 3 --frames 130 --size 320x180 --input " + input;
    const Output all = Darkroom(run + " --screenshot " + Png("all.png"));
    ASSERT_EQ(all.status, 0) << all.out;
    const Output last = Darkroom(run + " --draw-last 2 --summary --screenshot " + Png("last.png"));
    ASSERT_EQ(last.status, 0) << last.out;
    auto a = Bitmap::Load(Png("all.png"));
    auto b = Bitmap::Load(Png("last.png"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->pixels == b->pixels) << "the same last frame";
    // Equal pictures alone would also pass if --draw-last did nothing; this count shows that
    // frames really were skipped.
    EXPECT_EQ(LastJsonLine(last.out)["draw"]["frames"], 2) << "only the last two frames were drawn";
}

TEST_F(ScreenshotTest, ARunThatEndsBeforeItsDrawnFramesWritesNoPicture) {
    const std::string input = (dir / "quit.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("2 quit\n", f);
    std::fclose(f);
    // The drawn frames are the last five of the planned 100, so a quit at frame 2 comes before any
    // of them. Unlike the quit test above, there is no last picture to fall back on, and the run
    // fails with status 1.
    const Output r = Darkroom(Common() + " --frames 100 --draw-last 5 --input " + input + " --screenshot " + Png("never.png") +
                              " --size 64x48");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("the run ended at frame 2, before the frames --draw-last draws"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(Png("never.png")));
}

// One refused or pictureless launch. In the table, status 2 goes with arguments turned down, 1
// with a picture that could not be written, and 0 with a run that merely says it writes none.
struct BadShot {
    const char* name;
    const char* args;
    int status;
    const char* message;
};
// GoogleTest finds this through BadShot's namespace, so it must stay beside the struct; otherwise
// a failing row is printed as raw bytes.
void PrintTo(const BadShot& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one from ScreenshotTest.
class ScreenshotRefuses : public ScreenshotTest, public ::testing::WithParamInterface<BadShot> {};

TEST_P(ScreenshotRefuses, WithAMessage) {
    // Common() already passes --headless, so the two rows expecting "--draw-last needs --headless"
    // are refused for lacking --frames or --screenshot.
    const Output r = Darkroom(Common() + " " + GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScreenshotRefuses,
    ::testing::Values(BadShot{"NoPath", "--screenshot", 2, "--screenshot needs a value"},
                      BadShot{"EmptyPath", "--screenshot ''", 2, "--screenshot needs a file path"},
                      BadShot{"UnwritablePath", "--frames 1 --size 32x32 --screenshot /nonexistent-dir/x.png", 1,
                              "cannot write the screenshot '/nonexistent-dir/x.png'"},
                      BadShot{"NoFrameDrawn", "--frames 0 --screenshot /tmp/never.png", 0, "no screenshot is written"},
                      BadShot{"DrawLastWithoutFrames", "--draw-last 2 --screenshot /tmp/never.png", 2, "--draw-last needs --headless"},
                      BadShot{"DrawLastWithoutScreenshot", "--draw-last 2 --frames 5", 2, "--draw-last needs --headless"},
                      BadShot{"DrawLastOfNone", "--draw-last 0 --frames 5 --screenshot /tmp/never.png", 2,
                              "--draw-last needs a whole number >= 1"}),
    RowName());

TEST(ScreenshotUsage, HelpListsTheOption) {
    const Output r = Darkroom("--help");
    EXPECT_NE(r.out.find("--screenshot PATH"), std::string::npos) << r.out;
}

// The loading scene's bar on screen, frame by frame while Level1 loads: its lit part grows from
// one drawn frame to a later one and is neither empty nor full half-way through, so the bar moves
// instead of jumping at the end.
TEST_F(ScreenshotTest, TheLoadingBarGrowsOverTheFramesOfALoad) {
    {
        // The inner scope closes the store before the program opens the same file.
        Prefs prefs((dir / "prefs.db").string());
        ASSERT_TRUE(prefs.SetString("GameLevel", "Level1"));
    }
    // The bar: 640 x 28 in the middle of a 1280 x 720 screen, 10 below the centre; the fill
    // inside it is the light part.
    auto litWidth = [](const Bitmap& img) {
        int lit = 0;
        // Row 370 is the bar's middle line: the centre, 360, plus 10 downwards. Each column
        // brighter than 120 adds one, so the sum is the fill's width in pixels.
        for (int x = 0; x < img.width; ++x) lit += Luma(img.At(x, 370)) > 120.f;
        return lit;
    };
    std::vector<int> widths;
    // Each count is a fresh launch that loads from the start, so the widths compare three runs
    // stopped at different frames, not three moments of one run.
    for (int frames : {3, 9, 15}) {
        SCOPED_TRACE(frames);
        const std::string path = Png(("loading" + std::to_string(frames) + ".png").c_str());
        const Output r = Darkroom(Common() + " --scene Loading --frames " + std::to_string(frames) + " --screenshot " + path);
        ASSERT_EQ(r.status, 0) << r.out;
        auto img = Bitmap::Load(path);
        ASSERT_TRUE(img) << r.out;
        // No --size is passed, and both row 370 and the width limit below hold only for the
        // 1280x720 screen.
        ASSERT_EQ(img->width, 1280);
        widths.push_back(litWidth(*img));
    }
    EXPECT_GT(widths[0], 0) << "the bar has begun";
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_GT(widths[2], widths[1]);
    // Slightly less than the bar's 640 columns, so a fill that has already reached the end fails
    // here.
    EXPECT_LT(widths[2], 632) << "not yet full";
}

} // namespace
} // namespace dr::test

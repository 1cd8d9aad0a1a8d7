// What the player sees through the level's other eyes, drawn at 1280x720: the security cameras'
// grainy green feed with its controls, the enemy's red, dark-rimmed view, each unlike the
// player's own view and unlike each other; and an examined picture's photograph and note.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/Bitmap.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/items/PicturePaper.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

struct Look {
    float r = 0.f, g = 0.f, b = 0.f; // mean channels, 0..255
    float grain = 0.f;               // mean brightness step between horizontal neighbours
    float deviation = 0.f;           // standard deviation of brightness
};

// A box of pixels (x, y from the bottom-left, inclusive-exclusive).
Look Measure(const Bitmap& img, int x0, int y0, int x1, int y1) {
    Look l;
    double sum = 0.0, sum2 = 0.0, steps = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const auto p = img.AtBottomLeft(x, y);
            l.r += p.x;
            l.g += p.y;
            l.b += p.z;
            const double v = Luma(p);
            sum += v;
            sum2 += v * v;
            if (x + 1 < x1) steps += std::fabs(v - Luma(img.AtBottomLeft(x + 1, y)));
        }
    l.r /= float(n);
    l.g /= float(n);
    l.b /= float(n);
    l.grain = float(steps / n);
    const double mean = sum / n;
    l.deviation = float(std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
    return l;
}

// Mean absolute difference of two same-sized frames, over every channel, 0..255.
float Difference(const Bitmap& a, const Bitmap& b) {
    double d = 0.0;
    for (int y = 0; y < a.height; y += 2)
        for (int x = 0; x < a.width; x += 2) {
            const auto p = a.AtBottomLeft(x, y), q = b.AtBottomLeft(x, y);
            d += std::abs(p.x - q.x) + std::abs(p.y - q.y) + std::abs(p.z - q.z);
        }
    return float(d / (3.0 * (a.width / 2) * (a.height / 2)));
}

// A box of an image as an image of its own (x, y from the bottom-left, inclusive-exclusive).
Bitmap Crop(const Bitmap& img, int x0, int y0, int x1, int y1) {
    Bitmap out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.reserve(size_t(out.width) * out.height * 4);
    for (int y = y1 - 1; y >= y0; --y)
        for (int x = x0; x < x1; ++x) {
            const auto p = img.AtBottomLeft(x, y);
            out.pixels.insert(out.pixels.end(), {p.x, p.y, p.z, p.w});
        }
    return out;
}

int BrightPixels(const Bitmap& img, int x0, int y0, int x1, int y1, float luma) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Luma(img.AtBottomLeft(x, y)) > luma;
    return n;
}

class ViewScreens : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(1280, 720); }

    GameControll* game = nullptr;

    // Level1 after its intro, the player standing at the start.
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        game = scene().FindPath("GameController")->GetComponent<GameControll>();
        game->SkipCutscene();
        Frames(150); // the intro's last second and the fade out
    }
    // Where the game drawn on screen shows, clear of the HUD's corners: the middle of the screen.
    static Look Middle(const Bitmap& img) { return Measure(img, 440, 200, 840, 520); }
};

TEST_F(ViewScreens, CamerasAndEnemyEyesEachLookTheirOwnWay) {
    const Bitmap player = Shot(2);

    game->SetSecurityCameras();
    ASSERT_TRUE(game->IsWatchingVidecams());
    const Bitmap feed = Shot(2);
    game->SetSecurityCameras();

    game->AddEyePills(1);
    game->SetEnemyEyes();
    ASSERT_TRUE(game->IsWatchingEnemyEyes());
    const Bitmap eyes = Shot(2);

    EXPECT_GT(Difference(player, feed), 6.f);
    EXPECT_GT(Difference(player, eyes), 6.f);
    EXPECT_GT(Difference(feed, eyes), 6.f);

    // The feed: green-tinted, grainy, and bright enough to see the room by its own lamp.
    const Look f = Middle(feed);
    EXPECT_GT(f.g, f.r + 4.f) << "green";
    EXPECT_GT(f.g, f.b);
    EXPECT_GT(f.grain, 3.f) << "grain";
    EXPECT_GT(f.deviation, 6.f) << "a room, not a flat screen";
    const Look p = Middle(player);
    EXPECT_GT(f.grain, p.grain + 2.f) << "the player's own view is clean";

    // Its controls: the room's name at the top, the step buttons at the sides.
    EXPECT_GT(BrightPixels(feed, 340, 720 - 80, 940, 720 - 30, 200.f), 100) << "\"Camera Corridor\"";
    EXPECT_EQ(scene().FindPath("Canvas/VidecamPanel/RoomName")->GetComponent<Text>()->text, "Camera Corridor");

    // The enemy's eyes: red in the middle, black at the corners.
    const Look e = Middle(eyes);
    EXPECT_GT(e.r, 2.f * e.g + 2.f) << "red";
    EXPECT_GT(e.r, 2.f * e.b + 2.f);
    EXPECT_GT(e.r, 15.f) << "something to see";
    for (const Look& corner : {Measure(eyes, 0, 0, 60, 60), Measure(eyes, 1220, 0, 1280, 60)})
        EXPECT_LT(corner.r, e.r / 3.f) << "the rim is dark";
}

TEST_F(ViewScreens, AnExaminedPictureShowsItsPhotographAndNote) {
    auto papers = scene().FindAll<PicturePaper>();
    ASSERT_FALSE(papers.empty());
    PicturePaper& paper = *papers.front();
    ASSERT_FALSE(paper.m_pictureImage.empty());
    const Bitmap before = Shot(2);
    paper.ShowPaper();
    paper.ReadPaper();
    const Bitmap shown = Shot(2);

    // The photograph, where the view's layout puts it, over whatever the player was looking at
    // (a margin in from its edges).
    auto rectOf = [&](const char* path) {
        Object* o = scene().FindPath(path);
        EXPECT_TRUE(o) << path;
        return o ? o->GetComponent<RectTransform>()->ScreenRect() : Rect{};
    };
    const Rect photoRect = rectOf("Canvas/PaperView/Panel/Photo"), noteRect = rectOf("Canvas/PaperView/Panel/Note");
    ASSERT_GT(photoRect.width, 200.f);
    const int x0 = int(photoRect.x) + 20, y0 = int(photoRect.y) + 20;
    const int x1 = int(photoRect.Right()) - 20, y1 = int(photoRect.Top()) - 20;
    const Look photo = Measure(shown, x0, y0, x1, y1);
    EXPECT_GT(photo.deviation, 20.f) << "an image, not a flat colour";
    EXPECT_GT(photo.r, photo.b + 15.f) << "sepia toned";
    EXPECT_GT(photo.r, 60.f);
    EXPECT_GT(Difference(Crop(before, x0, y0, x1, y1), Crop(shown, x0, y0, x1, y1)), 25.f) << "it covers the view";
    // The note beside it: light text on the darkened view.
    EXPECT_GT(BrightPixels(shown, int(noteRect.x), int(noteRect.y), int(noteRect.Right()), int(noteRect.Top()), 170.f), 300)
        << "the note";

    // Counted and gone: the view closes and the level shows again.
    scene().Destroy(&paper.GetObject());
    const Bitmap after = Shot(2);
    EXPECT_LT(Difference(Crop(before, x0, y0, x1, y1), Crop(after, x0, y0, x1, y1)), 8.f);
}

} // namespace
} // namespace dr::test

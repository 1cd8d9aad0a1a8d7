// The looks of the security cameras' feed (grain and tint) and of the enemy's eyes (red tint and
// a dark rim), on pixels of a camera that sees flat grey.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Material.h"
#include "engine/scene/ViewEffects.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

struct Stats {
    float r = 0.f, g = 0.f, b = 0.f; // mean channels, 0..255
    float lumaDeviation = 0.f;       // standard deviation of brightness between pixels
};

// A box of pixels (x, y from the bottom-left, inclusive-exclusive).
Stats Measure(const Bitmap& img, int x0, int y0, int x1, int y1) {
    Stats s;
    double sum = 0.0, sum2 = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const auto p = img.AtBottomLeft(x, y);
            s.r += p.x;
            s.g += p.y;
            s.b += p.z;
            const double l = Luma(p);
            sum += l;
            sum2 += l * l;
        }
    s.r /= float(n);
    s.g /= float(n);
    s.b /= float(n);
    const double mean = sum / n;
    s.lumaDeviation = float(std::sqrt(std::max(0.0, sum2 / n - mean * mean)));
    return s;
}

class ViewEffectsTest : public ViewFixture {
protected:
    // A camera seeing flat mid grey, with the effect T on it.
    template <class T>
    T* OpenGrey() {
        T* fx = nullptr;
        Open([&](Scene& s) {
            Camera* cam = AddCamera(s, Vec3(0.f));
            cam->clearColor = Color(0.5f, 0.5f, 0.5f, 1.f);
            fx = cam->GetObject().AddComponent<T>();
        });
        return fx;
    }
    Stats Whole(const Bitmap& img) { return Measure(img, 0, 0, img.width, img.height); }
};

TEST_F(ViewEffectsTest, TheCameraFeedIsGrainyAndTinted) {
    Open([&](Scene& s) { AddCamera(s, Vec3(0.f))->clearColor = Color(0.5f, 0.5f, 0.5f, 1.f); });
    const Stats plain = Whole(Shot());
    engine.Scenes().CloseAll();

    FilmGrainEffect* fx = OpenGrey<FilmGrainEffect>();
    const Bitmap a = Shot();
    const Stats feed = Whole(a);
    ASSERT_NE(fx->CurrentMaterial(), nullptr);
    EXPECT_FALSE(fx->CurrentMaterial()->GetShader()->IsFallback());
    EXPECT_LT(plain.lumaDeviation, 0.5f);
    EXPECT_GT(feed.lumaDeviation, 6.f) << "grain";
    EXPECT_GT(feed.g, feed.r + 15.f) << "a green tint";
    EXPECT_GT(feed.g, feed.b + 5.f);
    EXPECT_GT(feed.g, 60.f) << "still a picture, not black";

    // The grain moves: a later frame's pixels differ from this one's.
    Frames(3);
    const Bitmap b = Shot();
    int changed = 0;
    for (int y = 0; y < a.height; y += 4)
        for (int x = 0; x < a.width; x += 4) changed += Luma(a.AtBottomLeft(x, y)) != Luma(b.AtBottomLeft(x, y));
    EXPECT_GT(changed, (a.width / 4) * (a.height / 4) / 2);

    // No grain: a flat tinted picture.
    fx->grain = 0.f;
    fx->flicker = 0.f;
    EXPECT_LT(Whole(Shot()).lumaDeviation, 1.f);
}

TEST_F(ViewEffectsTest, TheEnemyEyesAreRedWithADarkRim) {
    VignetteEffect* fx = OpenGrey<VignetteEffect>();
    fx->pulse = 0.f;
    const Bitmap img = Shot();
    ASSERT_NE(fx->CurrentMaterial(), nullptr);
    EXPECT_FALSE(fx->CurrentMaterial()->GetShader()->IsFallback());
    const int w = img.width, h = img.height;
    const Stats centre = Measure(img, w / 2 - 10, h / 2 - 10, w / 2 + 10, h / 2 + 10);
    const Stats corner = Measure(img, 0, 0, 12, 12);
    EXPECT_GT(centre.r, 100.f);
    EXPECT_GT(centre.r, 2.5f * centre.g) << "red";
    EXPECT_GT(centre.r, 2.5f * centre.b);
    EXPECT_LT(corner.r, 10.f) << "the rim falls into darkness";
    // Round on a wide screen: the left and right edges at mid height are darker than the middle
    // but the top and bottom edges in the middle column are as far off (the short side) and as dark.
    const Stats top = Measure(img, w / 2 - 4, h - 4, w / 2 + 4, h);
    const Stats side = Measure(img, w - 4, h / 2 - 4, w, h / 2 + 4);
    EXPECT_LT(side.r, top.r + 1.f) << "the long side reaches further out";
}

TEST_F(ViewEffectsTest, DisablingDropsTheMaterialAndFieldChangesShowNextFrame) {
    VignetteEffect* fx = OpenGrey<VignetteEffect>();
    Shot();
    EXPECT_FLOAT_EQ(fx->CurrentMaterial()->GetFloat("_Radius"), 0.55f);
    fx->radius = 0.2f;
    Shot();
    EXPECT_FLOAT_EQ(fx->CurrentMaterial()->GetFloat("_Radius"), 0.2f);
    fx->SetEnabled(false);
    EXPECT_EQ(fx->CurrentMaterial(), nullptr);
    fx->SetEnabled(true);
    Shot();
    EXPECT_NE(fx->CurrentMaterial(), nullptr);

    // Without a shader the picture passes through unchanged.
    fx->shader.clear();
    const Stats plain = Whole(Shot());
    EXPECT_NEAR(plain.r, plain.g, 1.f) << "grey, as the camera sees it";
    EXPECT_NEAR(plain.b, plain.g, 1.f);
    EXPECT_GT(plain.g, 100.f);
}

} // namespace
} // namespace dr::test

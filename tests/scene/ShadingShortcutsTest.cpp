// The renderer's shading shortcuts (front to back, per-item light lists, a kept shadow map) and
// the cullable static batches leave the picture as the plain renderer draws it: Level1 at three
// screen sizes within a small tolerance; the flashlight's shadow map is drawn again exactly when
// the light or something in its cone moved; an item is lit only by the lights that reach it. And the render scale: the 3D view softer, the HUD as sharp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "game/general/GameControll.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// How far a picture is from another: the largest channel difference, and the share of pixels
// with a channel more than 2 and more than 16 apart.
struct Difference {
    int worst = 0;
    double over2 = 0.0, over16 = 0.0;
};
Difference Compare(const Bitmap& a, const Bitmap& b) {
    Difference d;
    if (a.width != b.width || a.height != b.height) return {255, 1.0, 1.0};
    const size_t n = size_t(a.width) * size_t(a.height);
    size_t over2 = 0, over16 = 0;
    for (size_t i = 0; i < n; ++i) {
        int px = 0;
        for (int c = 0; c < 3; ++c) px = std::max(px, std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c])));
        d.worst = std::max(d.worst, px);
        over2 += px > 2;
        over16 += px > 16;
    }
    d.over2 = double(over2) / double(n);
    d.over16 = double(over16) / double(n);
    return d;
}
std::string Describe(const Difference& d) {
    return "worst " + std::to_string(d.worst) + ", over 2: " + std::to_string(d.over2 * 100.0) + "%, over 16: " +
           std::to_string(d.over16 * 100.0) + "%";
}

// The tolerance of the look: at most 0.5% of the pixels more than 2 levels apart (of 255, in
// any channel) and at most 0.1% more than 16 apart.
constexpr double kOver2 = 0.005, kOver16 = 0.001;

// Texture detail: the mean brightness step between neighbours along rows of a box.
float Detail(const Bitmap& img, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x + 1 < x1; ++x, ++n)
            sum += std::abs(Luma(img.AtBottomLeft(x, y)) - Luma(img.AtBottomLeft(x + 1, y)));
    return n ? float(sum / n) : 0.f;
}

// Level1 with the intro skipped, the player standing at the start looking down the corridor
// (the frames before the compared ones are drawn at half scale: they only move the game on).
template <int W, int H>
class Level1Look : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(W, H); }
    void TearDown() override {
        R().SetShadingShortcuts(true);
        ViewFixture::TearDown();
    }
    void OpenLevel(const char* scene = "Level1") {
        ASSERT_TRUE(engine.Scenes().OpenNow(scene)) << testing::PrintToString(Log::History());
        scene_ = scene;
        Object* gc = this->scene().FindPath("GameController");
        ASSERT_NE(gc, nullptr);
        gc->GetComponent<GameControll>()->SkipCutscene();
        engine.display.renderScale = 0.5f;
        Frames(90);
        engine.display.renderScale = 1.f;
    }
    Bitmap Draw(bool shortcuts) {
        R().SetShadingShortcuts(shortcuts);
        RenderSystem& rendering = scene().System<RenderSystem>();
        rendering.Draw(R());
        return R().ReadPixels();
    }
    void ExpectTheSameLook() {
        OpenLevel();
        const Bitmap plain = Draw(false);
        const int plainTriangles = int(R().Stats().triangles);
        const int plainLights = R().Stats().itemLights;
        const Bitmap fast = Draw(true);
        const Difference d = Compare(plain, fast);
        if (const char* dump = std::getenv("DARKROOM_TEST_DUMP")) {
            plain.WritePng(std::string(dump) + "/plain_" + std::to_string(W) + ".png");
            fast.WritePng(std::string(dump) + "/fast_" + std::to_string(W) + ".png");
        }
        EXPECT_LE(d.over2, kOver2) << Describe(d);
        EXPECT_LE(d.over16, kOver16) << Describe(d);
        EXPECT_EQ(R().Stats().triangles, plainTriangles) << "the same items drawn";
        EXPECT_LT(R().Stats().itemLights, plainLights / 2) << "far fewer lights shaded";
        EXPECT_GT(MeanLuma(fast, 0, 0, W, H), 3.f) << "something of the level shows";
        // Drawn once more, the shadow map is kept: nothing moved.
        scene().System<RenderSystem>().Draw(R());
        EXPECT_EQ(R().Stats().shadowMapsReused, 1);
        EXPECT_EQ(R().Stats().shadowDrawCalls, 0);
    }
    const char* scene_ = "";
};

using Level1Look1280 = Level1Look<1280, 720>;
using Level1Look2400 = Level1Look<2400, 1080>;
using Level1Look640 = Level1Look<640, 360>;
TEST_F(Level1Look1280, ShortcutsKeepThePicture) { ExpectTheSameLook(); }
TEST_F(Level1Look2400, ShortcutsKeepThePicture) { ExpectTheSameLook(); }
TEST_F(Level1Look640, ShortcutsKeepThePicture) { ExpectTheSameLook(); }

// Cut into cells, the static batches the camera does not see are left out: fewer triangles than
// drawing every renderer alone, where each is culled by itself.
TEST_F(Level1Look640, BatchesAreCulledByCell) {
    OpenLevel();
    RenderSystem& rendering = scene().System<RenderSystem>();
    rendering.SetStaticBatching(false);
    rendering.Draw(R());
    const int64_t alone = R().Stats().triangles;
    rendering.SetStaticBatching(true);
    rendering.Draw(R());
    EXPECT_LE(R().Stats().triangles, alone * 11 / 10) << "batched " << R().Stats().triangles << ", alone " << alone;
    EXPECT_GT(R().Stats().culled, 0);
}

// The HUD drawn after the 3D view stays as sharp at half scale; the view itself loses detail.
TEST_F(Level1Look1280, HalfRenderScaleSoftensTheViewNotTheHud) {
    OpenLevel();
    const Bitmap full = Draw(true);
    engine.display.renderScale = 0.5f;
    scene().System<RenderSystem>().Draw(R()); // applied from the next frame drawn
    const Bitmap half = R().ReadPixels();
    engine.display.renderScale = 1.f;
    EXPECT_EQ(R().RenderScale(), 0.5f);
    // The picture counter and its icon, top left (HUD), and the lit walls in the middle.
    const float hudFull = Detail(full, 20, 640, 140, 700), hudHalf = Detail(half, 20, 640, 140, 700);
    const float viewFull = Detail(full, 400, 200, 900, 550), viewHalf = Detail(half, 400, 200, 900, 550);
    EXPECT_GT(hudFull, 2.f) << "the counter shows";
    EXPECT_NEAR(hudHalf, hudFull, hudFull * 0.15f) << "the HUD as sharp";
    EXPECT_LT(viewHalf, viewFull * 0.8f) << "the view softer: " << viewHalf << " against " << viewFull;
    EXPECT_NEAR(MeanLuma(half, 400, 200, 900, 550), MeanLuma(full, 400, 200, 900, 550), 6.f) << "the same scene";
}

class ShadowMapReuse : public ViewFixture {
protected:
    // A lit wall with a post in front of it (in the flashlight's cone), and a box far off to the
    // side (outside it).
    void OpenRoom() {
        Open([&](Scene& s) {
            Camera* cam = AddCamera(s, Vec3(0.f, 1.5f, -3.f));
            Object* torch = s.CreateObject("Torch", &cam->GetObject());
            auto* light = torch->AddComponent<Light>();
            light->type = Light::Type::Spot;
            light->range = 20.f;
            light->spotAngle = 50.f;
            light->intensity = 2.f;
            Add(s, "Wall", Vec3(0.f, 1.5f, 3.f), Vec3(10.f, 3.f, 0.2f));
            post = Add(s, "Post", Vec3(0.3f, 1.2f, 0.5f), Vec3(0.3f, 2.f, 0.3f));
            aside = Add(s, "Aside", Vec3(-14.f, 0.5f, -3.f), Vec3(1.f));
        });
        Frames(1);
    }
    static Object* Add(Scene& s, const std::string& name, const Vec3& at, const Vec3& size) {
        Object* o = s.CreateObject(name);
        o->SetPosition(at);
        o->SetLocalScale(size);
        o->AddComponent<MeshRenderer>()->mesh = "cube";
        return o;
    }
    Bitmap Draw() {
        scene().System<RenderSystem>().Draw(R());
        return R().ReadPixels();
    }
    Object* post = nullptr;
    Object* aside = nullptr;
};

TEST_F(ShadowMapReuse, DrawnAgainOnlyWhenTheLightOrACasterInItsConeMoved) {
    OpenRoom();
    Draw();
    struct Step {
        const char* what;
        std::function<void()> change;
        bool redrawn;
    };
    const Step steps[] = {
        {"nothing moved", [] {}, false},
        {"a box outside the cone moved", [this] { aside->SetPosition(Vec3(-14.f, 0.5f, -4.f)); }, false},
        {"the post in the cone moved", [this] { post->SetPosition(Vec3(-0.4f, 1.2f, 0.5f)); }, true},
        {"nothing moved since", [] {}, false},
        {"the light turned", [this] { scene().FindPath("Camera")->SetLocalEulerAngles(Vec3(0.f, 4.f, 0.f)); }, true},
        {"the post left the cone", [this] { post->SetPosition(Vec3(-14.f, 3.f, -4.f)); }, true},
    };
    for (const Step& s : steps) {
        s.change(); // transforms read as they are set: no frame needed (a frame would draw)
        const Bitmap kept = Draw();
        EXPECT_EQ(R().Stats().shadowMapsDrawn, s.redrawn ? 1 : 0) << s.what;
        EXPECT_EQ(R().Stats().shadowMapsReused, s.redrawn ? 0 : 1) << s.what;
        // The same frame with the map drawn afresh looks the same.
        R().SetShadingShortcuts(true); // forgets the kept map
        const Bitmap fresh = Draw();
        EXPECT_EQ(R().Stats().shadowMapsDrawn, 1) << s.what;
        EXPECT_EQ(Compare(kept, fresh).worst, 0) << s.what;
    }
}

class ItemLights : public ViewFixture {
protected:
    // Two walls far apart, seen from between them, each with lamps of its own in front of it;
    // `lampsOnLeft` lamps of falling brightness light the left wall (the first `keepBrightest`).
    void OpenRoom(int lampsOnLeft, int keepBrightest = 99) {
        Open([&](Scene& s) {
            AddCamera(s, Vec3(0.f, 1.5f, -6.f));
            Wall(s, "Left", Vec3(-8.f, 1.5f, 2.f));
            Wall(s, "Right", Vec3(8.f, 1.5f, 2.f));
            for (int i = 0; i < std::min(lampsOnLeft, keepBrightest); ++i)
                Lamp(s, Vec3(-10.f + 1.f * float(i), 1.f + 0.3f * float(i), 1.f), 1.6f - 0.25f * float(i));
            Lamp(s, Vec3(8.f, 1.5f, 0.5f), 1.f);
        });
        Frames(1);
    }
    static void Wall(Scene& s, const std::string& name, const Vec3& at) {
        Object* o = s.CreateObject(name);
        o->SetPosition(at);
        o->SetLocalScale(Vec3(6.f, 3.f, 0.2f));
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = "cube";
        mr->color = Color(0.8f, 0.8f, 0.8f, 1.f);
    }
    static void Lamp(Scene& s, const Vec3& at, float intensity) {
        Object* o = s.CreateObject("Lamp");
        o->SetPosition(at);
        auto* l = o->AddComponent<Light>();
        l->type = Light::Type::Point;
        l->range = 4.f;
        l->intensity = intensity;
    }
    Bitmap Draw(bool shortcuts) {
        R().SetShadingShortcuts(shortcuts);
        scene().System<RenderSystem>().Draw(R());
        R().SetShadingShortcuts(true);
        return R().ReadPixels();
    }
};

TEST_F(ItemLights, EachWallIsLitOnlyByTheLampsThatReachIt) {
    OpenRoom(2);
    const Bitmap plain = Draw(false);
    EXPECT_EQ(R().Stats().itemLights, 2 * 3) << "without the shortcuts each wall gets all three";
    const Bitmap fast = Draw(true);
    EXPECT_EQ(R().Stats().itemLights, 2 + 1);
    EXPECT_LE(Compare(plain, fast).worst, 1);
    EXPECT_GT(MeanLuma(fast, 0, 0, s_width, s_height), 1.f) << "the lamps light the walls";
}

// Six lamps reach the left wall: it keeps all six (a light is never dropped from what it
// reaches), the right wall its one.
TEST_F(ItemLights, AWallReachedByMoreThanFourKeepsThemAll) {
    OpenRoom(6);
    const Bitmap plain = Draw(false);
    const Bitmap fast = Draw(true);
    EXPECT_EQ(R().Stats().itemLights, 6 + 1);
    EXPECT_LE(Compare(plain, fast).worst, 1);
    // And each lamp shows: the room with only four of them is darker.
    OpenRoom(6, 4);
    const Bitmap four = Draw(true);
    EXPECT_GT(MeanLuma(fast, 0, 0, s_width, s_height), MeanLuma(four, 0, 0, s_width, s_height) + 0.05f);
}

} // namespace
} // namespace dr::test

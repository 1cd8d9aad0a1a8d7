// The designer overlay in a scene: components draw into it only while it is on, F3 switches it,
// and what they draw lands over the main camera's view, under the user interface.
#include <gtest/gtest.h>

#include "engine/core/DebugDraw.h"
#include "engine/core/Object.h"
#include "engine/input/PlatformEvent.h"
#include "engine/scene/MeshRenderer.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

const Color kCyan{0.1f, 0.9f, 1.0f, 1.0f};

// Draws one cyan line across the view 4 units ahead, and counts its calls.
class LineDrawer : public Component {
public:
    int calls = 0;
    void OnDebugDraw(DebugDraw& dd) override {
        ++calls;
        dd.Line(Vec3(-1.f, 0.f, 4.f), Vec3(1.f, 0.f, 4.f), kCyan);
    }
};

class DebugOverlayTest : public ViewFixture {
protected:
    LineDrawer* OpenScene() {
        LineDrawer* drawer = nullptr;
        Open([&](Scene& s) {
            AddCamera(s, Vec3(0.f));
            // A grey wall in front of the line: the overlay shows through it.
            Object* wall = s.CreateObject("Wall");
            wall->SetPosition(Vec3(0.f, 0.f, 3.f));
            wall->SetLocalScale(Vec3(4.f, 4.f, 0.1f));
            auto* mr = wall->AddComponent<MeshRenderer>();
            mr->mesh = "cube";
            mr->material = "unlit";
            mr->color = Color(0.5f, 0.5f, 0.5f, 1.f);
            drawer = s.CreateObject("Drawer")->AddComponent<LineDrawer>();
        });
        return drawer;
    }
    static int CyanInMiddleRow(const Bitmap& img) {
        int n = 0;
        for (int y = img.height / 2 - 3; y <= img.height / 2 + 3; ++y)
            for (int x = 0; x < img.width; ++x) {
                const auto p = img.AtBottomLeft(x, y);
                n += p.x < 80 && p.y > 180 && p.z > 200;
            }
        return n;
    }
    void PressF3() {
        PlatformEvent down;
        down.type = PlatformEventType::KeyDown;
        down.key = "F3";
        engine.Router().Push(down);
        PlatformEvent up = down;
        up.type = PlatformEventType::KeyUp;
        Frames(1);
        engine.Router().Push(up);
    }
};

TEST_F(DebugOverlayTest, OffByDefaultSoNothingIsAskedOrDrawn) {
    LineDrawer* drawer = OpenScene();
    const Bitmap img = Shot(2);
    EXPECT_EQ(drawer->calls, 0);
    EXPECT_EQ(CyanInMiddleRow(img), 0);
}

TEST_F(DebugOverlayTest, WhenOnEachDrawnFrameAsksTheComponentsAndShowsTheirLinesThroughWalls) {
    LineDrawer* drawer = OpenScene();
    engine.GetDebugDraw().SetEnabled(true);
    const Bitmap img = Shot(3);
    EXPECT_EQ(drawer->calls, 3);
    // The line spans 2 of the 4 units the view is wide at that distance (60 degrees, 4:3).
    EXPECT_GT(CyanInMiddleRow(img), s_width / 4);
}

TEST_F(DebugOverlayTest, F3SwitchesItOnAndOff) {
    LineDrawer* drawer = OpenScene();
    PressF3();
    EXPECT_TRUE(engine.GetDebugDraw().Enabled());
    EXPECT_GT(CyanInMiddleRow(Shot(1)), 0);
    PressF3();
    EXPECT_FALSE(engine.GetDebugDraw().Enabled());
    const int callsWhenOff = drawer->calls;
    EXPECT_EQ(CyanInMiddleRow(Shot(1)), 0);
    EXPECT_EQ(drawer->calls, callsWhenOff);
}

} // namespace
} // namespace dr::test

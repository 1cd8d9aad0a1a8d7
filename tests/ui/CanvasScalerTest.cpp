// The user interface layout: a canvas scaler keeps a layout made for one screen in proportion
// on another.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"

namespace dr::test {
namespace {

// Builds a canvas from JSON in a fresh engine for each screen size and compares the screen
// rectangles of its children with hand-worked ones. The first test varies the screen under a
// default CanvasScaler, and the second holds the screen at 2400x1080 and varies the safe insets.
// In both, the size and insets are set before the scene opens, and the rectangles are read
// straight after it with no frame run in between. Screen y grows upwards from the bottom edge.
TEST(CanvasScalerTest, ALayoutForOneScreenLandsInProportionOnAnother) {
    struct Case {
        int w, h;
        float scale;
    };
    // The last row stretches one axis only: against 1280x720 the width ratio is 1 and the height
    // ratio 2, and the expected scale is their geometric mean, sqrt(1 * 2) = 1.41421.
    for (Case c : {Case{1280, 720, 1.f}, Case{640, 360, 0.5f}, Case{2560, 1440, 2.f}, Case{1280, 1440, 1.41421f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EngineConfig cfg;
        cfg.screenWidth = c.w;
        cfg.screenHeight = c.h;
        Engine engine(cfg);
        engine.Scenes().RegisterBuilder("Ui", [](Scene& s, std::string& error) {
            return LoadSceneText(s, R"({"objects": [ {"name": "Canvas", "components": [
                {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                {"class": "CanvasScaler"} ],
              "children": [ {"name": "Button", "components": [ {"class": "RectTransform", "fields": {
                "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5], "anchoredPosition": [-160, 160],
                "sizeDelta": [140, 100]}} ]} ]} ]})", "ui.json", error);
        });
        // A failed open ends the whole test, not just this row, so the scene is not dereferenced
        // below.
        ASSERT_TRUE(engine.Scenes().OpenNow("Ui"));
        auto* rt = engine.ActiveScene()->FindPath("Canvas/Button")->GetComponent<RectTransform>();
        Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.width, 140 * c.scale, 0.01f);
        EXPECT_NEAR(r.height, 100 * c.scale, 0.01f);
        // The button hangs from the bottom-right corner, so its offset scales but the corner does
        // not: at 640x360 the centre is at x = 640 - 80 = 560, y = 80.
        EXPECT_NEAR(r.x + r.width / 2, c.w - 160 * c.scale, 0.01f);
        EXPECT_NEAR(r.y + r.height / 2, 160 * c.scale, 0.01f);
        EXPECT_NEAR(rt->Size().x, 140.f, 0.01f) << "layout units do not change with the screen";
        Vec2 local;
        // The middle of the right edge lies half the width from the centred pivot, 140 / 2 = 70
        // layout units at every scale.
        ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {r.x + r.width, r.y + r.height / 2}, nullptr, local));
        EXPECT_NEAR(local.x, 70.f, 0.01f);
    }
}

// A panel marked SafeArea keeps its controls clear of the edges a phone covers; without insets it
// is the whole screen.
TEST(SafeAreaTest, ControlsUnderASafePanelKeepClearOfTheCoveredEdges) {
    struct Case {
        const char* name;
        Vec4 insets; // left, bottom, right, top
        Rect hud;
    };
    // Insets come off the screen size: 2400 - 120 - 60 = 2220 wide, 1080 - 48 - 96 = 936 high. In
    // the last row they add up to 3000, and the width stops at 0 instead of going to -600.
    for (Case c : {Case{"NoInsets", Vec4(0), Rect{0, 0, 2400, 1080}},
                   Case{"CutOutLeftCornersRight", Vec4(120, 0, 60, 0), Rect{120, 0, 2220, 1080}},
                   Case{"TopAndBottom", Vec4(0, 48, 0, 96), Rect{0, 48, 2400, 936}},
                   Case{"InsetsWiderThanTheScreen", Vec4(1500, 0, 1500, 0), Rect{1500, 0, 0, 1080}}}) {
        SCOPED_TRACE(c.name);
        EngineConfig cfg;
        cfg.screenWidth = 2400;
        cfg.screenHeight = 1080;
        Engine engine(cfg);
        engine.SetSafeInsets(c.insets);
        // The reference resolution equals the screen, so the scale is 1 and layout units compare
        // directly with pixels.
        engine.Scenes().RegisterBuilder("Ui", [](Scene& s, std::string& error) {
            return LoadSceneText(s, R"({"objects": [ {"name": "Canvas", "components": [
                {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                {"class": "CanvasScaler", "fields": {"referenceResolution": [2400, 1080]}} ],
              "children": [ {"name": "HUD", "components": [
                  {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                  {"class": "SafeArea"} ],
                "children": [ {"name": "Pause", "components": [ {"class": "RectTransform", "fields": {
                  "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "anchoredPosition": [-10, -10],
                  "sizeDelta": [100, 80]}} ]} ]} ]} ]})", "ui.json", error);
        });
        ASSERT_TRUE(engine.Scenes().OpenNow("Ui"));
        const Rect hud = engine.ActiveScene()->FindPath("Canvas/HUD")->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_FLOAT_EQ(hud.x, c.hud.x);
        EXPECT_FLOAT_EQ(hud.y, c.hud.y);
        EXPECT_FLOAT_EQ(hud.width, c.hud.width);
        EXPECT_FLOAT_EQ(hud.height, c.hud.height);
        const Rect pause = engine.ActiveScene()->FindPath("Canvas/HUD/Pause")->GetComponent<RectTransform>()->ScreenRect();
        // Pause has its anchor and pivot at the top right, so its corner follows the panel's: with
        // the cut-out row, 2340 - 10 = 2330.
        EXPECT_FLOAT_EQ(pause.Right(), c.hud.Right() - 10);
        EXPECT_FLOAT_EQ(pause.Top(), c.hud.Top() - 10);
    }
}

} // namespace
} // namespace dr::test

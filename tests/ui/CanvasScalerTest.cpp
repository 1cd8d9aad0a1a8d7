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

TEST(CanvasScalerTest, ALayoutForOneScreenLandsInProportionOnAnother) {
    struct Case {
        int w, h;
        float scale;
    };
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
        ASSERT_TRUE(engine.Scenes().OpenNow("Ui"));
        auto* rt = engine.ActiveScene()->FindPath("Canvas/Button")->GetComponent<RectTransform>();
        Rect r = rt->ScreenRect();
        EXPECT_NEAR(r.width, 140 * c.scale, 0.01f);
        EXPECT_NEAR(r.height, 100 * c.scale, 0.01f);
        EXPECT_NEAR(r.x + r.width / 2, c.w - 160 * c.scale, 0.01f);
        EXPECT_NEAR(r.y + r.height / 2, 160 * c.scale, 0.01f);
        EXPECT_NEAR(rt->Size().x, 140.f, 0.01f) << "layout units do not change with the screen";
        Vec2 local;
        ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {r.x + r.width, r.y + r.height / 2}, nullptr, local));
        EXPECT_NEAR(local.x, 70.f, 0.01f);
    }
}

} // namespace
} // namespace dr::test

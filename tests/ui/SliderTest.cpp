// A slider shows its value: the fill reaches it, the handle stands on it, the text reads it.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct SliderCase {
    const char* name;
    float minValue, maxValue;
    float value;      // written straight into the field, as settings code does
    float share;      // where the fill ends and the handle stands, 0..1 of the track
    const char* text; // the value text
};
void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.name; }

class SliderShows : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderShows, FillHandleAndTextFollowTheValue) {
    const SliderCase& c = GetParam();
    EngineConfig cfg;
    cfg.prefsPath = ""; // in memory
    Engine engine(cfg);
    engine.Scenes().RegisterBuilder("Ui", [](Scene& s, std::string& error) {
        return LoadSceneText(s, R"({"objects": [ {"name": "Track", "components": [
            {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
              "anchoredPosition": [100, 100], "sizeDelta": [400, 40]}},
            {"class": "Image"},
            {"class": "Slider", "fields": {"fillRect": "Track/Fill", "handleRect": "Track/Handle", "valueText": "Track/Value"}} ],
          "children": [
            {"name": "Fill", "components": [ {"class": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0, 0.5], "sizeDelta": [0, 0]}} ]},
            {"name": "Handle", "components": [ {"class": "RectTransform", "fields": {"anchorMin": [1, 0.5], "anchorMax": [1, 0.5], "sizeDelta": [20, 20]}} ]},
            {"name": "Value", "components": [ {"class": "RectTransform"}, {"class": "Text"} ]} ]} ]})",
                             "slider.json", error);
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Ui"));
    Scene& s = *engine.ActiveScene();
    auto* slider = s.FindPath("Track")->GetComponent<Slider>();
    slider->minValue = c.minValue;
    slider->maxValue = c.maxValue;
    slider->value = c.value;
    engine.Frame(1.f / 60.f);
    const Rect fill = s.FindPath("Track/Fill")->GetComponent<RectTransform>()->ScreenRect();
    const Rect handle = s.FindPath("Track/Handle")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(fill.x, 100.f, 0.01f);
    EXPECT_NEAR(fill.width, 400.f * c.share, 0.01f);
    EXPECT_NEAR(handle.x + handle.width / 2, 100.f + 400.f * c.share, 0.01f);
    EXPECT_EQ(s.FindPath("Track/Value")->GetComponent<Text>()->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SliderShows,
    ::testing::Values(SliderCase{"Full", 0.f, 1.f, 1.f, 1.f, "100%"}, SliderCase{"Empty", 0.f, 1.f, 0.f, 0.f, "0%"},
                      SliderCase{"ShareOfAnOffsetRange", 0.1f, 10.f, 5.f, 4.9f / 9.9f, "49%"},
                      // A stored value outside the range shows at the end it passed, never beyond the track.
                      SliderCase{"AboveTheRange", 0.f, 1.f, 3.f, 1.f, "100%"},
                      SliderCase{"BelowTheRange", 0.f, 1.f, -2.f, 0.f, "0%"},
                      SliderCase{"EmptyRange", 1.f, 1.f, 1.f, 0.f, "0%"}),
    RowName());

} // namespace
} // namespace dr::test

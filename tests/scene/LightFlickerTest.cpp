// A flickering lamp: its light and glowing shade follow a seeded pattern of dips and dropouts in
// scaled time, come back when the flicker is switched off, and leave the run's random draws alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/scene/Light.h"
#include "engine/scene/LightFlicker.h"
#include "engine/scene/MeshRenderer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct FlickerCase {
    const char* name;
    float depth, dropout;
    float minLevel, maxLevel; // over ten seconds
};
void PrintTo(const FlickerCase& c, std::ostream* os) { *os << c.name; }

class LightFlickerTest : public EngineFixture, public ::testing::WithParamInterface<FlickerCase> {};

TEST_P(LightFlickerTest, TheLampFollowsItsPatternAndComesBack) {
    const FlickerCase& c = GetParam();
    Light* light = nullptr;
    LightFlicker* flicker = nullptr;
    MeshRenderer* shade = nullptr;
    Open([&](Scene& s) {
        Object* lamp = s.CreateObject("Lamp");
        light = lamp->AddComponent<Light>();
        light->type = Light::Type::Point;
        light->intensity = 2.f;
        shade = s.CreateObject("Shade", lamp)->AddComponent<MeshRenderer>();
        shade->color = Color(1.f, 0.8f, 0.6f, 1.f);
        flicker = lamp->AddComponent<LightFlicker>();
        flicker->depth = c.depth;
        flicker->dropout = c.dropout;
        flicker->seed = 3;
    });
    Random untouched = engine.GetRandom(); // a copy: the draws the run would get next
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        const float level = light->intensity / 2.f;
        lo = std::min(lo, level);
        hi = std::max(hi, level);
        EXPECT_NEAR(shade->color.x, 0.25f + 0.75f * level, 1e-4f) << "the shade dims with the light";
        EXPECT_FLOAT_EQ(light->intensity, 2.f * flicker->Level(engine.GetTime().time));
    }
    EXPECT_GE(lo, c.minLevel);
    EXPECT_LE(lo, c.maxLevel);
    EXPECT_LE(hi, 1.f);
    EXPECT_EQ(engine.GetRandom().Value(), untouched.Value()) << "the run's random source is untouched";

    flicker->SetEnabled(false);
    EXPECT_FLOAT_EQ(light->intensity, 2.f);
    EXPECT_FLOAT_EQ(shade->color.x, 1.f);
}

INSTANTIATE_TEST_SUITE_P(Table, LightFlickerTest,
                         ::testing::Values(FlickerCase{"SteadyHum", 0.f, 0.f, 0.9f, 1.f},
                                           FlickerCase{"Dips", 0.8f, 0.f, 0.05f, 0.85f},
                                           FlickerCase{"Dropouts", 0.f, 0.5f, 0.f, 0.f},
                                           FlickerCase{"AlwaysOut", 0.f, 1.f, 0.f, 0.f}),
                         RowName());

// Two lamps with other seeds do not flicker in step.
TEST(LightFlickerPattern, SeedsGiveDifferentPatterns) {
    LightFlicker a, b;
    a.seed = 1;
    b.seed = 2;
    int differ = 0;
    for (int i = 0; i < 200; ++i) differ += std::abs(a.Level(i * 0.05) - b.Level(i * 0.05)) > 0.05f;
    EXPECT_GT(differ, 20);
}

} // namespace
} // namespace dr::test

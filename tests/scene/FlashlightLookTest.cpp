// The flashlight's look is data on its Light: the defaults are the look the renderer had built in,
// each field changes the picture the way its name says, and a scene with a value out of range is
// refused at load with the field named.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Object.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/Light.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GlFixture.h"

namespace dr::test {
namespace {

// A wall 4 units ahead of a camera whose flashlight sits one unit to its right, and a post 2
// units ahead: the post's shadow falls on the wall left of the middle. `look` adds fields to the
// flashlight's Light.
std::string Room(const std::string& look) {
    return R"({ "objects": [
      { "name": "Wall", "position": [0, 1.5, 4], "scale": [12, 6, 0.2],
        "components": [ { "class": "MeshRenderer", "fields": { "mesh": "cube", "color": [0.9, 0.9, 0.9, 1] } } ] },
      { "name": "Post", "position": [0, 1.5, 2], "scale": [0.3, 6, 0.3],
        "components": [ { "class": "MeshRenderer", "fields": { "mesh": "cube" } } ] },
      { "name": "Player", "tag": "MainCamera", "position": [0, 1.5, 0],
        "components": [ { "class": "Camera", "fields": { "fieldOfView": 60, "farClipPlane": 50 } } ],
        "children": [
          { "name": "Flashlight", "components": [ { "class": "Light",
              "fields": { "type": 0, "spotAngle": 80, "range": 12, "intensity": 0.5, "offset": [1, 0, 0])" +
           look + R"( } } ] }
        ] }
    ] })";
}

TEST(FlashlightLook, TheDefaultsAreTheLookTheRendererHadBuiltIn) {
    const Light light;
    const SpotLight builtIn; // the renderer's own defaults, which the flashlight had before
    EXPECT_FLOAT_EQ(light.beamCore, 2.f / 3.f) << "the beam fades over the cone's outer third";
    EXPECT_EQ(light.spill, builtIn.spill);
    EXPECT_EQ(light.spillWidth, builtIn.spillWidth);
    EXPECT_EQ(light.spillToViewEdge, builtIn.spillToViewEdge);
    EXPECT_EQ(light.falloff, builtIn.falloff);
    EXPECT_EQ(light.castShadows, builtIn.castShadows);
    EXPECT_EQ(light.shadowNormalBias, builtIn.shadowNormalBias);
    EXPECT_EQ(light.shadowSlopeBias, builtIn.shadowSlopeBias);
    EXPECT_EQ(light.shadowDepthBias, builtIn.shadowDepthBias);
    EXPECT_EQ(light.color, builtIn.color);
    // Those built-in numbers, as they were.
    EXPECT_EQ(builtIn.spill, 0.05f);
    EXPECT_EQ(builtIn.spillWidth, 1.8f);
    EXPECT_EQ(builtIn.spillToViewEdge, 0.9f);
    EXPECT_EQ(builtIn.falloff, 8.f);
    EXPECT_EQ(builtIn.shadowNormalBias, 0.02f);
    EXPECT_EQ(builtIn.shadowSlopeBias, 2.f);
    EXPECT_EQ(builtIn.shadowDepthBias, 4.f);
    EXPECT_TRUE(Light::CheckContent(light).empty());
}

// Where the picture is read (pixels from the bottom left of the 320x240 shot, the wall's middle row).
enum class Spot {
    Centre,     // the beam's axis on the wall
    HalfwayOut, // between the beam's core and its edge
    Outside,    // past the cone's edge, in the spill
    Shadow,     // the post's shadow on the wall
};
struct LookCase {
    const char* name;
    const char* look; // fields given to the flashlight
    Spot spot;
    bool brighter;    // than with the defaults
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

float Read(const Bitmap& img, Spot spot) {
    // The light is at x = 1: its axis meets the wall at x = 1, 14 degrees right of the camera's.
    const int y = kShotHeight / 2 + 20;
    switch (spot) {
    case Spot::Centre: return MeanLuma(img, 210, y - 4, 222, y + 4);
    case Spot::HalfwayOut: return MeanLuma(img, 70, y - 4, 80, y + 4); // about 33 degrees off the beam
    case Spot::Outside: return MeanLuma(img, 2, y - 4, 10, y + 4);
    case Spot::Shadow: return MeanLuma(img, 100, y - 4, 114, y + 4);
    }
    return 0.f;
}

class FlashlightLookTest : public ViewFixture, public ::testing::WithParamInterface<LookCase> {};

TEST_P(FlashlightLookTest, AFieldChangesThePictureAsItSays) {
    const LookCase& c = GetParam();
    OpenJson(Room(""));
    const float before = Read(Shot(), c.spot);
    OpenJson(Room(std::string(", ") + c.look));
    const float after = Read(Shot(), c.spot);
    if (c.brighter) EXPECT_GT(after, before * 1.2f + 2.f) << "before " << before << ", after " << after;
    else EXPECT_LT(after, before * 0.8f - 1.f) << "before " << before << ", after " << after;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlashlightLookTest,
    ::testing::Values(LookCase{"ANarrowCoreDimsTheBeamTowardsItsEdge", R"("beamCore": 0.1)", Spot::HalfwayOut, false},
                      LookCase{"AFullCoreLightsItToTheEdge", R"("beamCore": 1)", Spot::HalfwayOut, true},
                      LookCase{"NoFalloffLightsTheFarWallMore", R"("falloff": 0)", Spot::Centre, true},
                      LookCase{"AStrongFalloffDimsIt", R"("falloff": 60)", Spot::Centre, false},
                      LookCase{"MoreSpillLightsAroundTheBeam", R"("spill": 0.4)", Spot::Outside, true},
                      LookCase{"NoSpillLeavesItDark", R"("spill": 0)", Spot::Outside, false},
                      LookCase{"WithoutShadowsThePostsShadowIsLit", R"("castShadows": false)", Spot::Shadow, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashlightLookTest, TheTintColoursTheBeam) {
    OpenJson(Room(R"(, "color": [1, 0.3, 0.2, 1])"));
    const glm::u8vec4 px = Shot().AtBottomLeft(216, kShotHeight / 2 + 20);
    EXPECT_GT(int(px.x), int(px.y) + 30) << "red over green";
    EXPECT_GT(int(px.x), int(px.z) + 30) << "red over blue";
}

struct BadCase {
    const char* field;
    const char* value;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.field << "=" << c.value; }

// Opens a scene file's text, "" when it loads, else why it was refused.
class LookLoad : public EngineFixture {
protected:
    std::string Refusal(const std::string& json) {
        std::string why;
        engine.Scenes().RegisterBuilder("Look", [&why, json](Scene& s, std::string& error) {
            const bool ok = LoadSceneText(s, json, "Look.json", error);
            if (!ok) why = error;
            return ok;
        });
        engine.Scenes().OpenNow("Look");
        return why;
    }
};

class FlashlightLookRefused : public LookLoad, public ::testing::WithParamInterface<BadCase> {};

TEST_P(FlashlightLookRefused, AValueOutOfRangeRefusesTheSceneNamingTheField) {
    const BadCase& c = GetParam();
    const std::string why = Refusal(Room(std::string(", \"") + c.field + "\": " + c.value));
    EXPECT_NE(why.find("Light on 'Player/Flashlight'"), std::string::npos) << why;
    EXPECT_NE(why.find(std::string(c.field) + " is "), std::string::npos) << why;
    EXPECT_EQ(engine.ActiveScene(), nullptr) << "nothing half-loaded is left open";
}

INSTANTIATE_TEST_SUITE_P(Table, FlashlightLookRefused,
                         ::testing::Values(BadCase{"beamCore", "1.5"}, BadCase{"beamCore", "-0.1"},
                                           BadCase{"spill", "2"}, BadCase{"spillWidth", "0.5"},
                                           BadCase{"spillToViewEdge", "1.2"}, BadCase{"falloff", "-1"},
                                           BadCase{"falloff", "1000"}, BadCase{"shadowNormalBias", "-0.01"},
                                           BadCase{"shadowSlopeBias", "100"}, BadCase{"shadowDepthBias", "-4"}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.field) + "_" + info.param.value;
                             for (char& ch : n)
                                 if (ch == '.' || ch == '-') ch = '_';
                             return n;
                         });

using FlashlightLookLimits = LookLoad;

TEST_F(FlashlightLookLimits, TheLimitsThemselvesAreAccepted) {
    EXPECT_EQ(Refusal(Room(R"(, "beamCore": 0, "spill": 1, "spillWidth": 10, "spillToViewEdge": 0,
                              "falloff": 100, "shadowNormalBias": 1, "shadowSlopeBias": 0, "shadowDepthBias": 64)")),
              "");
    EXPECT_NE(engine.ActiveScene(), nullptr);
}

} // namespace
} // namespace dr::test

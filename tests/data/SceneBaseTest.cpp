// A scene built on a base scene: the base's objects first, then the overrides on them, then the
// file's own objects; and the refusals of a bad base or override, each with one message naming
// the file, the place and the problem, with nothing loaded.
#include <gtest/gtest.h>

#include "engine/data/FieldCodec.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

struct Dial : Component {
    int count = 0;
    std::string label;
    Object* target = nullptr;
};

DR_REGISTER(Dial, c) {
    c.Field("count", &Dial::count);
    c.Field("label", &Dial::label);
    c.Field("target", &Dial::target);
}

namespace {

class SceneBaseTest : public EngineFixture {
protected:
    TempAssets assets{"darkroom-bases"};
    void Write(const std::string& rel, const std::string& text) { assets.Write(rel, text); }
    // Opens scenes/<file>.json; false with the loader's message logged.
    bool OpenFile(const std::string& file) {
        engine.Scenes().RegisterBuilder(file, [file](Scene& s, std::string& error) {
            return LoadSceneFile(s, "scenes/" + file + ".json", error);
        });
        return engine.Scenes().OpenNow(file);
    }
};

TEST_F(SceneBaseTest, OverridesChangeTheBaseAndOwnObjectsFollowIt) {
    Write("templates/Lamp.json", R"({"object": {"name": "Lamp",
        "components": [ {"class": "Dial", "fields": {"count": 1, "target": "Bulb"}} ],
        "children": [ {"name": "Bulb", "components": [ {"class": "Dial", "fields": {"label": "bulb"}} ]} ]}})");
    Write("scenes/A.json", R"({"objects": [
        {"name": "Room", "components": [ {"class": "Dial", "fields": {"count": 1, "label": "a", "target": "Room"}} ],
         "children": [ {"name": "Lamp", "template": "templates/Lamp.json"} ]} ]})");
    // B overrides A, and C overrides B: the later file wins, untouched fields keep their values.
    Write("scenes/B.json", R"({"base": "scenes/A.json", "overrides": {
        "Room": {"Dial": {"count": 2, "label": "b"}},
        "Room/Lamp/Bulb": {"Dial": {"count": 5}} }})");
    Write("scenes/C.json", R"({"base": "scenes/B.json",
        "overrides": { "Room": {"Dial": {"label": "c", "target": "Extra"}} },
        "objects": [ {"name": "Extra"} ]})");

    ASSERT_TRUE(OpenFile("C")) << testing::PrintToString(Log::History());
    ASSERT_EQ(scene().Roots().size(), 2u);
    EXPECT_EQ(scene().Roots()[0]->Name(), "Room");
    EXPECT_EQ(scene().Roots()[1]->Name(), "Extra");
    auto* room = scene().FindPath("Room")->GetComponent<Dial>();
    EXPECT_EQ(room->count, 2);
    EXPECT_EQ(room->label, "c");
    EXPECT_EQ(room->target, scene().FindPath("Extra")) << "an override's reference may name the file's own objects";
    auto* lamp = scene().FindPath("Room/Lamp")->GetComponent<Dial>();
    EXPECT_EQ(lamp->count, 1);
    EXPECT_EQ(lamp->target, scene().FindPath("Room/Lamp/Bulb")) << "the template's own reference is kept";
    auto* bulb = scene().FindPath("Room/Lamp/Bulb")->GetComponent<Dial>();
    EXPECT_EQ(bulb->count, 5) << "an object made by a template in the base has its path in the scene";
    EXPECT_EQ(bulb->label, "bulb");

    ASSERT_TRUE(OpenFile("A"));
    EXPECT_EQ(scene().FindPath("Room")->GetComponent<Dial>()->count, 1) << "the base itself is unchanged";
    EXPECT_EQ(scene().FindPath("Room")->GetComponent<Dial>()->target, scene().FindPath("Room"));
}

struct BadBaseCase {
    const char* name;
    const char* json; // scenes/Bad.json
    const char* expected;
};

void PrintTo(const BadBaseCase& c, std::ostream* os) { *os << c.name; }

class BaseRefusals : public SceneBaseTest, public ::testing::WithParamInterface<BadBaseCase> {};

TEST_P(BaseRefusals, OneMessageNamesFilePlaceAndProblemAndNothingLoads) {
    const BadBaseCase& c = GetParam();
    Write("scenes/Base.json", R"({"objects": [
        {"name": "A", "components": [ {"class": "Dial"} ], "children": [ {"name": "C"} ]},
        {"name": "B"},
        {"name": "D", "components": [ {"class": "Dial"}, {"class": "Dial"} ]} ]})");
    Write("scenes/Loop1.json", R"({"base": "scenes/Loop2.json"})");
    Write("scenes/Loop2.json", R"({"base": "scenes/Loop1.json"})");
    Write("scenes/Broken.json", R"({"objects": [ {"name": "x", "components": [ {"class": "Nope"} ]} ]})");
    Write("scenes/Bad.json", c.json);
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    Log::ClearHistory();
    EXPECT_FALSE(OpenFile("Bad"));
    auto history = Log::History();
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    EXPECT_NE(history[0].find(std::string("scenes/Bad.json at ") + c.expected), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "the previous scene stays";
    EXPECT_NE(engine.ActiveScene()->FindPath("kept"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BaseRefusals,
    ::testing::Values(
        BadBaseCase{"UnknownBase", R"({"base": "scenes/Nope.json"})", "/base: Assets: cannot read 'scenes/Nope.json'"},
        BadBaseCase{"BaseOutsideAssets", R"({"base": "../Base.json"})",
                    "/base: Assets: '../Base.json' is not a path inside the assets folder"},
        BadBaseCase{"BaseNotAText", R"({"base": 3})", "/base: expected a text, got an integer"},
        BadBaseCase{"OwnBase", R"({"base": "scenes/Bad.json"})",
                    "/base: the bases make a cycle: scenes/Bad.json -> scenes/Bad.json"},
        BadBaseCase{"CycleOfBases", R"({"base": "scenes/Loop1.json"})",
                    "/base: the base scene is bad: scenes/Loop1.json at /base: the base scene is bad: scenes/Loop2.json "
                    "at /base: the bases make a cycle: scenes/Loop1.json -> scenes/Loop2.json -> scenes/Loop1.json"},
        BadBaseCase{"BadBase", R"({"base": "scenes/Broken.json"})",
                    "/base: the base scene is bad: scenes/Broken.json at /objects/0/components/0/class: unknown "
                    "component class 'Nope'"},
        BadBaseCase{"OverrideNamesNoObject", R"({"base": "scenes/Base.json", "overrides": {"A/Nope": {"Dial": {}}}})",
                    "/overrides/A~1Nope: the base scene has no object at the path 'A/Nope'"},
        BadBaseCase{"OverrideOfAnObjectOfThisFile",
                    R"({"base": "scenes/Base.json", "overrides": {"New": {"Dial": {"count": 1}}},
                        "objects": [ {"name": "New", "components": [ {"class": "Dial"} ]} ]})",
                    "/overrides/New: the base scene has no object at the path 'New'"},
        BadBaseCase{"OverrideUnknownClass", R"({"base": "scenes/Base.json", "overrides": {"A": {"Nope": {}}}})",
                    "/overrides/A/Nope: unknown component class 'Nope'"},
        BadBaseCase{"OverrideClassNotOnTheObject", R"({"base": "scenes/Base.json", "overrides": {"A/C": {"Dial": {}}}})",
                    "/overrides/A~1C/Dial: the object 'A/C' has no Dial"},
        BadBaseCase{"OverrideOfTwoComponents",
                    R"({"base": "scenes/Base.json", "overrides": {"D": {"Dial": {"count": 1}}}})",
                    "/overrides/D/Dial: the object 'D' has 2 Dial components; an override cannot tell which one"},
        BadBaseCase{"OverrideUnknownField", R"({"base": "scenes/Base.json", "overrides": {"A": {"Dial": {"cuont": 1}}}})",
                    "/overrides/A/Dial/cuont: Dial has no field 'cuont'"},
        BadBaseCase{"OverrideWrongKind", R"({"base": "scenes/Base.json", "overrides": {"A": {"Dial": {"count": "7"}}}})",
                    "/overrides/A/Dial/count: expected an integer, got a text"},
        BadBaseCase{"OverrideDanglingReference",
                    R"({"base": "scenes/Base.json", "overrides": {"A": {"Dial": {"target": "Nowhere"}}}})",
                    "/overrides/A/Dial/target: no object at the path 'Nowhere'"},
        BadBaseCase{"OverrideNotAnObject", R"({"base": "scenes/Base.json", "overrides": {"A": {"Dial": 1}}})",
                    "/overrides/A/Dial: expected an object of field values, got an integer"},
        BadBaseCase{"OverridesNotAnObject", R"({"base": "scenes/Base.json", "overrides": []})",
                    "/overrides: expected an object of object paths, got an array"},
        BadBaseCase{"OverridesWithoutBase", R"({"overrides": {"A": {}}})",
                    "/overrides: overrides change a base scene, and this file names no \"base\""}),
    RowName());

} // namespace
} // namespace dr::test

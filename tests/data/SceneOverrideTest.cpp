// Overrides: a scene on a base sets the base's objects' own active flag and transform besides
// their components' fields, and a template instance sets values of its own objects (the
// template's root and children) by their path inside it. A bad override refuses the file with
// one message naming the file, the place and the field.
#include <gtest/gtest.h>

#include <functional>

#include "engine/data/FieldCodec.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

// Runs two tables of scenes through the scene loader, one of overrides that must load and one of
// overrides that must be refused. The shared fixture writes a template and a base scene to
// temporary assets, and each row supplies the JSON of a third scene that Open saves, registers and
// opens. A good row then inspects the built objects through its own function. A bad row first
// opens another scene, so it can check the logged message and also that the earlier scene is still
// the active one. Knob is the component the JSON configures, with a number, a text and an object
// reference to cover different kinds of value.
struct Knob : Component {
    int count = 0;
    std::string label;
    // Written in JSON as a path text such as "Leaf", and compared in the checks with the object
    // that FindPath returns, so the identity of the object is tested and not just its name.
    Object* target = nullptr;
};

// The quoted names are the keys used in the JSON rows and quoted back in the expected messages, so
// renaming one here means changing the tables too.
DR_REGISTER(Knob, c) {
    c.Field("count", &Knob::count);
    c.Field("label", &Knob::label);
    c.Field("target", &Knob::target);
}

namespace {

// A door-like template: a root with a component, a child with another, a grandchild.
constexpr const char* kGateTemplate = R"({"object": {"name": "Gate",
    "components": [ {"class": "Knob", "fields": {"count": 1, "label": "gate", "target": "Leaf"}} ],
    "children": [ {"name": "Leaf", "position": [0.5, 1, 0],
                   "components": [ {"class": "Knob", "fields": {"label": "leaf"}} ],
                   "children": [ {"name": "Panel", "scale": [1, 2, 0.1]} ]},
                  {"name": "Triggers", "children": [ {"name": "A"}, {"name": "B"} ]} ]}})";

// Room contains an instance of the gate template, so rows can reach through a base scene into a
// template with paths such as "Room/Gate/Triggers/B". Room's position of (1, 0, 1) differs from
// what the moving row sets, so an ignored override would show.
constexpr const char* kBase = R"({"objects": [
    {"name": "Room", "position": [1, 0, 1], "components": [ {"class": "Knob"} ],
     "children": [ {"name": "Lamp"}, {"name": "Gate", "template": "templates/Gate.json"} ]},
    {"name": "Two", "components": [ {"class": "Knob"}, {"class": "Knob"} ]} ]})";

class SceneOverrideTest : public EngineFixture {
protected:
    TempAssets assets{"darkroom-overrides"};
    // GoogleTest calls this before each test body, so both files are in place before Open loads a
    // scene that names them. The base itself names the gate template, so it needs both.
    void SetUp() override {
        assets.Write("templates/Gate.json", kGateTemplate);
        assets.Write("scenes/Base.json", kBase);
    }
    // Returns whether the scene opened. The fixed file name matters: the refusal test expects
    // messages to begin with "scenes/Test.json at ".
    bool Open(const std::string& json) {
        assets.Write("scenes/Test.json", json);
        // The builder captures nothing and reads the file when the scene is built, so the JSON has
        // to be written first. It hands the loader's result and error text straight back to the
        // scene system.
        engine.Scenes().RegisterBuilder("Test", [](Scene& s, std::string& error) {
            return LoadSceneFile(s, "scenes/Test.json", error);
        });
        return engine.Scenes().OpenNow("Test");
    }
    Knob* KnobAt(const std::string& path) {
        Object* o = scene().FindPath(path);
        return o ? o->GetComponent<Knob>() : nullptr;
    }
};

// What a good override does: one scene each, and what must then hold.
struct GoodCase {
    const char* name;
    const char* json;
    std::function<void(Scene&)> check;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the raw
// bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// The fixture does not derive from TestWithParam, so WithParamInterface is mixed in to provide
// GetParam.
class GoodOverrides : public SceneOverrideTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GoodOverrides, SetWhatTheyNameAndKeepTheRest) {
    // A fatal check, because the row's function dereferences objects that exist only if the scene
    // loaded. The log history is printed to show why a load failed.
    ASSERT_TRUE(Open(GetParam().json)) << testing::PrintToString(Log::History());
    GetParam().check(scene());
}

// The path must name an existing object, as the result of FindPath is used without a null test.
Vec3 LocalPos(Scene& s, const char* path) { return s.FindPath(path)->LocalPosition(); }

// Rows pair an overridden value with neighbours that must not change. In the last row the template
// gives count 1, the base leaves it alone and the scene's override makes it 9.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodOverrides,
    ::testing::Values(
        GoodCase{"BaseObjectSwitchedOff", R"({"base": "scenes/Base.json", "overrides": {"Room/Lamp": {"active": false}}})",
                 [](Scene& s) {
                     EXPECT_FALSE(s.FindPath("Room/Lamp")->ActiveSelf());
                     EXPECT_TRUE(s.FindPath("Room")->ActiveSelf());
                 }},
        GoodCase{"BaseObjectMovedTurnedAndScaled",
                 R"({"base": "scenes/Base.json", "overrides": {"Room": {"position": [4, 0, -2], "rotation": [0, 90, 0],
                     "scale": [2, 2, 2], "Knob": {"count": 3}}}})",
                 [](Scene& s) {
                     Object* room = s.FindPath("Room");
                     EXPECT_FLOAT_EQ(room->LocalPosition().x, 4.f);
                     EXPECT_FLOAT_EQ(room->LocalPosition().z, -2.f);
                     EXPECT_FLOAT_EQ(room->LocalScale().y, 2.f);
                     // Turning a known direction tests the effect of the rotation without
                     // depending on how it is stored. The comparison allows a small tolerance
                     // because a quarter turn is not exact in floating point.
                     const Vec3 fwd = room->LocalRotation() * Vec3(0.f, 0.f, 1.f);
                     EXPECT_NEAR(fwd.x, 1.f, 1e-5f) << "yaw 90 turns +Z to +X";
                     EXPECT_EQ(room->GetComponent<Knob>()->count, 3);
                     // Leaf at (0.5, 1, 0) in the gate, scaled by 2 and turned: +X becomes -Z.
                     const Vec3 leaf = s.FindPath("Room/Gate/Leaf")->Position();
                     // Worked through: (0.5, 1, 0) scaled by 2 is (1, 2, 0), the turn makes it (0,
                     // 2, -1), and adding Room's position (4, 0, -2) gives (4, 2, -3). The gate
                     // adds no offset, since the base gives it no position.
                     EXPECT_NEAR(leaf.x, 4.f, 1e-4f) << "children follow the moved parent";
                     EXPECT_NEAR(leaf.y, 2.f, 1e-4f);
                     EXPECT_NEAR(leaf.z, -3.f, 1e-4f);
                 }},
        GoodCase{"BaseTemplateChildSwitchedOff",
                 R"({"base": "scenes/Base.json", "overrides": {"Room/Gate/Triggers/B": {"active": false}}})",
                 [](Scene& s) {
                     EXPECT_FALSE(s.FindPath("Room/Gate/Triggers/B")->ActiveSelf());
                     EXPECT_TRUE(s.FindPath("Room/Gate/Triggers/A")->ActiveSelf());
                 }},
        GoodCase{"InstanceRootField",
                 R"({"objects": [ {"name": "Front", "template": "templates/Gate.json",
                     "overrides": {"": {"Knob": {"count": 7}}}} ]})",
                 [](Scene& s) {
                     Knob* k = s.FindPath("Front")->GetComponent<Knob>();
                     EXPECT_EQ(k->count, 7);
                     EXPECT_EQ(k->label, "gate") << "fields the override leaves keep the template's values";
                     // The template says just "Leaf", which has to resolve to the leaf inside this
                     // instance, Front/Leaf.
                     EXPECT_EQ(k->target, s.FindPath("Front/Leaf")) << "the template's own reference is kept";
                 }},
        GoodCase{"InstanceChildFieldsActiveAndTransform",
                 R"({"objects": [ {"name": "Front", "template": "templates/Gate.json", "position": [10, 0, 0],
                     "overrides": {"Leaf": {"Knob": {"label": "red"}, "position": [0.7, 1, 0]},
                                   "Leaf/Panel": {"scale": [1.4, 2, 0.1]}, "Triggers/A": {"active": false}}},
                    {"name": "Back", "template": "templates/Gate.json"} ]})",
                 [](Scene& s) {
                     EXPECT_EQ(s.FindPath("Front/Leaf")->GetComponent<Knob>()->label, "red");
                     EXPECT_FLOAT_EQ(LocalPos(s, "Front/Leaf").x, 0.7f);
                     EXPECT_FLOAT_EQ(s.FindPath("Front/Leaf/Panel")->LocalScale().x, 1.4f);
                     EXPECT_FALSE(s.FindPath("Front/Triggers/A")->ActiveSelf());
                     EXPECT_FLOAT_EQ(s.FindPath("Front")->LocalPosition().x, 10.f) << "the instance's own keys still apply";
                     // The other instance of the same template is untouched.
                     EXPECT_EQ(s.FindPath("Back/Leaf")->GetComponent<Knob>()->label, "leaf");
                     // If Front's override were written into template data shared by both
                     // instances, this would read 0.7 instead of 0.5.
                     EXPECT_FLOAT_EQ(LocalPos(s, "Back/Leaf").x, 0.5f);
                     EXPECT_TRUE(s.FindPath("Back/Triggers/A")->ActiveSelf());
                 }},
        GoodCase{"InstanceReferenceFromItsRootThenTheScene",
                 R"({"objects": [ {"name": "Elsewhere"},
                    {"name": "Front", "template": "templates/Gate.json",
                     "overrides": {"": {"Knob": {"target": "Triggers/B"}}, "Leaf": {"Knob": {"target": "Elsewhere"}}}} ]})",
                 [](Scene& s) {
                     // No object named Triggers stands at the top of the scene, so this path can
                     // be found only from the instance's root.
                     EXPECT_EQ(s.FindPath("Front")->GetComponent<Knob>()->target, s.FindPath("Front/Triggers/B"));
                     // The gate has no object called Elsewhere, so the lookup has to go on to the
                     // scene. The reference is set on Leaf, one level below the instance's root.
                     EXPECT_EQ(s.FindPath("Front/Leaf")->GetComponent<Knob>()->target, s.FindPath("Elsewhere"));
                 }},
        GoodCase{"InstanceInsideABaseThenOverriddenByTheScene",
                 R"({"base": "scenes/Base.json", "overrides": {"Room/Gate": {"Knob": {"count": 9}}}})",
                 [](Scene& s) { EXPECT_EQ(s.FindPath("Room/Gate")->GetComponent<Knob>()->count, 9); }}),
    RowName());

// Bad overrides: the message names the file, the place (the field) and the problem.
struct BadCase {
    const char* name;
    const char* json;
    // Matched as a substring, so a row may give just the start of the message, as those ending in
    // ": " do.
    const char* expected; // after "scenes/Test.json at "
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadOverrides : public SceneOverrideTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadOverrides, RefuseTheFileWithOneMessage) {
    const BadCase& c = GetParam();
    // Gives the engine a working scene to fall back on, so the last check can tell whether a
    // refused file disturbed it.
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    // Must come after Keep has opened and before the bad file is tried, so that the count below
    // covers only what the refusal logs.
    Log::ClearHistory();
    EXPECT_FALSE(Open(c.json));
    auto history = Log::History();
    // Fatal, because the next line reads history[0]. It also catches a loader that reports the
    // same problem twice.
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    EXPECT_NE(history[0].find(std::string("scenes/Test.json at ") + c.expected), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep");
}

// Joins adjacent string literals, so the argument must itself be a literal. The instance is the
// first object of the scene, which is why the places in these rows begin with
// "/objects/0/overrides".
#define INSTANCE(overrides) R"({"objects": [ {"name": "Front", "template": "templates/Gate.json", "overrides": )" overrides "} ]}"

// Places are written as JSON Pointers: a slash inside a key becomes ~1, so "Room//Lamp" appears as
// Room~1~1Lamp, and the empty key of the instance's root leaves two slashes together, as in
// "/overrides//Knob". In the rows that set a value twice, the complaint falls on the key that
// sorts later: '/' comes before 'L', so "Room/Lamp" is blamed, and "" comes before ".", so "." is.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOverrides,
    ::testing::Values(
        BadCase{"BaseActiveNotABoolean", R"({"base": "scenes/Base.json", "overrides": {"Room": {"active": "no"}}})",
                "/overrides/Room/active: expected true or false, got a text"},
        BadCase{"BasePositionOfTwoNumbers", R"({"base": "scenes/Base.json", "overrides": {"Room": {"position": [1, 2]}}})",
                "/overrides/Room/position: "},
        BadCase{"BaseActiveTwiceThroughTwoSpellings",
                R"({"base": "scenes/Base.json", "overrides": {"Room/Lamp": {"active": false}, "Room//Lamp": {"active": true}}})",
                // (the keys are read in sorted order: "Room//Lamp" first)
                "/overrides/Room~1Lamp/active: 'active' of 'Room/Lamp' is set twice in this file: at /overrides/Room~1~1Lamp/active"},
        BadCase{"BaseLowerCaseUnknownKey", R"({"base": "scenes/Base.json", "overrides": {"Room": {"enabled": false}}})",
                "/overrides/Room/enabled: unknown component class 'enabled' (an override sets active, position, rotation, scale"},
        BadCase{"InstanceOverridesWithoutTemplate", R"({"objects": [ {"name": "Lone", "overrides": {"": {"active": false}}} ]})",
                "/objects/0/overrides: overrides change the objects of a template, and this object names no \"template\""},
        BadCase{"InstancePathNamesNothing", INSTANCE(R"({"Hinge": {"active": false}})"),
                "/objects/0/overrides/Hinge: the template has no object at the path 'Hinge'"},
        BadCase{"InstanceClassNotOnTheObject", INSTANCE(R"({"Triggers": {"Knob": {"count": 1}}})"),
                "/objects/0/overrides/Triggers/Knob: the object 'Front/Triggers' has no Knob"},
        BadCase{"InstanceUnknownField", INSTANCE(R"({"": {"Knob": {"cuont": 1}}})"),
                "/objects/0/overrides//Knob/cuont: Knob has no field 'cuont'"},
        BadCase{"InstanceFieldOfTheWrongKind", INSTANCE(R"({"Leaf": {"Knob": {"label": 3}}})"),
                "/objects/0/overrides/Leaf/Knob/label: expected a text, got an integer"},
        BadCase{"InstanceDanglingReference", INSTANCE(R"({"": {"Knob": {"target": "Nowhere"}}})"),
                "/objects/0/overrides//Knob/target: no object at the path 'Nowhere'"},
        BadCase{"InstanceRootTwiceAsEmptyAndDot", INSTANCE(R"({"": {"Knob": {"count": 1}}, ".": {"Knob": {"count": 2}}})"),
                "/objects/0/overrides/./Knob/count: Knob.count of 'Front' is set twice in this file"},
        BadCase{"InstanceOverridesNotAnObject", INSTANCE("[]"),
                "/objects/0/overrides: expected an object of paths inside the template, got an array"},
        BadCase{"InstanceEntryNotAnObject", INSTANCE(R"({"Leaf": true})"),
                "/objects/0/overrides/Leaf: expected an object of component classes"},
        BadCase{"InstanceInsideChildrenNamesThePlace",
                R"({"objects": [ {"name": "Hall", "children": [ {"name": "Front", "template": "templates/Gate.json",
                    "overrides": {"Leaf/Panel": {"scale": "big"}}} ]} ]})",
                "/objects/0/children/0/overrides/Leaf~1Panel/scale: "}),
    RowName());

#undef INSTANCE

} // namespace
} // namespace dr::test

// Scene and template files: fields by name, references by path, event lists, and refusals that
// name the file, the place and the problem without loading anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "engine/data/Assets.h"
#include "engine/data/FieldCodec.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

// Loads scene and template JSON through the engine and compares what was built, or the refusal
// that was reported, with what the text asked for. Sample is the component most of the JSON names:
// its fields take the values and references, and its counters show which event calls ran. Scene
// text goes in through OpenJson or through a registered builder that hands it to LoadSceneText,
// while templates are written to a temporary assets folder, read by Template::Load and built by
// Instantiate. Tests that count log messages clear the log right before the call they examine, so
// the count belongs to that call.
struct Sample : Component {
    struct Mode {
        int id = 0;
        float speed = 0.f;
        // Gives the record's members the names used as JSON keys, which is how a list of Mode is
        // read and how a key such as "idd" is refused as unknown.
        static void Fields(RecordFields<Mode>& f) {
            f.Add("id", &Mode::id);
            f.Add("speed", &Mode::speed);
        }
    };
    int count = 0;
    float speed = 0.f;
    bool flag = false;
    std::string text;
    Vec3 offset{0.f};
    std::vector<int> ids;
    std::vector<Mode> modes;
    Object* target = nullptr;
    Ref<Object> weak;
    // The JSON gives the path of an object, as for target, but the field receives the Sample on
    // that object; an object without one is refused.
    Sample* partner = nullptr;
    EventList onUse;
    // Raised by both Poke and Fire, so it counts event calls that arrived by either operation.
    int calls = 0;
    int lastArg = 0;
    void Poke() { ++calls; }
    void Set(int v) { lastArg = v; }
    // Counts before invoking, so a call whose own list is then stopped by the depth bound is still
    // included. Because Fire is also a registered operation, a scene can wire it back to itself
    // and form a cycle.
    void Fire() {
        ++calls;
        onUse.Invoke();
    }
};

// The strings are the keys scene files use and the names the refusal messages quote, so renaming
// one here breaks the JSON and the expected texts below.
DR_REGISTER(Sample, c) {
    c.Field("count", &Sample::count);
    c.Field("speed", &Sample::speed);
    c.Field("flag", &Sample::flag);
    c.Field("text", &Sample::text);
    c.Field("offset", &Sample::offset);
    c.Field("ids", &Sample::ids);
    c.Field("modes", &Sample::modes);
    c.Field("target", &Sample::target);
    c.Field("weak", &Sample::weak);
    c.Field("partner", &Sample::partner);
    c.Field("onUse", &Sample::onUse);
    c.Operation("Poke", &Sample::Poke);
    // Set takes an int, so a call to it has to carry an "arg"; the MissingArgument row leaves it
    // out.
    c.Operation("Set", &Sample::Set);
    c.Operation("Fire", &Sample::Fire);
}

namespace {

// A refers to B and B/C, which come later in the text, so its references can be resolved only once
// the later objects are known. C is disabled itself and inactive through B, which lets the test
// call events on a component that is off in both ways.
const char* kGood = R"({
  "objects": [
    { "name": "A", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ { "class": "Sample", "fields": {
        "count": 7, "speed": 2.5, "flag": true, "text": "hi", "offset": [1, 0, -1], "ids": [3, 4],
        "modes": [ { "id": 1, "speed": 0.5 } ],
        "target": "B/C", "weak": "B", "partner": "B/C",
        "onUse": [ { "target": "B/C", "component": "Sample", "operation": "Poke" },
                   { "target": "B/C", "component": "Sample", "operation": "Set", "arg": 42 } ] } } ] },
    { "name": "B", "active": false, "children": [
      { "name": "C", "components": [ { "class": "Sample", "enabled": false } ] } ] }
  ]
})";

class SceneFileTest : public EngineFixture {};

TEST_F(SceneFileTest, ReadsEveryKindOfFieldAndReference) {
    Scene& s = OpenJson(kGood);
    Object* a = s.FindPath("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Tag(), "Player");
    EXPECT_EQ(a->Layer(), 3);
    // A turn of 90 about the y axis brings forward onto +x, which shows that the three numbers are
    // angles in degrees. The tolerance absorbs rounding in the rotation.
    EXPECT_NEAR(a->Forward().x, 1.f, 1e-5f);
    auto* sample = a->GetComponent<Sample>();
    EXPECT_EQ(sample->count, 7);
    EXPECT_FLOAT_EQ(sample->speed, 2.5f);
    EXPECT_TRUE(sample->flag);
    EXPECT_EQ(sample->text, "hi");
    EXPECT_EQ(sample->offset, Vec3(1, 0, -1));
    EXPECT_EQ(sample->ids, (std::vector<int>{3, 4}));
    ASSERT_EQ(sample->modes.size(), 1u);
    EXPECT_FLOAT_EQ(sample->modes[0].speed, 0.5f);
    Object* c = s.FindPath("B/C");
    EXPECT_EQ(sample->target, c);
    // weak is a Ref, so the object is fetched with Get before comparing; its path "B" names the
    // parent, not C.
    EXPECT_EQ(sample->weak.Get(), s.FindPath("B"));
    EXPECT_EQ(sample->partner, c->GetComponent<Sample>());
    EXPECT_FALSE(c->GetComponent<Sample>()->Enabled());
    // C's own entry does not switch it off; the false comes from "active": false on its parent B.
    EXPECT_FALSE(c->ActiveInHierarchy());
    sample->onUse.Invoke(); // reaches disabled components on inactive objects too, as wired
    EXPECT_EQ(c->GetComponent<Sample>()->calls, 1);
    EXPECT_EQ(c->GetComponent<Sample>()->lastArg, 42);
}

struct BadCase {
    const char* name;
    const char* json;
    const char* expected; // part of the single message
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Each row runs as its own test with a fresh fixture, so a scene or builder left by one refusal
// cannot affect the next.
class Refusals : public SceneFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Refusals, OneMessageNamesFilePlaceAndProblemAndNothingLoads) {
    auto c = GetParam();
    // Gives the failed open a previous scene to fall back on; its object "kept" is looked up at
    // the end.
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    std::string json = c.json;
    // The builder captures its own copy of the text and passes on the result and error of
    // LoadSceneText. The path is only a label for messages: no such file is written, so the name
    // in the log must come from this argument.
    engine.Scenes().RegisterBuilder("Bad", [json](Scene& s, std::string& error) {
        return LoadSceneText(s, json, "scenes/Bad.json", error);
    });
    Log::ClearHistory();
    EXPECT_FALSE(engine.Scenes().OpenNow("Bad"));
    auto history = Log::History();
    // An assertion rather than an expectation, since history[0] is read next and would not exist
    // in an empty log.
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    EXPECT_NE(history[0].find("scenes/Bad.json"), std::string::npos) << history[0];
    EXPECT_NE(history[0].find(c.expected), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "the previous scene stays";
    // Checks the content as well as the name: the active name alone would not show that Keep's
    // objects survived the failed load.
    EXPECT_NE(engine.ActiveScene()->FindPath("kept"), nullptr);
}

// A value nested 20,000 levels deep (41 KB): parsing is fine, but copying or printing it recurses.
const std::string kDeepValue = std::string(20000, '[') + std::string(20000, ']');
// Defined after kDeepValue because variables in one file are initialised in order. It lives at
// namespace scope because the table keeps only its c_str() pointer. Six containers are open before
// the value, whose first bracket is at column 83; the bracket at column 205 is its 123rd, making
// depth 6 + 123 = 129, the first beyond 128.
const std::string kDeepScene =
    R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"ids": )" + kDeepValue + "}} ]} ]}";

// Errors found while parsing are placed by line and column, later ones by a path through the JSON.
// For example 1e400 exceeds the largest double, about 1.8e308, and is reported at 2:29, where the
// number starts. 1e39 fits a double but not a float, whose limit is about 3.4e38, so it is refused
// only when the field is set, at fields/speed. Expected texts are matched as substrings, so a row
// may give just the end of a place.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        BadCase{"NotJson", "{ \"objects\": [ \n { \"name\": } ] }", "scenes/Bad.json:2:"},
        BadCase{"NotAnObject", "[1, 2]", "a scene file is an object"},
        BadCase{"UnknownTopKey", R"({"objekts": []})", "at /objekts: unknown key"},
        BadCase{"NoName", R"({"objects": [ {} ]})", "at /objects/0: the object has no \"name\""},
        BadCase{"UnknownClass", R"({"objects": [ {"name": "a", "components": [ {"class": "Nope"} ]} ]})",
                "at /objects/0/components/0/class: unknown component class 'Nope'"},
        BadCase{"UnknownField",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"cuont": 1}} ]} ]})",
                "at /objects/0/components/0/fields/cuont: Sample has no field 'cuont'"},
        BadCase{"WrongType",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"count": "7"}} ]} ]})",
                "fields/count: expected an integer, got a text"},
        BadCase{"FractionForInteger",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"count": 1.5}} ]} ]})",
                "expected an integer, got a number"},
        BadCase{"ShortVector",
                R"({"objects": [ {"name": "a", "position": [1, 2]} ]})", "at /objects/0/position: expected an array of 3"},
        BadCase{"DanglingReference",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"target": "b/x"}} ]} ]})",
                "fields/target: no object at the path 'b/x'"},
        BadCase{"ReferenceWithoutComponent",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"partner": "b"}} ]}, {"name": "b"} ]})",
                "the object 'b' has no Sample"},
        BadCase{"UnknownOperation",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "operation": "Explode"} ]}} ]} ]})",
                "onUse/0/operation: Sample has no operation 'Explode'"},
        BadCase{"MissingArgument",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "operation": "Set"} ]}} ]} ]})",
                "Sample.Set needs an integer argument"},
        BadCase{"UnknownRecordField",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"modes": [ {"idd": 1} ]}} ]} ]})",
                "fields/modes/0/idd: unknown field 'idd'"},
        BadCase{"TemplateOutsideAssets", R"({"objects": [ {"name": "a", "template": "../../etc/passwd"} ]})",
                "is not a path inside the assets folder"},
        BadCase{"TemplateIsAFolder", R"({"objects": [ {"name": "a", "template": "scenes"} ]})",
                "at /objects/0/template: Assets: cannot read 'scenes': it is a folder, not a file"},
        BadCase{"NumberBeyondDouble", "{\"objects\": [\n {\"name\": \"a\", \"position\": [1e400, 0, 0]} ]}",
                "scenes/Bad.json:2:29: the number 1e400 is outside the range of numbers"},
        BadCase{"NegativeNumberBeyondDouble", R"({"objects": [ {"name": "a", "position": [0, -2.5E+999, 0]} ]})",
                "the number -2.5E+999 is outside the range of numbers"},
        BadCase{"NumberBeyondFloat",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"speed": 1e39}} ]} ]})",
                "fields/speed: the number is too large for this field"},
        BadCase{"VectorBeyondFloat", R"({"objects": [ {"name": "a", "scale": [1, -1e300, 1]} ]})",
                "at /objects/0/scale/1: the number is too large for this field"},
        BadCase{"SetUnknownField",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "field": "sped", "value": 1} ]}} ]} ]})",
                "onUse/0/field: Sample has no field 'sped'"},
        BadCase{"SetReferenceField",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "field": "target", "value": "a"} ]}} ]} ]})",
                "onUse/0/value: Sample.target is an object reference; events set only plain fields"},
        BadCase{"SetFieldWithoutValue",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "field": "speed"} ]}} ]} ]})",
                "onUse/0: the call has no \"value\" for Sample.speed"},
        BadCase{"SetFieldToWrongKind",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "field": "offset", "value": [1, 2]} ]}} ]} ]})",
                "onUse/0/value: expected an array of 3 numbers"},
        BadCase{"SetFieldWithAnArg",
                R"({"objects": [ {"name": "a", "components": [ {"class": "Sample", "fields": {"onUse": [
                    {"target": "a", "component": "Sample", "field": "speed", "arg": 1} ]}} ]} ]})",
                "onUse/0/arg: unknown key 'arg' in a call"},
        BadCase{"NestedTooDeeply", kDeepScene.c_str(),
                "scenes/Bad.json:1:205: values are nested more than 128 levels deep"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counter is static so that it can be read after the load has failed, when there is no Loud
// object to ask.
struct Loud : Component {
    static inline int created = 0;
    void OnCreate() override { ++created; }
};

TEST_F(SceneFileTest, RefusedFileRunsNoCallback) {
    // Loud has no DR_REGISTER block, so it gets its name here. Were the name unknown, the load
    // would stop at the class, and the zero below would say nothing about callbacks.
    Registry::Instance().SetName(const_cast<ClassInfo&>(ClassOf<Loud>()), "Loud");
    engine.Scenes().RegisterBuilder("Bad", [](Scene& s, std::string& error) {
        // The first object is valid and the second has a number for a name, so the fault comes
        // after a component that could already have been created. A count of zero shows that
        // OnCreate does not run while the file is still being read.
        return LoadSceneText(s, R"({"objects": [ {"name": "a", "components": [ {"class": "Loud"} ]}, {"name": 5} ]})",
                             "Bad.json", error);
    });
    EXPECT_FALSE(engine.Scenes().OpenNow("Bad"));
    EXPECT_EQ(Loud::created, 0);
}

// Event lists that reach themselves again: directly, through another object, and fanning out
// (two self-calls per level would be 2^33 calls without the stop).
struct CycleCase {
    const char* name;
    const char* json;
};

class EventCycles : public SceneFileTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(EventCycles, StopAtTheDepthBoundWithOneMessage) {
    Scene& s = OpenJson(GetParam().json);
    Sample* a = s.FindPath("A")->GetComponent<Sample>();
    Log::ClearHistory();
    a->Fire();
    int stops = 0;
    // Each comparison adds 0 or 1, so stops counts matching messages and other log lines do not
    // disturb it.
    for (const std::string& m : Log::History()) stops += m.find("nested more than 32 deep") != std::string::npos;
    EXPECT_EQ(stops, 1) << testing::PrintToString(Log::History());
    int calls = a->calls;
    // Only the ThroughAnother row has a B, where the calls are shared between the two objects; in
    // the other rows FindPath gives null and A's count is the whole.
    if (Object* b = s.FindPath("B")) calls += b->GetComponent<Sample>()->calls;
    // If only the innermost call were cut off, the fanning row would carry on with its second call
    // at each level and pass this bound at once. The small allowance leaves room for the calls at
    // either end of the chain.
    EXPECT_LE(calls, 2 * (kMaxEventDepth + 2)) << "the stop ends the whole invocation";
    // The bound resets: a later invocation runs again, and stops again with its own message.
    Log::ClearHistory();
    // A depth counter left raised by the first stop would show here as a wrong or absent message.
    // The text ends at the opening quote because the object where the stop falls depends on the
    // row.
    a->Fire();
    EXPECT_TRUE(Log::Contains("nested more than 32 deep at Sample.Fire on '"));
}

// Self and FanningOut differ only in the second, identical call: one makes a single chain, the
// other a tree that doubles at each level.
INSTANTIATE_TEST_SUITE_P(
    Table, EventCycles,
    ::testing::Values(
        CycleCase{"Self", R"({"objects": [ {"name": "A", "components": [ {"class": "Sample", "fields": {"onUse": [
            {"target": "A", "component": "Sample", "operation": "Fire"} ]}} ]} ]})"},
        CycleCase{"ThroughAnother", R"({"objects": [
            {"name": "A", "components": [ {"class": "Sample", "fields": {"onUse": [
                {"target": "B", "component": "Sample", "operation": "Fire"} ]}} ]},
            {"name": "B", "components": [ {"class": "Sample", "fields": {"onUse": [
                {"target": "A", "component": "Sample", "operation": "Fire"} ]}} ]} ]})"},
        CycleCase{"FanningOut", R"({"objects": [ {"name": "A", "components": [ {"class": "Sample", "fields": {"onUse": [
            {"target": "A", "component": "Sample", "operation": "Fire"},
            {"target": "A", "component": "Sample", "operation": "Fire"} ]}} ]} ]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// These calls carry "field" and "value" in place of "operation" and "arg", so the event writes the
// component's field directly and runs none of its methods.
TEST_F(SceneFileTest, AnEventCanSetAPlainFieldOfAComponent) {
    Scene& s = OpenJson(R"({"objects": [
      {"name": "button", "components": [ {"class": "Sample", "fields": {"onUse": [
        {"target": "lamp", "component": "Sample", "field": "speed", "value": 2.5},
        {"target": "lamp", "component": "Sample", "field": "flag", "value": true},
        {"target": "lamp", "component": "Sample", "field": "count", "value": -3},
        {"target": "lamp", "component": "Sample", "field": "text", "value": "on"},
        {"target": "lamp", "component": "Sample", "field": "offset", "value": [1, 2, 3]} ]}} ]},
      {"name": "lamp", "components": [ {"class": "Sample"} ]} ]})");
    // The lamp's entry sets no fields, so it starts from Sample's defaults. Each wired value
    // differs from its default, so a check can pass only if its own call took effect.
    Sample* lamp = s.FindPath("lamp")->GetComponent<Sample>();
    s.FindPath("button")->GetComponent<Sample>()->onUse.Invoke();
    EXPECT_FLOAT_EQ(lamp->speed, 2.5f);
    EXPECT_TRUE(lamp->flag);
    EXPECT_EQ(lamp->count, -3);
    EXPECT_EQ(lamp->text, "on");
    EXPECT_EQ(lamp->offset, Vec3(1.f, 2.f, 3.f));
}

TEST_F(SceneFileTest, EventListsNestBelowTheBound) {
    // A chain of 20 objects, each firing the next: deep, but not a cycle.
    std::string json = R"({"objects": [)";
    // Object i fires object i + 1, and N19 gets an empty list that ends the chain. That makes 20
    // calls of Fire inside one another, below the 32 at which nesting is stopped.
    for (int i = 0; i < 20; ++i) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        json += std::string(i ? "," : "") + R"({"name": "N)" + std::to_string(i) +
                R"(", "components": [ {"class": "Sample", "fields": {"onUse": [)";
        if (i < 19) json += R"({"target": "N)" + std::to_string(i + 1) + R"(", "component": "Sample", "operation": "Fire"})";
        json += "]}} ]}";
    }
    json += "]}";
    Scene& s = OpenJson(json);
    s.FindPath("N0")->GetComponent<Sample>()->Fire();
    // Only N18 fires N19, so exactly one call means the whole chain ran to its end, once.
    EXPECT_EQ(s.FindPath("N19")->GetComponent<Sample>()->calls, 1);
    EXPECT_FALSE(Log::Contains("nested more than"));
}

TEST(AssetsTest, PathsResolveInsideTheAssetsFolderOnly) {
    std::string full;
    EXPECT_TRUE(Assets::Resolve("scenes/Start.json", full));
    // rfind with start position 0 can match only at the beginning, so this tests that full starts
    // with the root. The root is made canonical first, because a relative or linked spelling of it
    // would not match as a prefix.
    EXPECT_EQ(full.rfind(std::filesystem::weakly_canonical(Assets::Root()).string(), 0), 0u);
    // The last two begin inside a real-looking folder and climb out later: "scenes/../../x" goes
    // down one level and up two. Looking only for a leading ".." would let them through.
    for (const char* bad : {"", "/etc/passwd", "../CMakeLists.txt", "scenes/../../x", "scenes/./../../x"})
        EXPECT_FALSE(Assets::Resolve(bad, full)) << bad;
}

class TemplateTest : public EngineFixture {
protected:
    void Write(const std::string& rel, const std::string& text) { m_assets.Write(rel, text); }
    // A folder for this fixture's own template files; Write takes names relative to it, the same
    // names the JSON and Template::Load use.
    TempAssets m_assets{"darkroom-templates"};
};

TEST_F(TemplateTest, InstancesAreMadeAtAPoseWithPathsRelativeToTheirRoot) {
    // Paths in a template start at the instance's root: "Glow" is a child of that root, and the
    // empty path names the root itself, as the check on weak shows.
    Write("templates/Paper.json", R"({"object": {"name": "Paper", "components": [
        {"class": "Sample", "fields": {"target": "Glow", "weak": ""}} ],
        "children": [ {"name": "Glow", "position": [0, 1, 0]} ]}})");
    Open([](Scene&) {});
    Template t;
    std::string error;
    ASSERT_TRUE(Template::Load("templates/Paper.json", t, error)) << error;
    // Two instances of one template are placed apart, so a reference that reached into the other
    // copy, or was resolved from the scene's roots, would show up in the checks on target.
    Object* a = Instantiate(scene(), t, {5, 0, 0}, FromEuler({0, 90, 0}));
    Object* b = Instantiate(scene(), t, {0, 0, 5}, kIdentity);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<Sample>()->target, a->Find("Glow"));
    EXPECT_EQ(a->GetComponent<Sample>()->weak.Get(), a);
    EXPECT_EQ(b->GetComponent<Sample>()->target, b->Find("Glow"));
    // Glow sits one unit above its parent, and neither the turn about y nor the move along x
    // changes height, so its y in the scene stays 1.
    EXPECT_NEAR(a->Find("Glow")->Position().y, 1.f, 1e-5f);
    EXPECT_NEAR(a->Position().x, 5.f, 1e-5f);
    EXPECT_EQ(scene().Roots().size(), 2u) << "no helper object left behind";
}

TEST_F(TemplateTest, ABadTemplateLeavesNothingInTheScene) {
    Write("templates/Bad.json", R"({"object": {"name": "Bad", "components": [ {"class": "Sample", "fields": {"target": "Nowhere"}} ]}})");
    Open([](Scene&) {});
    Template t;
    std::string error;
    // Loading succeeds although the reference leads nowhere: paths are looked up when an instance
    // is made, so the failure belongs to Instantiate.
    ASSERT_TRUE(Template::Load("templates/Bad.json", t, error));
    Log::ClearHistory();
    EXPECT_EQ(Instantiate(scene(), t, {}, kIdentity), nullptr);
    // Lets a frame pass before the roots are checked, so that the result also holds once any
    // removal put off to a frame has happened.
    Frames(1);
    EXPECT_TRUE(scene().Roots().empty());
    // The place is counted from the template's object, so it begins at /components and not at
    // /object/components.
    EXPECT_TRUE(Log::Contains("templates/Bad.json at /components/0/fields/target: no object at the path 'Nowhere'"));
}

TEST_F(TemplateTest, ADeeplyNestedValueIsRefusedWhenTheTemplateIsRead) {
    Write("templates/Deep.json", R"({"object": {"name": "Deep", "components": [ {"class": "Sample", "fields": {"ids": )" +
                                     kDeepValue + "}} ]}}");
    Template t;
    std::string error;
    // Unlike a bad reference, excessive depth is found by Load itself, so no Template holding such
    // a value gets as far as Instantiate.
    EXPECT_FALSE(Template::Load("templates/Deep.json", t, error));
    EXPECT_NE(error.find("templates/Deep.json:1:"), std::string::npos) << error;
    EXPECT_NE(error.find("values are nested more than 128 levels deep"), std::string::npos) << error;
}

TEST_F(TemplateTest, TemplatesThatMultiplyAreStoppedAtTheObjectLimit) {
    // Nine templates of about 100 bytes, each holding ten of the one before: 10^9 objects.
    Write("templates/T0.json", R"({"object": {"name": "Leaf"}})");
    // T1 holds ten T0, T2 ten T1, and so on up to T9. The files stay small because each names the
    // one before and does not contain it.
    for (int level = 1; level <= 9; ++level) {
        std::string children;
        for (int i = 0; i < 10; ++i)
            children += std::string(i ? "," : "") + R"({"name":"c","template":"templates/T)" + std::to_string(level - 1) +
                        R"(.json"})";
        Write("templates/T" + std::to_string(level) + ".json", R"({"object":{"name":"n","children":[)" + children + "]}}");
    }
    engine.Scenes().RegisterBuilder("Bomb", [](Scene& s, std::string& error) {
        return LoadSceneText(s, R"({"objects": [ {"name": "a", "template": "templates/T9.json"} ]})", "scenes/Bomb.json",
                             error);
    });
    Log::ClearHistory();
    EXPECT_FALSE(engine.Scenes().OpenNow("Bomb"));
    const auto history = Log::History();
    ASSERT_EQ(history.size(), 1u);
    // The match at position 0 fixes the start of the message: the place is the scene's own
    // template entry, not somewhere inside the nested templates where the limit was reached.
    EXPECT_EQ(history[0].rfind("scenes/Bomb.json at /objects/0/template: ", 0), 0u) << history[0];
    EXPECT_NE(history[0].find("the load would make more than 10000 objects"), std::string::npos) << history[0];

    // At run time one instantiation is one load, with the same limit.
    Open([](Scene&) {});
    Template t;
    std::string error;
    // Reading T9 succeeds; the limit applies to the objects made from it, so it is Instantiate
    // that gives up.
    ASSERT_TRUE(Template::Load("templates/T9.json", t, error)) << error;
    Log::ClearHistory();
    EXPECT_EQ(Instantiate(scene(), t, {}, kIdentity), nullptr);
    EXPECT_TRUE(Log::Contains("the load would make more than 10000 objects"));
    Frames(1);
    // Thousands of objects may have been made before the limit was met, and none of them may
    // remain in the scene.
    EXPECT_TRUE(scene().Roots().empty());
}

TEST_F(TemplateTest, ManyComponentsAreStoppedAtTheComponentLimit) {
    std::string comps;
    for (int i = 0; i < 10; ++i) comps += std::string(i ? "," : "") + R"({"class": "Sample"})";
    Write("templates/Busy.json", R"({"object": {"name": "Busy", "components": [)" + comps + "]}}");
    // 6,000 objects of 10 components: under the object limit, over the component limit.
    std::string objects;
    // 6,000 instances of 10 components would make 60,000, over the limit of 50,000, while 6,000
    // objects stay under the limit of 10,000.
    for (int i = 0; i < 6000; ++i) objects += std::string(i ? "," : "") + R"({"name": "b", "template": "templates/Busy.json"})";
    engine.Scenes().RegisterBuilder("Busy", [objects](Scene& s, std::string& error) {
        return LoadSceneText(s, R"({"objects": [)" + objects + "]}", "scenes/Busy.json", error);
    });
    Log::ClearHistory();
    EXPECT_FALSE(engine.Scenes().OpenNow("Busy"));
    const auto history = Log::History();
    ASSERT_EQ(history.size(), 1u);
    // Objects 0 to 4999 use up exactly 5,000 x 10 = 50,000 components, which is still allowed, so
    // the first refused is index 5000. A limit that was off by one instance would name another
    // index.
    EXPECT_EQ(history[0].rfind("scenes/Busy.json at /objects/5000/template: ", 0), 0u) << history[0];
    EXPECT_NE(history[0].find("the load would make more than 50000 components"), std::string::npos) << history[0];
}

TEST_F(TemplateTest, OnlyRegularFilesAreRead) {
    std::filesystem::create_directories(m_assets / "templates");
    // The folder has to exist before this call, as mkfifo does not create parents. With no writer
    // on the pipe, an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((m_assets / "templates/Pipe.json").c_str(), 0600), 0);
    // A folder with a file's name, so the ending .json cannot be what decides whether something is
    // read.
    std::filesystem::create_directories(m_assets / "templates/Folder.json");
    for (const char* name : {"templates/Pipe.json", "templates/Folder.json"}) {
        Template t;
        std::string error;
        EXPECT_FALSE(Template::Load(name, t, error)) << name;
        // Checks only the part of the message that both kinds share; what follows "it is " depends
        // on whether the name is a pipe or a folder.
        EXPECT_NE(error.find(std::string("cannot read '") + name + "': it is "), std::string::npos) << error;
    }
}

} // namespace
} // namespace dr::test

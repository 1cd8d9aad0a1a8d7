// A scene built on a base scene: the base's objects first, then the overrides on them, then the
// file's own objects; and the refusals of a bad base or override, each with one message naming
// the file, the place and the problem, with nothing loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/data/FieldCodec.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

// The four fields cover the kinds an override can set here: a number, a text, one reference and a
// list of references. The pointers refer to objects of the scene and start out null or empty.
struct Dial : Component {
    int count = 0;
    std::string label;
    Object* target = nullptr;
    std::vector<Object*> targets;
};

// The names given here are the keys that the scene files below use, both under "fields" and in
// overrides, and they appear in the expected messages. Renaming one means changing those texts
// too.
DR_REGISTER(Dial, c) {
    c.Field("count", &Dial::count);
    c.Field("label", &Dial::label);
    c.Field("target", &Dial::target);
    c.Field("targets", &Dial::targets);
}

// Counts the components made, so a test sees how much a refused load built before it stopped.
struct Tally : Component {
    // The count is shared by all tests in the process and nothing lowers it when a component goes
    // away, so a test must set it to zero just before the load it measures.
    static inline size_t made = 0;
    Tally() { ++made; }
};

DR_REGISTER(Tally, c) { (void)c; }

namespace {

class SceneBaseTest : public EngineFixture {
protected:
    TempAssets assets{"darkroom-bases"};
    void Write(const std::string& rel, const std::string& text) { assets.Write(rel, text); }
    // Opens scenes/<file>.json; false with the loader's message logged.
    bool OpenFile(const std::string& file) {
        // The lambda copies the file name, so the registered builder does not depend on this
        // function's parameter. The scene is registered under the bare name, while the loader gets
        // the path relative to the assets folder, which is also how messages name the file.
        engine.Scenes().RegisterBuilder(file, [file](Scene& s, std::string& error) {
            return LoadSceneFile(s, "scenes/" + file + ".json", error);
        });
        return engine.Scenes().OpenNow(file);
    }
};

TEST_F(SceneBaseTest, OverridesChangeTheBaseAndOwnObjectsFollowIt) {
    // The target "Bulb" is written relative to the template's own root. Placed under Room, it has
    // to lead to Room/Lamp/Bulb, not to a root object called Bulb.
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
    // "Extra" is made by this file, after the overrides in load order, so the reference in the
    // override can be resolved only once the file's own objects exist.
    Write("scenes/C.json", R"({"base": "scenes/B.json",
        "overrides": { "Room": {"Dial": {"label": "c", "target": "Extra"}} },
        "objects": [ {"name": "Extra"} ]})");

    ASSERT_TRUE(OpenFile("C")) << testing::PrintToString(Log::History());
    // Two roots are expected although three files took part: A brings Room, B adds no object and C
    // brings Extra. Their order shows that the base's objects come first.
    ASSERT_EQ(scene().Roots().size(), 2u);
    EXPECT_EQ(scene().Roots()[0]->Name(), "Room");
    EXPECT_EQ(scene().Roots()[1]->Name(), "Extra");
    auto* room = scene().FindPath("Room")->GetComponent<Dial>();
    // Room's count goes 1 in A, 2 in B, and C leaves it alone. Its label goes "a", "b", "c", so
    // each file changes just the fields it names.
    EXPECT_EQ(room->count, 2);
    EXPECT_EQ(room->label, "c");
    EXPECT_EQ(room->target, scene().FindPath("Extra")) << "an override's reference may name the file's own objects";
    auto* lamp = scene().FindPath("Room/Lamp")->GetComponent<Dial>();
    EXPECT_EQ(lamp->count, 1);
    EXPECT_EQ(lamp->target, scene().FindPath("Room/Lamp/Bulb")) << "the template's own reference is kept";
    auto* bulb = scene().FindPath("Room/Lamp/Bulb")->GetComponent<Dial>();
    EXPECT_EQ(bulb->count, 5) << "an object made by a template in the base has its path in the scene";
    EXPECT_EQ(bulb->label, "bulb");

    // Opening A after C reads the base by itself. Its count of 1 and its reference to Room show
    // that the overrides changed the built scene and not the base's data.
    ASSERT_TRUE(OpenFile("A"));
    EXPECT_EQ(scene().FindPath("Room")->GetComponent<Dial>()->count, 1) << "the base itself is unchanged";
    EXPECT_EQ(scene().FindPath("Room")->GetComponent<Dial>()->target, scene().FindPath("Room"));
}

struct BadBaseCase {
    const char* name;
    const char* json; // scenes/Bad.json
    const char* expected;
};

// GoogleTest finds this function through the argument's namespace, so it must stay beside the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const BadBaseCase& c, std::ostream* os) { *os << c.name; }

class BaseRefusals : public SceneBaseTest, public ::testing::WithParamInterface<BadBaseCase> {};

TEST_P(BaseRefusals, OneMessageNamesFilePlaceAndProblemAndNothingLoads) {
    const BadBaseCase& c = GetParam();
    // Each object has the shape some row needs: A has one Dial, A/C has none for the missing
    // component row, D has two for the ambiguous one, and E/F gives a nested path that can be
    // spelled with a doubled slash.
    Write("scenes/Base.json", R"({"objects": [
        {"name": "A", "components": [ {"class": "Dial"} ], "children": [ {"name": "C"} ]},
        {"name": "B"},
        {"name": "D", "components": [ {"class": "Dial"}, {"class": "Dial"} ]},
        {"name": "E", "children": [ {"name": "F", "components": [ {"class": "Dial"} ]} ]} ]})");
    // The two files name each other, while Bad.json stays outside the loop. The reported cycle
    // therefore starts at Loop1.json, and the message nests one "the base scene is bad" for each
    // file on the way there.
    Write("scenes/Loop1.json", R"({"base": "scenes/Loop2.json"})");
    Write("scenes/Loop2.json", R"({"base": "scenes/Loop1.json"})");
    Write("scenes/Broken.json", R"({"objects": [ {"name": "x", "components": [ {"class": "Nope"} ]} ]})");
    Write("scenes/Bad.json", c.json);
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    // Keep must be open before the bad load, so there is a scene that can survive it. The history
    // is cleared after that, so the count of one covers the refused load alone.
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    Log::ClearHistory();
    EXPECT_FALSE(OpenFile("Bad"));
    auto history = Log::History();
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    // Each expected text starts with the JSON pointer, since the file name is put in front here. A
    // slash inside a key is written ~1 in a pointer, so the override key "A/Nope" appears as
    // /overrides/A~1Nope.
    EXPECT_NE(history[0].find(std::string("scenes/Bad.json at ") + c.expected), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "the previous scene stays";
    EXPECT_NE(engine.ActiveScene()->FindPath("kept"), nullptr);
}

// When two spellings of a path collide, the message points at the later key and names the earlier
// one. For "/A" followed by "A", the error is at /overrides/A and refers back to /overrides/~1A.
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
                    "/overrides: overrides change a base scene, and this file names no \"base\""},
        // One object under two spellings of its path: the second write of a field is refused, so
        // the first one's references never point into a list the second has replaced.
        BadBaseCase{"ListOfReferencesThroughTrailingSlash",
                    R"({"base": "scenes/Base.json", "overrides": {
                        "A": {"Dial": {"targets": ["B"]}},
                        "A/": {"Dial": {"targets": ["B", "A/C", "B", "A/C", "B", "A/C", "B", "A/C"]}} }})",
                    "/overrides/A~1/Dial/targets: Dial.targets of 'A' is set twice in this file: at "
                    "/overrides/A/Dial/targets and here"},
        BadBaseCase{"ReferenceThroughLeadingSlash",
                    R"({"base": "scenes/Base.json", "overrides": {
                        "/A": {"Dial": {"target": "B"}}, "A": {"Dial": {"target": "A/C"}} }})",
                    "/overrides/A/Dial/target: Dial.target of 'A' is set twice in this file: at "
                    "/overrides/~1A/Dial/target and here"},
        BadBaseCase{"PlainFieldThroughDoubledSlash",
                    R"({"base": "scenes/Base.json", "overrides": {
                        "E//F": {"Dial": {"count": 1}}, "E/F": {"Dial": {"count": 2}} }})",
                    "/overrides/E~1F/Dial/count: Dial.count of 'E/F' is set twice in this file: at "
                    "/overrides/E~1~1F/Dial/count and here"},
        BadBaseCase{"OverridePathOfSlashesOnly", R"({"base": "scenes/Base.json", "overrides": {"//": {"Dial": {}}}})",
                    "/overrides/~1~1: the base scene has no object at the path '//'"}),
    RowName());

// The counterpart of the "set twice" refusals: three spellings of A are accepted because no field
// is written by more than one of them, and all of the values must land in the same Dial.
TEST_F(SceneBaseTest, SpellingsOfOnePathSetDifferentFieldsOfOneObject) {
    Write("scenes/Base.json", R"({"objects": [
        {"name": "A", "components": [ {"class": "Dial"} ], "children": [ {"name": "C"} ]}, {"name": "B"} ]})");
    Write("scenes/Top.json", R"({"base": "scenes/Base.json", "overrides": {
        "A": {"Dial": {"count": 3}},
        "A/": {"Dial": {"targets": ["B", "A//C/", "A"]}},
        "/A": {"Dial": {"label": "slashes", "target": "/A/C"}} }})");
    ASSERT_TRUE(OpenFile("Top")) << testing::PrintToString(Log::History());
    auto* dial = scene().FindPath("A")->GetComponent<Dial>();
    EXPECT_EQ(dial->count, 3);
    EXPECT_EQ(dial->label, "slashes");
    Object* c = scene().FindPath("A/C");
    EXPECT_EQ(dial->target, c) << "a reference's path is made canonical too";
    // The list keeps the order of the file, and "A//C/" gives the same object as "A/C". An object
    // may also refer to itself, as A does here.
    EXPECT_EQ(dial->targets, (std::vector<Object*>{scene().FindPath("B"), c, scene().FindPath("A")}));
}

// Chains of base scenes made by the test: scenes/C0.json (opened) on C1 on C2 ... on C<n>, each
// file adding one object of its own (and, with a template, an instance of it).
struct ChainCase {
    const char* name;
    // C0 is not counted, so a chain with n bases has n + 1 files.
    size_t bases;          // files under C0
    // The test looks only at whether this is empty. The text itself is not used as a path, so any
    // other value works the same.
    const char* tmpl;      // each file adds an instance of templates/Big.json; "" for none
    // The template's root is included: 4000 means the root and 3999 children.
    size_t templateObjects; // objects in templates/Big.json
    const char* expected;  // "" when the scene builds; else a part of the one message
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// The loop starts at 1 because the root is the first object: BigTemplate(3) gives Big with Part1
// and Part2. Each object carries one Tally, so Tally::made counts the template objects that were
// built.
std::string BigTemplate(size_t objects) {
    std::string children;
    for (size_t i = 1; i < objects; ++i) {
        if (i > 1) children += ",";
        children += R"({"name": "Part)" + std::to_string(i) + R"(", "components": [ {"class": "Tally"} ]})";
    }
    return R"({"object": {"name": "Big", "components": [ {"class": "Tally"} ], "children": [)" + children + "]}}";
}

// Both ends are included: ChainNames(0, 2) gives "scenes/C0.json -> scenes/C1.json ->
// scenes/C2.json". The separator goes before each name but the first.
std::string ChainNames(size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i <= to; ++i) out += (i > from ? " -> scenes/C" : "scenes/C") + std::to_string(i) + ".json";
    return out;
}

class BaseChains : public SceneBaseTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(BaseChains, BuildWithinTheLimitsAndAreRefusedWholePastThem) {
    const ChainCase& c = GetParam();
    if (*c.tmpl) Write("templates/Big.json", BigTemplate(c.templateObjects));
    // The bound is inclusive, so the last file is C<bases>, and it gets no "base" key, which ends
    // the chain. The numbers in the object names keep the roots of different files apart.
    for (size_t i = 0; i <= c.bases; ++i) {
        std::string file = "{";
        if (i < c.bases) file += R"("base": "scenes/C)" + std::to_string(i + 1) + R"(.json", )";
        file += R"("objects": [ {"name": "Own)" + std::to_string(i) + R"("})";
        if (*c.tmpl) file += R"(, {"name": "Big)" + std::to_string(i) + R"(", "template": "templates/Big.json"})";
        file += "]}";
        Write("scenes/C" + std::to_string(i) + ".json", file);
    }
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
    Log::ClearHistory();
    // Reset as late as possible, because earlier rows have already added to the shared count.
    Tally::made = 0;
    const bool opened = OpenFile("C0");
    if (!*c.expected) {
        ASSERT_TRUE(opened) << testing::PrintToString(Log::History());
        // Each file adds one root of its own and, with a template, one more. SixteenBases gives 17
        // * 1 = 17 roots, and two files with a template give 2 * 2 = 4.
        EXPECT_EQ(scene().Roots().size(), (c.bases + 1) * (*c.tmpl ? 2 : 1));
        EXPECT_NE(scene().FindPath("Own" + std::to_string(c.bases)), nullptr) << "the deepest base is built";
        return;
    }
    EXPECT_FALSE(opened);
    const auto history = Log::History();
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    // The message has to start with the opened file, however deep in the chain the limit was
    // passed.
    EXPECT_EQ(history[0].rfind("scenes/C0.json at ", 0), 0u) << history[0];
    EXPECT_NE(history[0].find(c.expected), std::string::npos) << history[0].substr(0, 2000);
    // This is an upper bound and not zero, so a loader may build some objects before it stops.
    // Building everything would break it: three files with 4000 template objects each would make
    // 12000.
    EXPECT_LE(Tally::made, kMaxObjectsPerLoad) << "the limit holds before the objects are made";
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "the previous scene stays";
}

TEST_F(SceneBaseTest, ALongChainLoadedOverFramesIsRefusedWithTheChain) {
    // Loading over frames reads the scene's assets ahead, through its bases, before the build.
    for (size_t i = 0; i <= 5000; ++i)
        Write("scenes/L" + std::to_string(i) + ".json",
              i < 5000 ? R"({"base": "scenes/L)" + std::to_string(i + 1) + R"(.json"})" : std::string(R"({})"));
    // No builder is registered for L0. The expected error shows that the name leads to
    // scenes/L0.json.
    auto op = engine.Scenes().LoadSceneAsync("L0");
    // The loop is capped at five frames, so the test ends even if the load sets neither flag. The
    // refusal has to arrive within those frames.
    for (int i = 0; i < 5 && !op->failed && !op->isDone; ++i) engine.Frame(1.f / 60.f);
    EXPECT_TRUE(op->failed);
    // The message is read from the operation here and not from the log. Its printout is cut,
    // because a chain of this length could fill pages.
    EXPECT_NE(op->error.find("scenes/L0.json at /base: the base scenes go more than 16 deep: scenes/L0.json -> "),
              std::string::npos)
        << op->error.substr(0, 500);
}

// The names run from C0 to C17, the opened file and 17 bases: the list stops at the first base
// past the limit. That is why 17 and 5000 bases expect the same text. The rows keep a pointer into
// this string, so it has to outlive the tests and cannot be a temporary.
const std::string kSixteenDeep =
    "scenes/C0.json at /base: the base scenes go more than 16 deep: " + ChainNames(0, 17);

// The sums with each file's own object: 2 * 4001 = 8002 fits under 10000, 3 * 4001 = 12003 does
// not, and 17 * 701 = 11917 does not either. That last row has exactly 16 bases, which the depth
// limit allows, so the object limit must be what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Table, BaseChains,
    ::testing::Values(ChainCase{"SixteenBases", 16, "", 0, ""},
                      ChainCase{"SeventeenBases", 17, "", 0, kSixteenDeep.c_str()},
                      // Deep enough to overflow the stack of a loader that recursed per base.
                      ChainCase{"FiveThousandBases", 5000, "", 0, kSixteenDeep.c_str()},
                      // The object limit counts the whole load: every base and every template.
                      ChainCase{"TwoFilesOfFourThousandObjects", 1, "tmpl", 4000, ""},
                      ChainCase{"ThreeFilesOfFourThousandObjects", 2, "tmpl", 4000,
                                "the load would make more than 10000 objects"},
                      ChainCase{"SixteenBasesOfSevenHundredObjects", 16, "tmpl", 700,
                                "the load would make more than 10000 objects"}),
    RowName());

} // namespace
} // namespace dr::test

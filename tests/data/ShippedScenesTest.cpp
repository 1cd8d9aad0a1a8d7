// The shipped level scenes are built from shared templates and a base scene with overrides; they
// must give the same scene as the single flat file each one stands for. The flat form of Level1 is
// written out by the test from Level1's own files (tests/data/SceneFlattener.h, nothing kept by
// hand); the night version is that with a few values changed.
//
// Two checks per scene: the engine builds the same object tree from both forms (paths, tags,
// layers, active flags, transforms, component classes and their enabled flags), and the field
// values, with templates written inline and overrides applied, are the same value for value (a
// reference inside a template may be written relative to the template's root).
//
// The failure lists every place that differs.
#include <gtest/gtest.h>


#include "engine/data/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/data/FieldCodec.h"
#include "engine/scene/Light.h"
#include "engine/scene/SceneLighting.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "tests/data/SceneFlattener.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// Set on every expanded object: the scene path that its references resolve from first (the root of
// the template it came from), or "" for objects written in a scene file.
const char* kRootKey = "(references from)";

Json ReadAsset(const std::string& assetPath) {
    std::string text, error;
    EXPECT_TRUE(Assets::ReadText(assetPath, text, error)) << error;
    return text.empty() ? Json::object() : Json::parse(text);
}

std::string Join(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "/" + name; }

Json* FindExpandedIn(Json& objects, const std::string& path) { return Flattener::Find(objects, path); }

// An object as the loader builds it, with templates written inline.
Json ExpandObject(const Json& j, const std::string& parentPath, const std::string& root) {
    std::string path = Join(parentPath, j["name"].get<std::string>());
    Json out = Json::object();
    if (j.contains("template")) {
        out = ExpandObject(ReadAsset(j["template"].get<std::string>())["object"], parentPath, path);
        out.erase("template");
    } else {
        out[kRootKey] = root;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "template") continue;
        if (key == "components") {
            for (const Json& c : it.value()) out["components"].push_back(c);
        } else if (key == "children") {
            for (const Json& c : it.value()) out["children"].push_back(ExpandObject(c, path, root));
        } else if (key != "overrides") {
            out[key] = it.value();
        }
    }
    // A template instance's overrides, by path inside it ("" the instance itself), applied last.
    if (j.contains("overrides"))
        for (auto o = j["overrides"].begin(); o != j["overrides"].end(); ++o) {
            const std::string inner = Flattener::CanonicalPath(o.key());
            Json* obj = inner.empty() || inner == "." ? &out : (out.contains("children") ? FindExpandedIn(out["children"], inner) : nullptr);
            EXPECT_NE(obj, nullptr) << path << ": " << o.key();
            if (obj) Flattener::Apply(*obj, o.value());
        }
    return out;
}

Json* FindExpanded(Json& objects, const std::string& path) {
    std::string first = path.substr(0, path.find('/'));
    for (Json& o : objects)
        if (o["name"] == first) {
            if (first.size() == path.size()) return &o;
            return o.contains("children") ? FindExpanded(o["children"], path.substr(first.size() + 1)) : nullptr;
        }
    return nullptr;
}

// A scene file as the loader builds it: the base expanded, the overrides applied, own objects added.
Json ExpandScene(const Json& file) {
    Json objects = Json::array();
    if (file.contains("base")) objects = ExpandScene(ReadAsset(file["base"].get<std::string>()))["objects"];
    if (file.contains("overrides"))
        for (auto o = file["overrides"].begin(); o != file["overrides"].end(); ++o) {
            Json* obj = FindExpanded(objects, Flattener::CanonicalPath(o.key()));
            EXPECT_NE(obj, nullptr) << o.key();
            if (obj) Flattener::Apply(*obj, o.value());
        }
    if (file.contains("objects"))
        for (const Json& o : file["objects"]) objects.push_back(ExpandObject(o, "", ""));
    return {{"objects", objects}};
}

// Every place where `expanded` differs from `flat`. A text may differ where it is a reference
// from inside a template that names the same object of `scene` as the flat file's path.
void Compare(const Json& flat, const Json& expanded, const std::string& root, const std::string& pointer,
             const Scene& scene, std::vector<std::string>& diffs) {
    if (diffs.size() > 20) return;
    if (flat.is_object() && expanded.is_object()) {
        std::string r = expanded.contains(kRootKey) ? expanded[kRootKey].get<std::string>() : root;
        for (auto it = flat.begin(); it != flat.end(); ++it)
            if (!expanded.contains(it.key())) diffs.push_back(pointer + "/" + it.key() + ": missing");
        for (auto it = expanded.begin(); it != expanded.end(); ++it) {
            if (it.key() == kRootKey) continue;
            if (!flat.contains(it.key())) diffs.push_back(pointer + "/" + it.key() + ": not in the flat file");
            else Compare(flat[it.key()], it.value(), r, pointer + "/" + it.key(), scene, diffs);
        }
        return;
    }
    if (flat.is_array() && expanded.is_array() && flat.size() == expanded.size()) {
        for (size_t i = 0; i < flat.size(); ++i)
            Compare(flat[i], expanded[i], root, pointer + "/" + std::to_string(i), scene, diffs);
        return;
    }
    if (flat == expanded) return;
    if (flat.is_string() && expanded.is_string() && !root.empty()) {
        std::string rel = expanded.get<std::string>();
        const Object* mine = rel.empty() || rel == "." ? scene.FindPath(root) : scene.FindPath(root + "/" + rel);
        if (mine && mine == scene.FindPath(flat.get<std::string>())) return;
    }
    diffs.push_back(pointer + ": " + expanded.dump() + " where the flat file has " + flat.dump());
}

struct SourceCase {
    const char* name;
    // Values of the flat Level1 file that the scene changes: object path, class, field, value.
    std::vector<std::tuple<const char*, const char*, const char*, Json>> changed;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class ShippedScenes : public EngineFixture, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ShippedScenes, GiveTheSameSceneAsTheFlatFile) {
    const SourceCase& c = GetParam();
    // The flat form of Level1, written out from its own files (tests/data/SceneFlattener.h).
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    Json flat = Flattener(scene()).Scene(ReadAsset("scenes/Level1.json"));
    for (const auto& [path, cls, field, value] : c.changed) {
        Json* obj = FindExpanded(flat["objects"], path);
        ASSERT_NE(obj, nullptr) << path;
        for (Json& comp : (*obj)["components"])
            if (comp["class"] == cls) comp["fields"][field] = value;
    }

    std::string flatText = flat.dump();
    engine.Scenes().RegisterBuilder("Flat", [flatText](Scene& s, std::string& error) {
        return LoadSceneText(s, flatText, "Level1 (flat).json", error);
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Flat")) << testing::PrintToString(Log::History());
    std::vector<std::string> fromFlat = DescribeScene(scene(), DescribeFields::No);

    ASSERT_TRUE(engine.Scenes().OpenNow(c.name)) << testing::PrintToString(Log::History());
    std::vector<std::string> fromSource = DescribeScene(scene(), DescribeFields::No);
    ASSERT_EQ(fromSource.size(), fromFlat.size());
    for (size_t i = 0; i < fromFlat.size(); ++i) EXPECT_EQ(fromSource[i], fromFlat[i]) << "object " << i;

    std::vector<std::string> diffs;
    Compare(flat, ExpandScene(ReadAsset(std::string("scenes/") + c.name + ".json")), "", "", scene(), diffs);
    EXPECT_TRUE(diffs.empty()) << testing::PrintToString(diffs);

    // And the changed values reached the components.
    auto* gc = scene().FindPath("GameController")->GetComponent<GameControll>();
    auto* light = scene().FindPath("Player/Head/Camera")->GetComponent<Light>();
    ASSERT_TRUE(gc && light);
    for (const auto& [path, cls, field, value] : c.changed) {
        std::string f = field;
        if (f == "m_needPicturesCount") EXPECT_EQ(gc->m_needPicturesCount, value.get<int>());
        else if (f == "m_cutsceneText") EXPECT_EQ(gc->m_cutsceneText, value.get<std::string>());
        else if (f == "range") EXPECT_FLOAT_EQ(light->range, value.get<float>());
        else if (f == "spotAngle") EXPECT_FLOAT_EQ(light->spotAngle, value.get<float>());
        else if (f == "intensity") EXPECT_FLOAT_EQ(light->intensity, value.get<float>());
        else if (f == "ambient") {
            auto* lighting = scene().FindPath(path)->GetComponent<SceneLighting>();
            ASSERT_NE(lighting, nullptr) << path;
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(lighting->ambient[i], value[size_t(i)].get<float>()) << i;
        } else if (f == "clip") {
            auto* source = scene().FindPath(path)->GetComponent<AudioSource>();
            ASSERT_TRUE(source && source->Clip()) << path;
            EXPECT_EQ(source->Clip()->Path(), value.get<std::string>());
        }
        else if (f.rfind("m_hearing", 0) == 0 || f.rfind("m_search", 0) == 0 || f == "m_summonsToTheEnd") {
            auto* enemy = scene().FindPath(path)->GetComponent<Enemy>();
            ASSERT_NE(enemy, nullptr) << path;
            if (f == "m_hearing") EXPECT_EQ(enemy->m_hearing, value.get<bool>()) << path;
            else if (f == "m_summonsToTheEnd") EXPECT_EQ(enemy->m_summonsToTheEnd, value.get<bool>()) << path;
            else if (f == "m_searchPlaces") EXPECT_EQ(enemy->m_searchPlaces, value.get<int>()) << path;
            else if (f == "m_searchPlaceRadius") EXPECT_FLOAT_EQ(enemy->m_searchPlaceRadius, value.get<float>()) << path;
            else if (f == "m_searchPlaceWait") EXPECT_FLOAT_EQ(enemy->m_searchPlaceWait, value.get<float>()) << path;
            else if (f == "m_searchHuntTime") EXPECT_FLOAT_EQ(enemy->m_searchHuntTime, value.get<float>()) << path;
            else ADD_FAILURE() << "no check for " << f;
        }
        else ADD_FAILURE() << "no check for " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShippedScenes,
    ::testing::Values(
        SourceCase{"Level1", {}},
        // The same building at night: more pictures to find, a new intro, a weaker torch and less
        // ambient light.
        SourceCase{"Level1Night",
                   {{"GameController", "GameControll", "m_needPicturesCount", 8},
                    {"GameController", "GameControll", "m_cutsceneText",
                     "The archive again, after midnight. The batteries are almost gone.\n"
                     "There are more of them now. There are more pictures too."},
                    {"Player/Head/Camera", "Light", "range", 11},
                    {"Player/Head/Camera", "Light", "spotAngle", 45},
                    {"Player/Head/Camera", "Light", "intensity", 2.2},
                    {"Ambience", "AudioSource", "clip", "sounds/ambience_night.wav"},
                    {"Lighting", "SceneLighting", "ambient", {0.035, 0.035, 0.045, 1}},
                    // ...and enemies that hear the player, hunt round the spot where they lost
                    // it and answer a summons to the end.
                    {"Enemies/Stalker", "Enemy", "m_hearing", true},
                    {"Enemies/Stalker", "Enemy", "m_searchPlaces", 3},
                    {"Enemies/Stalker", "Enemy", "m_searchPlaceRadius", 10},
                    {"Enemies/Stalker", "Enemy", "m_searchPlaceWait", 1.5},
                    {"Enemies/Stalker", "Enemy", "m_searchHuntTime", 25},
                    {"Enemies/Stalker", "Enemy", "m_summonsToTheEnd", true},
                    {"Enemies/TwinA", "Enemy", "m_hearing", true},
                    {"Enemies/TwinA", "Enemy", "m_searchPlaces", 3},
                    {"Enemies/TwinA", "Enemy", "m_searchPlaceRadius", 10},
                    {"Enemies/TwinA", "Enemy", "m_searchPlaceWait", 1.5},
                    {"Enemies/TwinA", "Enemy", "m_searchHuntTime", 25},
                    {"Enemies/TwinA", "Enemy", "m_summonsToTheEnd", true},
                    {"Enemies/TwinB", "Enemy", "m_hearing", true},
                    {"Enemies/TwinB", "Enemy", "m_searchPlaces", 3},
                    {"Enemies/TwinB", "Enemy", "m_searchPlaceRadius", 10},
                    {"Enemies/TwinB", "Enemy", "m_searchPlaceWait", 1.5},
                    {"Enemies/TwinB", "Enemy", "m_searchHuntTime", 25},
                    {"Enemies/TwinB", "Enemy", "m_summonsToTheEnd", true}}}),
    RowName());

} // namespace
} // namespace dr::test

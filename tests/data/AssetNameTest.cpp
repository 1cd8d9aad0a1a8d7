// Names of assets in scene files (materials, sprites, plans, clips, sounds): a name that leaves
// the assets folder or its kind's folder, or names a folder or no file, refuses the whole scene
// with one message naming the file, the field's JSON pointer and the reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/data/Assets.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// assets/ with one good file per kind, a folder named like a file, links out of assets/ and out
// of a kind's folder, and a secret next to assets/.
class AssetNameTest : public EngineFixture {
protected:
    void SetUp() override {
        const fs::path a = m_dir / "assets";
        for (const char* d : {"scenes", "shaders", "sprites", "levels", "clips", "sounds", "fonts", "models", "templates",
                              "textures"})
            fs::create_directories(a / d);
        fs::create_directories(m_dir / "secret");
        for (const char* f : {"secret/x.frag", "secret/x.png", "secret/x.plan", "secret/x.json", "secret/x.wav",
                              "secret/x.ttf", "secret/x.gltf", "assets/scenes/x.frag", "assets/scenes/x.png"})
            std::ofstream(m_dir / f) << "secret";
        std::ofstream(a / "shaders/glow.frag") << "void main() {}";
        std::ofstream(a / "sprites/dot.png") << "";
        std::ofstream(a / "textures/dot_albedo.png") << "";
        // A plan is read with its scene, so the good one must be a real plan.
        std::ofstream(a / "levels/a.plan") << "grid:\n#####\n#.s.#\n#####\nlegend:\nmark s: player_start\n";
        std::ofstream(a / "clips/a.json") << R"({"name": "A", "length": 1})";
        std::ofstream(a / "sounds/a.wav") << "";
        std::ofstream(a / "fonts/a.ttf") << "";
        std::ofstream(a / "models/a.gltf") << "";
        std::ofstream(a / "templates/a.json") << R"({"object": {"name": "A"}})";
        for (const char* d : {"shaders/dir.frag", "sprites/dir.png", "levels/dir", "clips/dir", "sounds/dir",
                              "fonts/dir", "models/dir", "templates/dir"})
            fs::create_directories(a / d);
        // Out of the assets folder, through a link inside it.
        fs::create_directory_symlink(m_dir / "secret", a / "out");
        fs::create_symlink(m_dir / "secret/x.frag", a / "shaders/out.frag");
        fs::create_symlink(m_dir / "secret/x.png", a / "sprites/out.png");
        // Inside the assets folder but out of the kind's own folder.
        fs::create_symlink(a / "scenes/x.frag", a / "shaders/side.frag");
        fs::create_symlink(a / "scenes/x.png", a / "sprites/side.png");
        m_root.emplace(a.string());
    }
    void TearDown() override { m_root.reset(); }

    TempFolder m_folder{"darkroom-names"};
    const fs::path& m_dir = m_folder.Path();
    std::optional<UseAssetsRoot> m_root;
};

// A field of an engine class that names an asset, and how a name is written there.
struct FieldKind {
    const char* label;
    const char* cls;
    const char* field;
    bool list;          // an array of names (the pointer ends in /0)
    const char* good;   // a name that loads
    const char* outside; // a name that leads out of assets/ through a link
    const char* folder;  // a name that is a folder
    bool emptyAllowed;  // "" means the field's default
};

const FieldKind kKinds[] = {
    {"Material", "MeshRenderer", "material", false, "glow", "out", "dir", true},
    {"LevelMaterial", "LevelRenderer", "material", false, "glow", "out", "dir", true},
    {"Sprite", "Image", "sprite", false, "dot", "out", "dir", true},
    {"Plan", "LevelGeometry", "plan", false, "levels/a.plan", "out/x.plan", "levels/dir", false},
    {"Clip", "ClipPlayer", "clips", true, "clips/a.json", "out/x.json", "clips/dir", false},
    {"Sound", "AudioSource", "clip", false, "sounds/a.wav", "out/x.wav", "sounds/dir", false},
};

struct BadName {
    const char* label;
    std::string name; // "@outside" / "@folder": the kind's own name for that case
    const char* reason;
};

std::string Quoted(const std::string& name) { return nlohmann::json(name).dump(); }

std::string SceneWith(const FieldKind& k, const std::string& name) {
    const std::string value = k.list ? "[" + Quoted(name) + "]" : Quoted(name);
    return std::string(R"({"objects": [ {"name": "Thing", "components": [ {"class": ")") + k.cls +
           R"(", "fields": {")" + k.field + R"(": )" + value + "}} ]} ]}";
}

TEST_F(AssetNameTest, EveryKindRefusesBadNamesWithFileAndPointerAndLoadsNothing) {
    const BadName bad[] = {
        {"Absolute", "/etc/passwd", "is absolute"},
        {"AbsoluteIntoSecret", (m_dir / "secret/x").string(), "is absolute"},
        {"DotDot", "../secret/x", "climbs out with '..'"},
        {"DotDotDeeper", "a/../../secret/x", "climbs out with '..'"},
        {"LinkOut", "@outside", "leads outside"},
        {"Empty", "", "is empty"},
        {"Nul", std::string("a\0b", 3), "NUL"},
        {"Backslash", "a\\..\\b", "backslash"},
        {"Folder", "@folder", "is a folder"},
        {"Missing", "nothing/here", "does not exist"},
    };
    engine.Scenes().RegisterBuilder("Keep", [](Scene& s, std::string&) {
        s.CreateObject("kept");
        return true;
    });
    for (const FieldKind& k : kKinds) {
        SCOPED_TRACE(k.label);
        {
            // The fixture's good name loads, so each refusal below is the name's doing.
            const std::string json = SceneWith(k, k.good);
            engine.Scenes().RegisterBuilder("Good", [json](Scene& s, std::string& error) {
                return LoadSceneText(s, json, "scenes/Good.json", error);
            });
            ASSERT_TRUE(engine.Scenes().OpenNow("Good")) << testing::PrintToString(Log::History());
        }
        for (const BadName& b : bad) {
            SCOPED_TRACE(b.label);
            if (b.name.empty() && k.emptyAllowed) continue; // below
            const std::string name = b.name == "@outside" ? k.outside : b.name == "@folder" ? k.folder : b.name;
            ASSERT_TRUE(engine.Scenes().OpenNow("Keep"));
            const std::string json = SceneWith(k, name);
            engine.Scenes().RegisterBuilder("Bad", [json](Scene& s, std::string& error) {
                return LoadSceneText(s, json, "scenes/Bad.json", error);
            });
            Log::ClearHistory();
            EXPECT_FALSE(engine.Scenes().OpenNow("Bad"));
            const auto history = Log::History();
            ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
            const std::string pointer = std::string("scenes/Bad.json at /objects/0/components/0/fields/") + k.field +
                                        (k.list ? "/0" : "") + ": ";
            EXPECT_NE(history[0].find(pointer), std::string::npos) << history[0];
            EXPECT_NE(history[0].find(b.reason), std::string::npos) << history[0];
            EXPECT_EQ(engine.Scenes().ActiveName(), "Keep") << "nothing of the refused scene is loaded";
            EXPECT_EQ(engine.ActiveScene()->FindPath("Thing"), nullptr);
        }
    }
}

TEST_F(AssetNameTest, EmptyMaterialAndSpriteMeanTheDefault) {
    for (const FieldKind& k : kKinds) {
        if (!k.emptyAllowed) continue;
        SCOPED_TRACE(k.label);
        OpenJson(SceneWith(k, ""));
        EXPECT_NE(scene().FindPath("Thing"), nullptr);
    }
}

// Material and sprite names stay in their own folder even when a link keeps them inside assets/.
TEST_F(AssetNameTest, MaterialsAndSpritesStayInTheirFolder) {
    std::string full, error;
    EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Material, "side", full, error));
    EXPECT_NE(error.find("the material 'side' leads outside the shaders folder"), std::string::npos) << error;
    EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Sprite, "side", full, error));
    EXPECT_NE(error.find("leads outside the sprites folder"), std::string::npos) << error;
    EXPECT_FALSE(Assets::ResolveAsset(AssetKind::Material, "../scenes/x", full, error));
    EXPECT_NE(error.find("climbs out with '..'"), std::string::npos) << error;
}

// Kinds no scene field names yet (shaders loaded by code, fonts, models) go through the same
// resolver; every kind has its own name in messages.
TEST_F(AssetNameTest, ResolverCoversEveryKind) {
    struct Row {
        AssetKind kind;
        const char* good;
        const char* expected; // relative to assets/
        const char* outside;
    };
    const Row rows[] = {
        {AssetKind::Material, "glow", "shaders/glow.frag", "out"},
        {AssetKind::Shader, "glow", "shaders/glow.frag", "out"},
        {AssetKind::Font, "fonts/a.ttf", "fonts/a.ttf", "out/x.ttf"},
        {AssetKind::Clip, "clips/a.json", "clips/a.json", "out/x.json"},
        {AssetKind::Sound, "sounds/a.wav", "sounds/a.wav", "out/x.wav"},
        {AssetKind::Sprite, "dot", "sprites/dot.png", "out"},
        {AssetKind::Plan, "levels/a.plan", "levels/a.plan", "out/x.plan"},
        {AssetKind::Model, "models/a.gltf", "models/a.gltf", "out/x.gltf"},
        {AssetKind::Template, "templates/a.json", "templates/a.json", "out/x.json"},
        {AssetKind::Texture, "dot", "textures/dot_albedo.png", "out"},
    };
    ASSERT_EQ(std::size(rows), AssetKinds().size());
    for (const Row& r : rows) {
        const std::string kindName = InfoOf(r.kind).name;
        SCOPED_TRACE(kindName);
        std::string full, error;
        ASSERT_TRUE(Assets::ResolveAsset(r.kind, r.good, full, error)) << error;
        EXPECT_EQ(full, (fs::path(Assets::Root()) / r.expected).string());
        for (const std::string& name : {std::string("/etc/passwd"), std::string("../x"), std::string(r.outside),
                                       std::string(), std::string("a\\b"), std::string("none")}) {
            std::string untouched = "untouched";
            EXPECT_FALSE(Assets::ResolveAsset(r.kind, name, untouched, error)) << name;
            EXPECT_EQ(untouched, "untouched");
            EXPECT_EQ(error.rfind("the " + kindName + " '", 0), 0u) << error;
        }
    }
}

} // namespace
} // namespace dr::test

// Named scenes: replacing at once, loading over frames with progress, and bad names.
#include <gtest/gtest.h>

#include "engine/data/ScenePrefetch.h"
#include "engine/input/InputScript.h"
#include "engine/scene/RenderSystem.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

std::vector<std::string> g_events;

struct Announcer : Component {
    std::string id;
    void OnCreate() override { g_events.push_back(GetScene().Name() + ".create"); }
    void OnDestroy() override { g_events.push_back(GetScene().Name() + ".destroy"); }
};

class SceneManagerTest : public EngineFixture {
protected:
    void SetUp() override {
        g_events.clear();
        for (const char* name : {"Menu", "Level"})
            engine.Scenes().RegisterBuilder(name, [](Scene& s, std::string&) {
                s.CreateObject("root")->AddComponent<Announcer>();
                return true;
            });
        ASSERT_TRUE(engine.Scenes().OpenNow("Menu"));
    }
};

TEST_F(SceneManagerTest, LoadSceneReplacesAtTheEndOfTheFrame) {
    struct Switcher : Component {
        void OnFrame() override { GetEngine().Scenes().LoadScene("Level"); }
    };
    engine.ActiveScene()->CreateObject("s")->AddComponent<Switcher>();
    engine.Frame(1.f / 60);
    EXPECT_EQ(engine.Scenes().ActiveName(), "Level");
    EXPECT_EQ(g_events, (std::vector<std::string>{"Menu.create", "Menu.destroy", "Level.create"}));
}

TEST_F(SceneManagerTest, AsyncLoadReportsProgressWithin0To09ThenDone) {
    auto op = engine.Scenes().LoadSceneAsync("Level");
    std::vector<float> progress;
    int frames = 0;
    while (!op->isDone && frames < 10) {
        EXPECT_EQ(engine.Scenes().ActiveName(), "Menu") << "the open scene runs while loading";
        progress.push_back(op->progress);
        engine.Frame(1.f / 60);
        ++frames;
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_EQ(progress, (std::vector<float>{0.f, 0.45f, 0.9f}));
    EXPECT_EQ(engine.Scenes().ActiveName(), "Level");
}

// A scene file's load is shared out over frames by its work: its files a slice of bytes a frame,
// then its build, then its textures a name a frame. The bar moves on every frame, the frames are
// the same on every load of the same scene (the work, not the machine's speed, sets them), and
// recorded input counts the load as the three frames a scene made by code takes, so a recording
// stays in step however many frames the loading scene shows.
TEST_F(SceneManagerTest, AsyncLoadOfASceneFileIsSlicedByItsWorkAndCountsThreeInputFrames) {
    std::vector<std::vector<float>> loads;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(engine.Scenes().OpenNow("Menu"));
        const int64_t inputBefore = engine.InputFrame();
        auto op = engine.Scenes().LoadSceneAsync("Level1");
        std::vector<float> progress;
        int frames = 0;
        while (!op->isDone && !op->failed && frames < 600) {
            progress.push_back(op->progress);
            engine.Frame(1.f / 60);
            ++frames;
        }
        ASSERT_TRUE(op->isDone) << op->error;
        EXPECT_EQ(engine.Scenes().ActiveName(), "Level1");
        EXPECT_EQ(engine.InputFrame() - inputBefore, 3) << "recorded input sees the three steps of old";
        EXPECT_GT(progress.size(), 6u) << "the work is shared out over more than three frames";
        for (size_t i = 1; i < progress.size(); ++i) {
            EXPECT_GT(progress[i], progress[i - 1]) << "the bar moves on every frame (" << i << ")";
            EXPECT_LE(progress[i], 0.9f);
        }
        loads.push_back(progress);
    }
    EXPECT_EQ(loads[0], loads[1]) << "the same frames and steps, the files read or not";
}

// Recorded input during a sliced load: an event stands at the frame number it had when a load
// took three frames, so it still lands in the first frame of the loaded scene.
TEST_F(SceneManagerTest, RecordedInputWaitsOutTheLoadsHeldFrames) {
    InputScript script;
    std::string error;
    const int64_t start = engine.InputFrame();
    // Frames start+1..start+3 are the load's three; start+4 is the loaded scene's first.
    ASSERT_TRUE(InputScript::Parse(std::to_string(start + 4) + " press Interact\n", "t.input", script, error)) << error;
    engine.Router().SetScript(script);
    auto op = engine.Scenes().LoadSceneAsync("Level1");
    int frames = 0;
    bool openedBeforeThePress = false;
    while (!engine.Input().IsButtonHeld("Interact") && frames < 600) {
        openedBeforeThePress = op->isDone;
        engine.Frame(1.f / 60);
        ++frames;
    }
    EXPECT_GT(frames, 4) << "more frames than the three steps of old";
    EXPECT_TRUE(openedBeforeThePress) << "the press came with the loaded scene's first frame";
    EXPECT_EQ(engine.Scenes().ActiveName(), "Level1");
    EXPECT_EQ(engine.InputFrame(), start + 4);
}

// What a load uploads ahead of the first draw: every texture set and sprite the scene's mesh
// renderers, level renderers and images name, inactive ones too, each once, in scene order (a
// sprite on a mesh wins over its texture set, as it is drawn).
TEST_F(SceneManagerTest, ALoadListsTheTexturesAndSpritesItsSceneDrawsOnce) {
    engine.Scenes().RegisterBuilder("Drawn", [](Scene& s, std::string& error) {
        return LoadSceneText(s, R"({"objects": [
            {"name": "Level", "components": [{"class": "LevelRenderer", "fields": {"floorTextures": "tiles",
                "wallTextures": "plaster", "ceilingTextures": "", "doorFrameTextures": "plaster"}}]},
            {"name": "Box", "components": [{"class": "MeshRenderer", "fields": {"mesh": "cube", "textures": "wood"}}]},
            {"name": "Card", "active": false, "components": [{"class": "MeshRenderer",
                "fields": {"mesh": "quad", "textures": "metal", "sprite": "icon_key"}}]},
            {"name": "Canvas", "components": [{"class": "RectTransform"}], "children": [
                {"name": "Icon", "components": [{"class": "RectTransform"}, {"class": "Image", "fields": {"sprite": "icon_key"}}]},
                {"name": "Plain", "components": [{"class": "RectTransform"}, {"class": "Image"}]}]},
            {"name": "Box2", "components": [{"class": "MeshRenderer", "fields": {"mesh": "cube", "textures": "wood"}}]}]})",
                             "Drawn.json", error);
    });
    auto op = engine.Scenes().LoadSceneAsync("Drawn");
    int frames = 0;
    for (; frames < 20 && !op->isDone && !op->failed; ++frames) engine.Frame(1.f / 60);
    ASSERT_TRUE(op->isDone) << op->error;
    EXPECT_EQ(frames, 3 + 4) << "the three steps and one frame a name";
    const std::vector<std::string> names = engine.ActiveScene()->System<RenderSystem>().PreloadNames();
    EXPECT_EQ(names, (std::vector<std::string>{"textures:tiles", "textures:plaster", "textures:wood", "sprite:icon_key"}));
}

TEST_F(SceneManagerTest, ReadingAheadListsEachAssetOfTheFileItsBaseAndTemplatesOnce) {
    TempAssets assets;
    assets.Write("scenes/Base.json", R"({ "objects": [ { "name": "B", "components": [
        { "class": "ModelRenderer", "fields": { "model": "models/a.glb" } } ] } ] })");
    assets.Write("templates/T.json", R"({ "object": { "name": "T", "components": [
        { "class": "AudioSource", "fields": { "clip": "sounds/x.wav" } },
        { "class": "ModelRenderer", "fields": { "model": "models/a.glb" } } ] } })");
    assets.Write("scenes/S.json", R"({ "base": "scenes/Base.json",
        "overrides": { "B": { "ModelRenderer": { "model": "models/b.glb" } } },
        "objects": [ { "name": "I", "template": "templates/T.json" },
                     { "name": "C", "components": [
                         { "class": "Camera", "fields": { "fieldOfView": 60 } },
                         { "class": "NoSuchClass", "fields": { "model": "models/c.glb" } },
                         { "class": "ClipPlayer", "fields": { "clips": ["clips/k.json", "clips/k.json"] } } ] } ] })");
    assets.Write("models/a.glb", std::string(1000, 'a'));
    assets.Write("models/b.glb", std::string(10, 'b'));
    assets.Write("sounds/x.wav", std::string(100, 'x'));
    assets.Write("clips/k.json", "{");

    ScenePrefetch ahead("scenes/S.json");
    // The base first (it is built first), then the overrides, then the objects in file order.
    EXPECT_EQ(ahead.Names(), (std::vector<std::string>{"models/a.glb", "models/b.glb", "sounds/x.wav", "clips/k.json"}));
    EXPECT_EQ(ahead.TotalBytes(), 1111u);
    // Half of the bytes: the first file alone is more than that, so one file is read.
    EXPECT_FALSE(ahead.ReadBytes(ahead.TotalBytes() / 2));
    EXPECT_EQ(ahead.Done(), 1u);
    // The split nearest the share: the sound (100) would overshoot 15 by more than half itself.
    EXPECT_FALSE(ahead.ReadBytes(15));
    EXPECT_EQ(ahead.Done(), 2u);
    // Files that are no model, sound or clip are left to the build to refuse, quietly here.
    EXPECT_TRUE(ahead.ReadAll());
    EXPECT_EQ(ahead.Done(), 4u);
    EXPECT_EQ(ScenePrefetch("scenes/Missing.json").Count(), 0u);
}

TEST_F(SceneManagerTest, UnknownSceneFailsWithAMessageAndTheOpenSceneStays) {
    Log::ClearHistory();
    auto op = engine.Scenes().LoadSceneAsync("Nowhere");
    EXPECT_TRUE(op->failed);
    EXPECT_FALSE(op->isDone);
    EXPECT_TRUE(Log::Contains("no scene named 'Nowhere'"));
    engine.Scenes().LoadScene("Nowhere");
    engine.Frame(1.f / 60);
    EXPECT_EQ(engine.Scenes().ActiveName(), "Menu");
    EXPECT_TRUE(engine.Scenes().LoadSceneAsync("")->failed);
}

TEST_F(SceneManagerTest, ShippedScenesLoad) {
    for (const char* name : {"Start", "Loading", "MainMenu", "Level1", "Level1Night", "Ward"}) {
        Log::ClearHistory();
        EXPECT_TRUE(engine.Scenes().OpenNow(name)) << testing::PrintToString(Log::History());
        engine.Frame(1.f / 60);
    }
}

} // namespace
} // namespace dr::test

// Named scenes: replacing at once, loading over frames with progress, and bad names.
#include <gtest/gtest.h>

#include "engine/data/ScenePrefetch.h"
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

TEST_F(SceneManagerTest, AsyncLoadOfASceneFileKeepsTheSameThreeSteps) {
    // Reading the file's assets ahead shares out the work, not the frames: the same steps as a
    // scene made by code, so a run and its recorded input stay in step.
    auto op = engine.Scenes().LoadSceneAsync("Level1");
    std::vector<float> progress;
    int frames = 0;
    while (!op->isDone && !op->failed && frames < 10) {
        progress.push_back(op->progress);
        engine.Frame(1.f / 60);
        ++frames;
    }
    ASSERT_TRUE(op->isDone) << op->error;
    EXPECT_EQ(progress, (std::vector<float>{0.f, 0.45f, 0.9f}));
    EXPECT_EQ(engine.Scenes().ActiveName(), "Level1");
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

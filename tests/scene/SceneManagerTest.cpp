// Named scenes: replacing at once, loading over frames with progress, and bad names.
#include <gtest/gtest.h>

#include "tests/support/EngineFixture.h"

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
    for (const char* name : {"Start", "Loading", "MainMenu", "Level1", "Level1Night"}) {
        Log::ClearHistory();
        EXPECT_TRUE(engine.Scenes().OpenNow(name)) << testing::PrintToString(Log::History());
        engine.Frame(1.f / 60);
    }
}

} // namespace
} // namespace dr::test

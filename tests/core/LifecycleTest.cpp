// The component lifecycle and frame order the gameplay relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// Checks the order of component callbacks by logging each one as "id.event" in one shared list and
// comparing it with an exact sequence. A test builds its objects in the function given to Open,
// advances the scene with Frames, then reads the log. The list outlives each test, so the
// fixture's constructor empties it. Several tests also clear it midway, so that only the callbacks
// of the step under test are compared.
std::vector<std::string> g_calls;

struct Recorder : Component {
    std::string id;
    void OnCreate() override { g_calls.push_back(id + ".create"); }
    void OnEnable() override { g_calls.push_back(id + ".enable"); }
    void OnStart() override { g_calls.push_back(id + ".start"); }
    void OnFrame() override { g_calls.push_back(id + ".frame"); }
    void OnDisable() override { g_calls.push_back(id + ".disable"); }
    void OnDestroy() override { g_calls.push_back(id + ".destroy"); }
};

// Runs first, whatever its place in the scene: the game controller's kind of class.
struct EarlyRecorder : Recorder {
    // Lower values go first: this class beats a plain Recorder, which sets no order, and
    // Deactivator at -200 is meant to come before both.
    static constexpr int kExecutionOrder = -100;
};

// Deactivates another object during its creation, as the game controller does with enemies.
struct Deactivator : Component {
    static constexpr int kExecutionOrder = -200;
    Object* victim = nullptr;
    void OnCreate() override {
        g_calls.push_back("deactivator.create");
        // Runs inside the creation pass, before the victim's own turn, so victim must be set while
        // the scene is still being built.
        victim->SetActive(false);
    }
};

// The id is set only after AddComponent returns. That is early enough inside Open's function,
// because OnCreate waits until that function is done. In a running scene OnCreate would already
// have logged an empty id.
template <class T>
T* Add(Object* o, const std::string& id) {
    T* r = o->AddComponent<T>();
    r->id = id;
    return r;
}

class LifecycleTest : public EngineFixture {
protected:
    LifecycleTest() { g_calls.clear(); }
};

TEST_F(LifecycleTest, CreationFollowsClassOrderThenSceneOrder) {
    Open([](Scene& s) {
        Add<Recorder>(s.CreateObject("a"), "a");
        Add<EarlyRecorder>(s.CreateObject("b"), "b");
        Add<Recorder>(s.CreateObject("c"), "c");
    });
    // Create and enable come as a pair for each component, not as two passes: b is enabled before
    // a is created. b leads by its class order, a and c follow in scene order.
    std::vector<std::string> expected{"b.create", "b.enable", "a.create", "a.enable", "c.create", "c.enable"};
    EXPECT_EQ(g_calls, expected);
    g_calls.clear();
    Frames(1);
    // Here there are two passes: every start comes before the first frame callback.
    expected = {"b.start", "a.start", "c.start", "b.frame", "a.frame", "c.frame"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(LifecycleTest, ObjectDeactivatedBeforeItsTurnIsCreatedWhenActivated) {
    Object* enemy = nullptr;
    Open([&](Scene& s) {
        // The enemy is made before the controller, so scene order alone would create it first;
        // only the execution order puts the controller ahead.
        enemy = s.CreateObject("enemy");
        auto* d = s.CreateObject("controller")->AddComponent<Deactivator>();
        d->victim = enemy;
        Add<Recorder>(enemy, "enemy");
    });
    EXPECT_EQ(g_calls, std::vector<std::string>{"deactivator.create"});
    Frames(2);
    EXPECT_EQ(g_calls, std::vector<std::string>{"deactivator.create"}) << "an inactive object gets no callbacks";
    g_calls.clear();
    enemy->SetActive(true);
    // Activation runs the overdue create and enable at once, inside SetActive. Start still waits
    // for the next frame.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enemy.create", "enemy.enable"}));
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enemy.create", "enemy.enable", "enemy.start", "enemy.frame"}));
}

TEST_F(LifecycleTest, DeactivatingDisablesAndReactivatingEnablesWithoutNewCreate) {
    Object* o = nullptr;
    Open([&](Scene& s) {
        o = s.CreateObject("o");
        // The recorder sits on a child, so its callbacks show that toggling the parent reaches
        // down the hierarchy.
        Add<Recorder>(s.CreateObject("child", o), "r");
    });
    Frames(1);
    g_calls.clear();
    o->SetActive(false);
    Frames(1);
    o->SetActive(true);
    Frames(1);
    // No second create or start: both happen once in a component's life, while enable follows each
    // activation.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.disable", "r.enable", "r.frame"}));
    EXPECT_TRUE(o->Child(0)->ActiveSelf());
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameAndStartsWhenFirstEnabled) {
    Recorder* r = nullptr;
    Open([&](Scene& s) {
        r = Add<Recorder>(s.CreateObject("o"), "r");
        // Disabled before creation, on an active object: OnCreate still runs, but enable and start
        // are held back until SetEnabled(true).
        r->SetEnabled(false);
    });
    Frames(2);
    EXPECT_EQ(g_calls, std::vector<std::string>{"r.create"});
    r->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.frame"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndHandlesReportGone) {
    struct SelfDestroyer : Component {
        int frames = 0;
        void OnFrame() override {
            ++frames;
            GetScene().Destroy(&GetObject());
            // Still here for the rest of this frame.
            EXPECT_FALSE(GetObject().IsDestroyed());
        }
    };
    Object* o = nullptr;
    Open([&](Scene& s) {
        o = s.CreateObject("o");
        o->AddComponent<SelfDestroyer>();
        Add<Recorder>(s.CreateObject("child", o), "child");
    });
    // Taken while the object is alive. After the frame the raw pointer o dangles, and only the Ref
    // can be asked about it.
    Ref<Object> ref(o);
    Frames(1);
    EXPECT_TRUE(ref.IsGone());
    EXPECT_FALSE(ref);
    EXPECT_EQ(scene().FindPath("o"), nullptr);
    // The child goes with its parent. As its destroy is the last entry, the disable looked for
    // below must have come earlier.
    EXPECT_EQ(g_calls.back(), "child.destroy");
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "child.disable"), g_calls.end());
}

TEST_F(LifecycleTest, DestroyNowFromOwnCallbackIsSafeAndImmediate) {
    struct Killer : Component {
        Object* target = nullptr;
        void OnFrame() override {
            // Unlike Destroy, this removes the target within the call, so the path look-up on the
            // next line already fails.
            GetScene().DestroyNow(target);
            EXPECT_EQ(GetScene().FindPath("target"), nullptr);
            GetScene().DestroyNow(&GetObject()); // itself, mid-callback
        }
    };
    Object* target = nullptr;
    Open([&](Scene& s) {
        target = s.CreateObject("target");
        Add<Recorder>(target, "t");
        s.CreateObject("killer")->AddComponent<Killer>()->target = target;
    });
    // The killer is gone after the first frame, so the second cannot use its stale target pointer
    // again; it shows that the scene still runs with both objects removed.
    Frames(2);
    EXPECT_EQ(scene().Roots().size(), 0u);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "t.frame"), 1) << "the target ran before the killer";
}

struct LateRecorder : Recorder {
    LateRecorder() { id = "late"; } // OnCreate runs inside AddComponent, before a caller could set it
};

TEST_F(LifecycleTest, ComponentsAddedDuringFrameStartNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void OnFrame() override {
            // Spawns once only. Without this the second frame would add another late object and
            // its create and enable entries to the log.
            if (done) return;
            done = true;
            GetScene().CreateObject("late")->AddComponent<LateRecorder>();
        }
    };
    Open([](Scene& s) { s.CreateObject("spawner")->AddComponent<Spawner>(); });
    Frames(1);
    // Adding to a live scene creates and enables within the call, but the new component gets
    // neither start nor frame in the frame that made it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late.create", "late.enable"}));
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"late.create", "late.enable", "late.start", "late.frame"}));
}

TEST_F(LifecycleTest, ClosingTheSceneDisablesAndDestroysEverything) {
    Open([](Scene& s) { Add<Recorder>(s.CreateObject("o"), "r"); });
    Frames(1);
    g_calls.clear();
    // No frame follows: closing must deliver both callbacks before it returns.
    engine.Scenes().CloseAll();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r.disable", "r.destroy"}));
}

} // namespace
} // namespace dr::test

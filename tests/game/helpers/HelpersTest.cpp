// The small helpers of the scenes: DisableOnGame hides a marker's mesh, AnimationEvent makes the
// calls a clip's event names.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/MeshRenderer.h"
#include "game/helpers/AnimationEvent.h"
#include "game/helpers/DisableOnGame.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// Checks two scene helpers through the engine's own paths: one test builds an object in code and
// lets the scene start it, the other loads JSON and calls the operation by name, as a clip would.
// The calls land in Counter, whose list shows both their arguments and their order.
class HelpersTest : public EngineFixture {};

TEST_F(HelpersTest, DisableOnGameHidesOnlyTheMesh) {
    Object* o = nullptr;
    Open([&](Scene& s) {
        o = s.CreateObject("marker");
        o->AddComponent<MeshRenderer>();
        o->AddComponent<DisableOnGame>();
        o->AddComponent<AnimationEvent>();
    });
    EXPECT_FALSE(o->GetComponent<MeshRenderer>()->Enabled());
    // The test never sets m_meshRenderer, so the helper must have found the renderer on its own
    // object.
    EXPECT_EQ(o->GetComponent<DisableOnGame>()->m_meshRenderer, o->GetComponent<MeshRenderer>());
    EXPECT_TRUE(o->ActiveInHierarchy());
    EXPECT_TRUE(o->GetComponent<AnimationEvent>()->IsLive());
}

struct Counter : Component {
    std::vector<int> seen;
    void Add(int v) { seen.push_back(v); }
};

} // namespace

// Makes Add callable by name from the scene's JSON.
DR_REGISTER(Counter, c) { c.Operation("Add", &Counter::Add); }

namespace {

TEST_F(HelpersTest, AnimationEventMakesItsCallsInOrderAndAnEmptyOneDoesNothing) {
    OpenJson(R"({"objects": [
      {"name": "Door", "components": [ {"class": "AnimationEvent", "fields": {"m_Event": [
          {"target": "Log", "component": "Counter", "operation": "Add", "arg": 1},
          {"target": "Log", "component": "Counter", "operation": "Add", "arg": 2} ]}} ]},
      {"name": "Quiet", "components": [ {"class": "AnimationEvent"} ]},
      {"name": "Log", "components": [ {"class": "Counter"} ]} ]})");
    // A clip's event names the operation on its object.
    EXPECT_EQ(CallOperation(*scene().FindPath("Door"), "MyNewAnimationEvent"), 1);
    // The result counts operations found and called, not the entries in m_Event, so an empty list
    // still gives 1.
    EXPECT_EQ(CallOperation(*scene().FindPath("Quiet"), "MyNewAnimationEvent"), 1);
    EXPECT_EQ(scene().FindPath("Log")->GetComponent<Counter>()->seen, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace dr::test

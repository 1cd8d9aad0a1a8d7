// The level's doors on the enemies' navigation mesh: each plan door gets polygons there, and one
// the mesh finds no way through is named in the log; the shipped level says nothing about its
// doors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/scene/SceneManager.h"

namespace dr::test {
namespace {

// Opens `plan` (a path in the assets folder, or the plan given) in a fresh engine without a
// cache; the log of the build is left in Log::History().
void Open(const std::string& planPath, std::shared_ptr<LevelPlan> plan = nullptr) {
    Log::ClearHistory();
    Engine engine{EngineConfig{}};
    engine.Scenes().RegisterBuilder("Level", [&](Scene& s, std::string&) {
        auto* g = s.CreateObject("Level")->AddComponent<LevelGeometry>();
        if (plan) g->plan.plan = plan;
        else g->plan = planPath;
        return true;
    });
    ASSERT_TRUE(engine.Scenes().OpenNow("Level"));
    ASSERT_TRUE(engine.ActiveScene()->System<NavSystem>().IsBuilt());
}

TEST(LevelNavDoors, TheShippedLevelsDoorsAllHaveAWayThrough) {
    Open("levels/level1.plan");
    EXPECT_FALSE(Log::Contains("covers no walkable floor")) << testing::PrintToString(Log::History());
    EXPECT_FALSE(Log::Contains("leaves no way through"));
}

TEST(LevelNavDoors, ADoorTooNarrowForAnEnemyIsNamed) {
    // Two rooms joined by door D, 0.5 wide: a player squeezes through, an enemy does not.
    const std::string text =
        "grid:\n#####\n#.s.#\n##D##\n#...#\n#####\nlegend:\nmark s: player_start\ndoor D: cat_flap width 0.5\n";
    auto plan = std::make_shared<LevelPlan>();
    std::string error;
    ASSERT_TRUE(ParseLevelPlan(text, "levels/narrow.plan", *plan, error)) << error;
    Open("", plan);
    EXPECT_TRUE(Log::Contains("Level: levels/narrow.plan: door 'cat_flap' (D) leaves no way through for an enemy of radius 0.35"))
        << testing::PrintToString(Log::History());
    EXPECT_FALSE(Log::Contains("covers no walkable floor")) << "the door stands on floor; the agent is too wide for it";
}

} // namespace
} // namespace dr::test

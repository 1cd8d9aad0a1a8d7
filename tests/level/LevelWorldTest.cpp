// The shipped level as a scene: its collider stops walkers and rays, trigger volumes report
// walkers and agents, agents find their way around walls and through doors, and a shut
// navigation door blocks the only way into a room.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/prefs/Prefs.h"
#include "tests/support/WorldFixture.h"

namespace dr::test {
namespace {

using LevelWorld = WorldFixture;

// ---- walls and rays ----

struct WallCase {
    const char* name;
    Vec3 velocity;  // units per second
    int axis;       // 0 = x, 2 = z
    float stopAt;   // expected feet coordinate on that axis once blocked (wall face -+ radius)
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class WalkIntoWall : public LevelWorld, public ::testing::WithParamInterface<WallCase> {};

// The lobby spans x 2..12, z 2..22 (columns 1-5, rows 14-23); player_start is at (7, 0, 9).
TEST_P(WalkIntoWall, StopsAtTheWallAndStaysOnTheFloor) {
    const WallCase& c = GetParam();
    OpenLevel();
    Object* player = AddWalker("Player", Marker("player_start"), c.velocity);
    Frames(240); // 4 s at 4 units a second: far past the wall
    auto* cc = player->GetComponent<CharacterController>();
    float radius = cc->radius;
    EXPECT_NEAR(player->Position()[c.axis], c.stopAt, radius * 0.1f) << "radius " << radius;
    EXPECT_NEAR(player->Position().y, 0.f, 0.05f);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_LT(glm::length(cc->Velocity()), 0.2f) << "pressing into the wall barely moves";
}

INSTANTIATE_TEST_SUITE_P(Lobby, WalkIntoWall,
                         ::testing::Values(WallCase{"East", {4, 0, 0}, 0, 12.f - 0.5f},
                                           WallCase{"West", {-4, 0, 0}, 0, 2.f + 0.5f},
                                           WallCase{"South", {0, 0, -4}, 2, 2.f + 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RayCase {
    const char* name;
    Vec3 direction;
    float distance; // from the lobby's centre (7, 1.5, 12)
    Vec3 normal;
};
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

class RayFromLobbyCentre : public LevelWorld, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayFromLobbyCentre, HitsTheLevelAtTheWallDistance) {
    const RayCase& c = GetParam();
    OpenLevel();
    Vec3 origin = RoomCentre("lobby");
    ASSERT_NEAR(origin.x, 7.f, 1e-4f);
    ASSERT_NEAR(origin.z, 12.f, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Raycast(scene(), origin, c.direction, hit, 100.f));
    EXPECT_EQ(hit.object, scene().FindPath("Level"));
    EXPECT_EQ(hit.collider, Level().Collider());
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(glm::length(hit.point - (origin + glm::normalize(c.direction) * c.distance)), 0.f, 1e-3f);
    EXPECT_NEAR(glm::dot(hit.normal, c.normal), 1.f, 1e-3f);

    RaycastHit none;
    EXPECT_FALSE(Raycast(scene(), origin, c.direction, none, c.distance - 0.01f)) << "shorter than the wall";
    EXPECT_FALSE(Raycast(scene(), origin, c.direction, none, 100.f, 1u << 5)) << "the level is on layer 0";
}

INSTANTIATE_TEST_SUITE_P(Lobby, RayFromLobbyCentre,
                         ::testing::Values(RayCase{"East", {1, 0, 0}, 5.f, {-1, 0, 0}},
                                           RayCase{"West", {-3, 0, 0}, 5.f, {1, 0, 0}},
                                           RayCase{"Ceiling", {0, 1, 0}, 1.5f, {0, -1, 0}},
                                           RayCase{"Floor", {0, -1, 0}, 1.5f, {0, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelWorld, SphereCastStopsItsCentreOneRadiusFromTheWall) {
    OpenLevel();
    RaycastHit hit;
    ASSERT_TRUE(SphereCast(scene(), RoomCentre("lobby"), 0.4f, {1, 0, 0}, hit, 100.f));
    EXPECT_NEAR(hit.distance, 5.f - 0.4f, 1e-3f);
    EXPECT_EQ(hit.object, scene().FindPath("Level"));
}

TEST_F(LevelWorld, CrouchedControllerFitsUnderTheCrawlCeilingStandingOneDoesNot) {
    // Storage (x 2..10) opens east into the crawl duct (ceiling 1.2) along row 8 (z 32..34).
    OpenLevel();
    Object* player = AddWalker("Player", {6.f, 0.f, 33.f}, {3, 0, 0});
    Frames(180);
    EXPECT_LT(player->Position().x, 10.f) << "standing, the low ceiling stops it";

    auto* cc = player->GetComponent<CharacterController>();
    cc->height = 1.f; // crouched, changed at run time
    cc->centre = {0.f, 0.5f, 0.f};
    Frames(120);
    EXPECT_GT(player->Position().x, 11.5f) << "crouched, it walks into the duct";
    EXPECT_NEAR(player->Position().y, 0.f, 0.05f);
}

// ---- triggers ----

struct TriggerCase {
    const char* name;
    bool agent; // a NavAgent instead of a CharacterController
};
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TriggerWalkThrough : public LevelWorld, public ::testing::WithParamInterface<TriggerCase> {};

// The corridor runs along z 24..26; the volume stands across it at x 20.
TEST_P(TriggerWalkThrough, ReportsEnterStayLeaveToBothSides) {
    OpenLevel();
    Object* volume = AddTriggerBox("Volume", {20.f, 1.f, 25.f}, {1.f, 2.f, 2.f});
    auto* volumeLog = volume->AddComponent<ContactLog>();
    Object* mover;
    if (GetParam().agent) {
        NavAgent* agent = AddAgent("Mover", Marker("patrol_1"));
        agent->SetDestination(Marker("patrol_2"));
        mover = &agent->GetObject();
    } else {
        mover = AddWalker("Mover", {14.f, 0.f, 25.f}, {4, 0, 0});
    }
    auto* moverLog = mover->AddComponent<ContactLog>();
    ASSERT_TRUE(RunUntil([&] { return mover->Position().x > 26.f; }, 600)) << mover->Position().x;
    Frames(2);

    std::vector<std::string> expected{"enter:Mover", "stay:Mover", "leave:Mover"};
    EXPECT_EQ(volumeLog->Folded(), expected);
    expected = {"enter:Volume", "stay:Volume", "leave:Volume"};
    EXPECT_EQ(moverLog->Folded(), expected) << "the level's static floor never counts";
    EXPECT_GT(volumeLog->Count("stay:Mover"), 3);
    EXPECT_EQ(volumeLog->Count("stay:Mover"), moverLog->Count("stay:Volume"));
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerWalkThrough,
                         ::testing::Values(TriggerCase{"Controller", false}, TriggerCase{"NavAgent", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelWorld, CallbackDestroyingTheOtherSideIsSafeAndStopsItsEvents) {
    // A volume whose component destroys whatever enters it.
    struct Killer : Component {
        void OnTriggerEnter(const Contact& c) override { GetScene().DestroyNow(c.other); }
    };
    OpenLevel();
    Object* volume = AddTriggerBox("Volume", {20.f, 1.f, 25.f}, {1.f, 2.f, 2.f});
    volume->AddComponent<Killer>();
    auto* log = volume->AddComponent<ContactLog>(); // after the killer: told nothing of the gone walker
    Ref<Object> walker(AddWalker("Mover", {18.f, 0.f, 25.f}, {4, 0, 0}));
    Frames(60);
    EXPECT_FALSE(walker);
    EXPECT_TRUE(log->events.empty()) << testing::PrintToString(log->events);
}

TEST_F(LevelWorld, DisabledTriggerReportsLeaveAndIsQuietUntilEnabled) {
    OpenLevel();
    Object* volume = AddTriggerBox("Volume", {7.f, 1.f, 9.f}, {3.f, 2.f, 3.f});
    Object* player = AddWalker("Player", Marker("player_start"), {0, 0, 0});
    auto* log = player->AddComponent<ContactLog>();
    Frames(3);
    ASSERT_EQ(log->Count("enter:Volume"), 1);
    volume->GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(log->Folded().back(), "leave:Volume");
    size_t quiet = log->events.size();
    Frames(3);
    EXPECT_EQ(log->events.size(), quiet);
    volume->GetComponent<BoxCollider>()->SetEnabled(true);
    Frames(2);
    EXPECT_EQ(log->Count("enter:Volume"), 2);
}

TEST_F(LevelWorld, DroppedBoxFallsOntoTheFloorAndBothSidesHearTheHit) {
    OpenLevel();
    Object* box = scene().CreateObject("Crate");
    box->SetPosition({7.f, 2.f, 12.f});
    box->AddComponent<Rigidbody>()->SetMass(5.f);
    box->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
    auto* boxLog = box->AddComponent<ContactLog>();
    auto* levelLog = scene().FindPath("Level")->AddComponent<ContactLog>();
    Frames(120);
    EXPECT_NEAR(box->Position().y, 0.25f, 0.03f) << "resting on the floor";
    EXPECT_EQ(boxLog->Count("hit:Level"), 1);
    EXPECT_EQ(levelLog->Count("hit:Crate"), 1);
}

TEST_F(LevelWorld, PausedGameDoesNotStepTheWorld) {
    OpenLevel();
    Object* box = scene().CreateObject("Crate");
    box->SetPosition({7.f, 2.f, 12.f});
    box->AddComponent<Rigidbody>();
    box->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
    engine.GetTime().timeScale = 0.f;
    Frames(30);
    EXPECT_EQ(box->Position().y, 2.f);
    engine.GetTime().timeScale = 1.f;
    Frames(30);
    EXPECT_LT(box->Position().y, 2.f);
}

// ---- navigation ----

TEST_F(LevelWorld, AgentWalksAroundWallsAndStopsAtItsStoppingDistance) {
    // From the lobby to the office next door: the wall between them sends it out through the
    // corridor and the plain door (or the spine).
    OpenLevel();
    NavAgent* agent = AddAgent("Enemy", Marker("player_start"));
    agent->stoppingDistance = 1.f;
    Vec3 target = Marker("patrol_6");
    ASSERT_TRUE(agent->SetDestination(target));
    Object& o = agent->GetObject();
    bool stayedOnFloor = true;
    bool arrived = RunUntil([&] {
        stayedOnFloor = stayedOnFloor && OnWalkableCell(o.Position());
        return agent->HasArrived();
    }, 1200);
    ASSERT_TRUE(arrived) << "at " << o.Position().x << ", " << o.Position().z;
    EXPECT_TRUE(stayedOnFloor);
    Frames(30); // it brakes to a stop at its acceleration
    float left = glm::length(Vec3(o.Position().x - target.x, 0.f, o.Position().z - target.z));
    EXPECT_GT(left, 0.85f);
    EXPECT_LT(left, 1.25f);
    Vec3 rest = o.Position();
    Frames(30);
    EXPECT_LT(glm::length(o.Position() - rest), 1e-3f) << "stays put";
    EXPECT_LT(glm::length(agent->Velocity()), 0.05f);
}

// Far more agents than a crowd is first made for: every one joins the level's navigation and
// walks toward the patrol point farthest from it.
TEST_F(LevelWorld, ThreeHundredAgentsInOneSceneAllMove) {
    OpenLevel();
    std::vector<Vec3> targets;
    for (int i = 1; i <= 8; ++i) targets.push_back(Marker("patrol_" + std::to_string(i)));
    std::vector<NavAgent*> agents;
    std::vector<Vec3> starts;
    // Cell centres of the walkable floor, one agent a cell, in grid order.
    const LevelPlan& plan = Level().Plan();
    for (int r = 0; r < 64 && agents.size() < 300; ++r)
        for (int c = 0; c < 64 && agents.size() < 300; ++c) {
            if (plan.CellAt(c, r) != CellKind::Floor) continue;
            const Vec3 at = plan.CellCentre(c, r);
            NavAgent* a = AddAgent("Agent" + std::to_string(agents.size()), at, "Enemy", 2.f);
            a->radius = 0.3f;
            agents.push_back(a);
            starts.push_back(at);
        }
    ASSERT_EQ(agents.size(), 300u) << "the level has room for 300";
    Frames(1);
    for (size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = agents[i]->GetObject().Position();
        const auto far = std::max_element(targets.begin(), targets.end(), [&](const Vec3& a, const Vec3& b) {
            return glm::distance(a, p) < glm::distance(b, p);
        });
        ASSERT_TRUE(agents[i]->IsOnNavMesh()) << agents[i]->GetObject().Name();
        ASSERT_TRUE(agents[i]->SetDestination(*far));
    }
    // Those at the back of a packed room wait for the doorway to clear: each gets 10 s to go a unit.
    std::vector<bool> moved(agents.size(), false);
    for (int f = 0; f < 600; ++f) {
        Frames(1);
        for (size_t i = 0; i < agents.size(); ++i)
            moved[i] = moved[i] || glm::distance(agents[i]->GetObject().Position(), starts[i]) >= 1.f;
    }
    int still = 0;
    std::string which;
    for (size_t i = 0; i < agents.size(); ++i)
        if (!moved[i]) {
            ++still;
            which += " " + agents[i]->GetObject().Name();
        }
    EXPECT_EQ(still, 0) << which;
}

TEST_F(LevelWorld, AgentFacesWhereItWalks) {
    OpenLevel();
    NavAgent* agent = AddAgent("Enemy", Marker("patrol_1")); // corridor, looking north at first
    agent->angularSpeed = 720.f;
    agent->SetDestination(Marker("patrol_2"));            // due east along the corridor
    Frames(60);
    Vec3 f = agent->GetObject().Forward();
    EXPECT_NEAR(f.x, 1.f, 0.05f);
    EXPECT_NEAR(f.y, 0.f, 1e-4f);
}

TEST_F(LevelWorld, DisabledAgentStandsAndWalksOnceEnabled) {
    OpenLevel();
    NavAgent* agent = AddAgent("Enemy", Marker("patrol_1"));
    agent->SetEnabled(false);
    agent->SetDestination(Marker("patrol_2"));
    Vec3 start = agent->GetObject().Position();
    Frames(60);
    EXPECT_EQ(agent->GetObject().Position(), start);
    EXPECT_EQ(agent->Velocity(), Vec3(0.f));
    agent->SetEnabled(true);
    Frames(60);
    EXPECT_GT(agent->GetObject().Position().x, start.x + 3.f);
}

TEST_F(LevelWorld, ShutNavDoorBlocksTheOnlyWayInAndOpeningItLetsTheAgentThrough) {
    // The generator room (z 28..48, x 42..52) is reached only through door_key (x 42..44, z 26..28).
    OpenLevel(R"(, {"name": "KeyDoor", "components": [ {"class": "NavDoor", "fields": {"doorName": "door_key"}} ]})");
    auto* door = scene().FindPath("KeyDoor")->GetComponent<NavDoor>();
    ASSERT_TRUE(scene().FindSystem<NavSystem>()->HasDoor("door_key"));
    door->SetPassable(false);
    NavAgent* agent = AddAgent("Enemy", Marker("patrol_2"));
    Vec3 target = Marker("spawn_4"); // inside the generator room
    agent->SetDestination(target);
    Object& o = agent->GetObject();
    float maxZ = -1e9f;
    RunUntil([&] {
        maxZ = std::max(maxZ, o.Position().z);
        return false;
    }, 360);
    EXPECT_LT(maxZ, 26.5f) << "never into the doorway";
    EXPECT_FALSE(agent->HasArrived());
    EXPECT_TRUE(agent->IsPathPartial());
    EXPECT_LT(glm::length(agent->Velocity()), 0.05f) << "waits in front of the door";

    door->SetPassable(true);
    ASSERT_TRUE(RunUntil([&] { return agent->HasArrived(); }, 600));
    EXPECT_GT(o.Position().z, 28.f);
}

// ---- furniture ----

// The lobby's table (the plan's lo_table): its object, and its footprint on the floor.
struct Footprint {
    Vec3 min{0.f}, max{0.f};
    bool Holds(const Vec3& p, float margin = 0.f) const {
        return p.x > min.x - margin && p.x < max.x + margin && p.z > min.z - margin && p.z < max.z + margin;
    }
};

Footprint PropFootprint(const LevelGeometry& level, const std::string& name) {
    for (const LevelPropObject& p : level.Props()) {
        if (p.prop->name != name || !p.object) continue;
        const Object& o = *p.object;
        Footprint f{Vec3(1e9f), Vec3(-1e9f)};
        for (int i = 0; i < 8; ++i) {
            const Vec3 corner((i & 1) ? p.boundsMax.x : p.boundsMin.x, (i & 2) ? p.boundsMax.y : p.boundsMin.y,
                              (i & 4) ? p.boundsMax.z : p.boundsMin.z);
            const Vec3 w = o.Position() + o.Rotation() * corner;
            f.min = glm::min(f.min, w);
            f.max = glm::max(f.max, w);
        }
        return f;
    }
    ADD_FAILURE() << "no prop " << name;
    return {};
}

// Every piece of the plan stands in the level with a model and a collider of its model's size.
TEST_F(LevelWorld, EveryPropOfThePlanStandsWithItsColliderInItsCell) {
    OpenLevel();
    const LevelPlan& plan = Level().Plan();
    ASSERT_FALSE(plan.props.empty());
    ASSERT_EQ(Level().Props().size(), plan.props.size());
    for (const LevelPropObject& p : Level().Props()) {
        SCOPED_TRACE(p.prop->name);
        ASSERT_TRUE(p.object && p.model);
        const Object& o = *p.object;
        EXPECT_EQ(o.Path(), "Level/Props/" + p.prop->name);
        auto* box = o.GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->Body().Valid());
        EXPECT_EQ(box->Size(), p.boundsMax - p.boundsMin);
        EXPECT_GT(p.boundsMax.y - p.boundsMin.y, 0.1f) << "a model with some height";
        int c = -1, r = -1;
        ASSERT_TRUE(plan.CellOf(o.Position(), c, r));
        EXPECT_TRUE(plan.IsWalkable(c, r)) << c << " " << r;
    }
}

// A walker pressing north into the lobby's table stops one radius short of it.
TEST_F(LevelWorld, WalkerIsStoppedByATable) {
    OpenLevel();
    const Footprint table = PropFootprint(Level(), "lo_table");
    const Vec3 start((table.min.x + table.max.x) * 0.5f, 0.f, table.min.z - 3.f);
    Object* player = AddWalker("Player", start, {0.f, 0.f, 4.f});
    Frames(240);
    auto* cc = player->GetComponent<CharacterController>();
    EXPECT_NEAR(player->Position().z, table.min.z - cc->radius, cc->radius * 0.15f);
    EXPECT_LT(glm::length(cc->Velocity()), 0.2f) << "pressing into the table barely moves";
}

// The navigation mesh has a hole where the table stands: a path from one side to the other goes
// round it, off it by about an agent's radius (0.35, less what simplifying the hole's outline cuts
// off at its corners), and an agent walks it without entering it.
TEST_F(LevelWorld, PathAndAgentGoRoundATable) {
    OpenLevel();
    const Footprint table = PropFootprint(Level(), "lo_table");
    const float midX = (table.min.x + table.max.x) * 0.5f;
    const Vec3 from(midX, 0.f, table.min.z - 1.5f), to(midX, 0.f, table.max.z + 1.5f);
    const NavMesh& mesh = scene().System<NavSystem>().Mesh();
    const std::vector<Vec3> path = mesh.FindPath(from, to);
    ASSERT_GE(path.size(), 3u) << "a straight line would cross the table";
    // Each leg, sampled: never over the table or within 0.15 of it.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        for (int k = 0; k <= 20; ++k) {
            const Vec3 p = glm::mix(path[i], path[i + 1], float(k) / 20.f);
            EXPECT_FALSE(table.Holds(p, 0.15f)) << "leg " << i << " at " << p.x << ", " << p.z;
        }
    NavAgent* agent = AddAgent("Enemy", from);
    ASSERT_TRUE(agent->SetDestination(to));
    bool clear = true;
    ASSERT_TRUE(RunUntil([&] {
        clear = clear && !table.Holds(agent->GetObject().Position());
        return agent->HasArrived();
    }, 600));
    EXPECT_TRUE(clear) << "the agent walked through the table";
}

// ---- bad input ----

struct BadPlanCase {
    const char* name;
    const char* plan;
    const char* message;
};
void PrintTo(const BadPlanCase& c, std::ostream* os) { *os << c.name; }

class BadLevelPlan : public EngineFixture, public ::testing::WithParamInterface<BadPlanCase> {};

// A plan that cannot be used refuses its scene at load: one message naming the scene, the field
// and the plan, and the open scene stays (no empty level running with a trail of messages).
TEST_P(BadLevelPlan, RefusesItsSceneWithOneMessage) {
    const BadPlanCase& c = GetParam();
    Open([](Scene& s) { s.CreateObject("kept"); }, "Keep");
    const std::string json = std::string(R"({"objects": [ {"name": "Level", "components": [ {"class": "LevelGeometry", "fields": {"plan": ")") +
                             c.plan + R"("}} ]} ]})";
    engine.Scenes().RegisterBuilder("BadLevel", [json](Scene& s, std::string& error) {
        return LoadSceneText(s, json, "scenes/BadLevel.json", error);
    });
    Log::ClearHistory();
    EXPECT_FALSE(engine.Scenes().OpenNow("BadLevel"));
    const auto history = Log::History();
    ASSERT_EQ(history.size(), 1u) << testing::PrintToString(history);
    EXPECT_EQ(history[0].rfind("scenes/BadLevel.json at /objects/0/components/0/fields/plan: ", 0), 0u) << history[0];
    EXPECT_NE(history[0].find(c.message), std::string::npos) << history[0];
    EXPECT_EQ(engine.Scenes().ActiveName(), "Keep");
    Frames(2);
}

INSTANTIATE_TEST_SUITE_P(Plans, BadLevelPlan,
                         ::testing::Values(BadPlanCase{"Missing", "levels/nothing.plan", "the level plan 'levels/nothing.plan' does not exist"},
                                           BadPlanCase{"Climbing", "../levels/level1.plan", "climbs out"},
                                           BadPlanCase{"Folder", "levels", "the level plan 'levels' is a folder"},
                                           BadPlanCase{"NotAPlan", "levels/README.md", "levels/README.md:"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The loading scene treats a level whose plan is refused like a missing level: back to the menu.
TEST_F(BadLevelPlan, TheLoadingSceneReturnsToTheMenu) {
    engine.Scenes().RegisterBuilder("BrokenLevel", [](Scene& s, std::string& error) {
        return LoadSceneText(s, R"({"objects": [ {"name": "Level", "components": [
            {"class": "LevelGeometry", "fields": {"plan": "levels/README.md"}} ]} ]})", "scenes/BrokenLevel.json", error);
    });
    engine.GetPrefs().SetString("GameLevel", "BrokenLevel");
    ASSERT_TRUE(engine.Scenes().OpenNow("Loading"));
    Log::ClearHistory();
    for (int i = 0; i < 20 && engine.Scenes().ActiveName() != "MainMenu"; ++i) Frames(1);
    EXPECT_EQ(engine.Scenes().ActiveName(), "MainMenu");
    int errors = 0;
    for (const std::string& m : Log::History()) errors += m.find("README.md") != std::string::npos;
    EXPECT_EQ(errors, 1) << "the plan's fault is told once: " << testing::PrintToString(Log::History());
}

} // namespace
} // namespace dr::test

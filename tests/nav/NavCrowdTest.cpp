// Agents on a real Detour crowd: arriving and stopping, disabling, doors, repeated destinations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "NavFixture.h"
#include "engine/core/Log.h"

namespace dr {
namespace {

using namespace navtest;

// Drives agents across the two-room level and judges them from outside: by position, velocity,
// path state, number of searches and log text. A test makes a NavCrowd on a mesh, adds agents,
// gives them destinations and then steps time with RunUntil or Simulate, since searching and
// moving happen in Update. The crowd stays tied to the mesh object it was made with, so tests shut
// doors or rebuild that mesh later and expect the walking agents to react. Expected distances come
// from FindPath on the same mesh. The log history is shared between tests, so the fixture clears
// it before each one.
float PathLength(const std::vector<Vec3>& path) {
    float d = 0.f;
    // Starts at the second point, so an empty or one-point path measures 0 and path[i - 1] stays
    // in range.
    for (size_t i = 1; i < path.size(); ++i) d += glm::distance(path[i - 1], path[i]);
    return d;
}

class NavCrowdTest : public ::testing::Test {
protected:
    // The log is cleared before the build, so messages left by an earlier test cannot satisfy a
    // Log::Contains check. A failed build here is fatal, and googletest then skips the test body.
    void SetUp() override {
        Log::ClearHistory();
        ASSERT_TRUE(m_mesh.Build(TwoRooms()));
    }
    // Belongs to the fixture object, so it outlives the crowds that are locals of a test body.
    // Googletest makes a new fixture per test, and a door shut in one test is open again in the
    // next.
    NavMesh m_mesh;
};

// ---- arriving and stopping ----

struct StopCase {
    const char* name;
    // Measured along the path. With 0 the agent goes on until it is within
    // NavCrowd::kArrivalTolerance.
    float stoppingDistance;
    // Limits the speed gained per step: 1000 allows 1000 / 60, about 16.7 m/s, in a single step,
    // while 8 allows about 0.13 m/s.
    float acceleration;
};
// Googletest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case is printed as raw bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdStopTest : public NavCrowdTest, public ::testing::WithParamInterface<StopCase> {};

// The straight line at x = 5 runs into the wall between x 3 and 7. Round its end at x = 3 the way
// is 5.2 + 0.4 + 5.2 = 10.8 m even for a point, and keeping the agent's radius off the corners
// makes it longer still.
TEST_P(NavCrowdStopTest, ReachesTargetAroundTheWallAndStandsStill) {
    const StopCase& c = GetParam();
    NavCrowd crowd(m_mesh);
    NavAgentParams params;
    params.stoppingDistance = c.stoppingDistance;
    params.acceleration = c.acceleration;
    const Vec3 target{5.f, 0.f, 15.f};
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 5.f}, params);
    ASSERT_TRUE(crowd.IsValid(agent));
    ASSERT_TRUE(crowd.SetDestination(agent, target));
    // SetDestination only records the request; the search waits for the next Update. That is why
    // the path is pending here and present one step later.
    EXPECT_TRUE(crowd.PathPending(agent));
    crowd.Update(kDt);
    EXPECT_FALSE(crowd.PathPending(agent));
    EXPECT_TRUE(crowd.HasPath(agent));
    // Measured from the position after the step, so the planned length and RemainingDistance start
    // from the same place.
    const float planned = PathLength(m_mesh.FindPath(crowd.Position(agent), target));
    EXPECT_GT(planned, 11.f); // a detour through a doorway, not the 10 m straight line
    EXPECT_NEAR(crowd.RemainingDistance(agent), planned, 0.5f);

    ASSERT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 20.f));
    // Arriving drops the path, so HasPath cannot be used to tell an agent that has arrived from
    // one that was never sent anywhere.
    EXPECT_FALSE(crowd.HasPath(agent));
    EXPECT_FALSE(crowd.IsPathPartial(agent));
    const float left = PathLength(m_mesh.FindPath(crowd.Position(agent), target));
    // The larger value is the limit: with a stopping distance of 0 the arrival tolerance decides,
    // with 2.5 the agent may be at most 2.55 m away along the path.
    EXPECT_LE(left, std::max(c.stoppingDistance, NavCrowd::kArrivalTolerance) + 0.05f);
    // Guards against braking too early: at 2.5 the agent must have come to at least 2.15 m. At 0
    // the bound is negative, so only the upper limit counts there.
    EXPECT_GE(left, c.stoppingDistance - 0.35f) << "stopped well short of the stopping distance";

    // It comes to rest and stays there: no circling, no jitter.
    Simulate(crowd, 0.5f);
    // Taken after the half second of settling, so the last of the braking is not counted as
    // jitter.
    const Vec3 rest = crowd.Position(agent);
    float maxStep = 0.f;
    Vec3 last = rest;
    Simulate(crowd, 2.f, [&] {
        // The callback runs before each step and so measures the movement of the step before it.
        // Keeping the largest one shows circling that ends where it began, which a comparison of
        // start and end would miss.
        maxStep = std::max(maxStep, glm::distance(crowd.Position(agent), last));
        last = crowd.Position(agent);
    });
    EXPECT_LT(maxStep, 1e-3f);
    // The counterpart of the step check: a slow creep has tiny steps but adds up over two seconds.
    EXPECT_LT(glm::distance(crowd.Position(agent), rest), 1e-3f);
    EXPECT_LT(glm::length(crowd.Velocity(agent)), 1e-3f);
    EXPECT_TRUE(crowd.HasArrived(agent));
}

// The case name becomes part of the test name, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NavCrowdStopTest,
                         ::testing::Values(StopCase{"AtTheTarget", 0.f, 8.f}, StopCase{"OneMetreShort", 1.f, 8.f},
                                           StopCase{"TwoAndAHalfShort", 2.5f, 8.f},
                                           StopCase{"InstantAcceleration", 1.f, 1000.f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- disabled agents ----

TEST_F(NavCrowdTest, DisabledAgentDoesNotMoveAndResumesWhenEnabled) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 5.f});
    // The agent is given half a second to get going, so that disabling has a real movement to
    // stop.
    crowd.SetDestination(agent, {5.f, 0.f, 15.f});
    Simulate(crowd, 0.5f);
    crowd.SetEnabled(agent, false);
    EXPECT_FALSE(crowd.IsEnabled(agent));
    const Vec3 held = crowd.Position(agent);
    Simulate(crowd, 2.f);
    // Compared exactly, not within a tolerance: a disabled agent must not be nudged at all, not
    // even by a correction onto the mesh.
    EXPECT_EQ(crowd.Position(agent), held);
    EXPECT_EQ(crowd.Velocity(agent), Vec3(0.f));
    // Disabling drops the path but keeps the destination. Enabling relies on that, as the agent
    // walks on below without another SetDestination.
    EXPECT_FALSE(crowd.HasPath(agent));
    EXPECT_TRUE(crowd.HasDestination(agent));

    crowd.SetEnabled(agent, true);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 20.f));
}

struct ObstructCase {
    const char* name;
    bool blockerEnabled;
    // Distances between the centres of the two agents, ignoring height. The upper limit also makes
    // sure the walker really passes the spot, since it starts 4 m away from it.
    float minApproach, maxApproach; // closest A gets to the blocker's spot
};
void PrintTo(const ObstructCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdObstructTest : public NavCrowdTest, public ::testing::WithParamInterface<ObstructCase> {};

// The walker's straight way from z 1 to z 9 leads exactly over the blocker at z 5, so it has to
// swerve if the blocker counts and can walk over the spot if it does not.
TEST_P(NavCrowdObstructTest, OnlyEnabledAgentsAreAvoided) {
    NavCrowd crowd(m_mesh);
    const Vec3 spot{5.f, 0.f, 5.f};
    const NavAgentHandle blocker = crowd.AddAgent(spot);
    // Set before the walker exists, so the walker meets the blocker in the same state for the
    // whole walk.
    crowd.SetEnabled(blocker, GetParam().blockerEnabled);
    const NavAgentHandle walker = crowd.AddAgent({5.f, 0.f, 1.f});
    crowd.SetDestination(walker, {5.f, 0.f, 9.f});
    float closest = 1e9f;
    const bool arrived = RunUntil(crowd, [&] { return crowd.HasArrived(walker); }, 15.f, [&] {
        const Vec3 p = crowd.Position(walker);
        // Heights are set to 0 on both sides, because an agent's y may differ a little from the
        // floor's and would add to the distance.
        closest = std::min(closest, glm::distance(Vec3(p.x, 0.f, p.z), Vec3(spot.x, 0.f, spot.z)));
    });
    EXPECT_TRUE(arrived);
    EXPECT_GE(closest, GetParam().minApproach);
    EXPECT_LE(closest, GetParam().maxApproach);
}

// An enabled blocker must be passed at 0.45 m or more, yet within 2 m, so no wide detour. A
// disabled one must be walked over to within 0.1 m.
INSTANTIATE_TEST_SUITE_P(Cases, NavCrowdObstructTest,
                         ::testing::Values(ObstructCase{"Enabled", true, 0.45f, 2.f},
                                           ObstructCase{"Disabled", false, 0.f, 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- doors ----

struct DoorCase {
    const char* name;
    // True makes the very first search meet the shut door; false shuts it on an agent already
    // following a path through it.
    bool shutBeforeStart;
};
void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdDoorTest : public NavCrowdTest, public ::testing::WithParamInterface<DoorCase> {};

TEST_P(NavCrowdDoorTest, ShutDoorOnTheOnlyRouteHoldsTheAgentUntilItOpens) {
    // Replaces the mesh from SetUp with one that has no east doorway, before the crowd is made.
    // With the east doorway present the agent would simply walk round.
    ASSERT_TRUE(m_mesh.Build(TwoRooms(false)));
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({2.f, 0.f, 3.f});
    if (GetParam().shutBeforeStart) m_mesh.SetDoorOpen(kWestDoor, false);
    crowd.SetDestination(agent, {2.f, 0.f, 17.f});
    if (!GetParam().shutBeforeStart) {
        // At z 7 the agent is under way but still 2.5 m short of the door's floor, which begins at
        // z 9.5.
        ASSERT_TRUE(RunUntil(crowd, [&] { return crowd.Position(agent).z > 7.f; }, 10.f));
        m_mesh.SetDoorOpen(kWestDoor, false);
    }
    float furthest = 0.f;
    Simulate(crowd, 8.f, [&] { furthest = std::max(furthest, crowd.Position(agent).z); });
    // The wall's south face is at z 9.8. The largest z over the whole time is checked, so stepping
    // in and coming back out would fail too.
    EXPECT_LT(furthest, 9.8f) << "walked into the shut doorway";
    EXPECT_GT(crowd.Position(agent).z, 8.5f) << "should wait in front of the door";
    EXPECT_FALSE(crowd.HasArrived(agent));
    // The agent follows a partial path to the closest point it can reach. Standing at the end of
    // it must not count as having arrived.
    EXPECT_TRUE(crowd.IsPathPartial(agent));
    EXPECT_LT(glm::length(crowd.Velocity(agent)), 0.05f);

    // Opening the door has to be enough: the destination is not set again, so the crowd must
    // notice the change and search anew by itself.
    m_mesh.SetDoorOpen(kWestDoor, true);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 15.f));
    EXPECT_NEAR(crowd.Position(agent).z, 17.f, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Cases, NavCrowdDoorTest,
                         ::testing::Values(DoorCase{"ShutBeforeStart", true}, DoorCase{"ShutWhileWalking", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavCrowdTest, DoorShutWhileWalkingSendsTheAgentThroughTheOtherDoor) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({2.f, 0.f, 5.f});
    crowd.SetDestination(agent, {2.f, 0.f, 15.f});
    ASSERT_TRUE(RunUntil(crowd, [&] { return crowd.Position(agent).z > 7.f; }, 10.f));
    // Read just before the door shuts, so the difference after a single Update is the search
    // caused by the door alone.
    const int searches = crowd.ReplanCount(agent);
    m_mesh.SetDoorOpen(kWestDoor, false);
    crowd.Update(kDt);
    EXPECT_EQ(crowd.ReplanCount(agent), searches + 1) << "a door change replans at once";
    // Lies off the floor, so if no crossing is ever seen the check at the end fails.
    float crossX = -1.f;
    Vec3 prev = crowd.Position(agent);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 30.f, [&] {
        const Vec3 p = crowd.Position(agent);
        // Compares two successive samples to catch the step over the middle of the wall. The
        // result must lie between 7.15 and 8.35, inside the east doorway at x 7 to 8.5.
        if (prev.z < 10.f && p.z >= 10.f) crossX = p.x;
        prev = p;
    }));
    EXPECT_NEAR(crossX, 7.75f, 0.6f);
}

struct CaughtCase {
    const char* name;
    float doorWidth, doorDepth; // the floor that shuts, centred on the doorway
    bool pushedOut;             // open floor close enough to be moved onto
};
void PrintTo(const CaughtCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdCaughtInDoorTest : public NavCrowdTest, public ::testing::WithParamInterface<CaughtCase> {};

// The agent stands in the middle of the doorway when the floor under it becomes impassable. It
// must neither be lost nor count as arrived, and must still know its destination when the door
// opens.
TEST_P(NavCrowdCaughtInDoorTest, AgentInADoorwayThatShutsLeavesItAndWalksOnceOpen) {
    NavMeshInput in = TwoRooms(false);
    in.doors[0] = NavDoorArea::Box(kWestDoor, {2.25f, 0.f, 10.f}, GetParam().doorWidth, GetParam().doorDepth);
    ASSERT_TRUE(m_mesh.Build(in));
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({2.25f, 0.f, 10.f});
    crowd.SetDestination(agent, {2.f, 0.f, 17.f});
    // One step with the door open, so the agent already has its route when the floor shuts under
    // it.
    crowd.Update(kDt);
    m_mesh.SetDoorOpen(kWestDoor, false);
    Simulate(crowd, 2.f);
    const float z = crowd.Position(agent).z;
    if (GetParam().pushedOut) {
        // Either side will do, hence the absolute value. With a depth of 1 the agent must be more
        // than 0.5 - 0.3 = 0.2 m from the middle of the doorway.
        EXPECT_GT(std::abs(z - 10.f), GetParam().doorDepth * 0.5f - 0.3f) << "still inside the shut doorway";
    } else {
        // This door covers z 6.5 to 13.5 and x up to 5.25, so no open floor lies within 3 m of the
        // agent and it is expected to stay put.
        EXPECT_NEAR(z, 10.f, 0.2f) << "nowhere to go: it stands";
        EXPECT_EQ(crowd.Velocity(agent), Vec3(0.f));
    }
    EXPECT_FALSE(crowd.HasArrived(agent));
    m_mesh.SetDoorOpen(kWestDoor, true);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 15.f));
}

INSTANTIATE_TEST_SUITE_P(Cases, NavCrowdCaughtInDoorTest,
                         ::testing::Values(CaughtCase{"NarrowDoorway", 1.5f, 1.f, true},
                                           CaughtCase{"WideDeepDoorway", 6.f, 7.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- repeated destinations ----

TEST_F(NavCrowdTest, SameDestinationEveryFrameKeepsProgress) {
    // Two identical agents in separate crowds; one is told its destination every frame.
    NavCrowd once(m_mesh), everyFrame(m_mesh);
    const Vec3 start{5.f, 0.f, 5.f}, target{5.f, 0.f, 15.f};
    const NavAgentHandle a = once.AddAgent(start);
    const NavAgentHandle b = everyFrame.AddAgent(start);
    once.SetDestination(a, target);
    everyFrame.SetDestination(b, target);
    // Runs for at most 600 frames, 10 seconds, and ends as soon as the undisturbed agent arrives.
    for (int frame = 0; frame < 600 && !once.HasArrived(a); ++frame) {
        // Jitter below the tolerance, as a chaser's target point does.
        const float wobble = (frame % 2 ? 1.f : -1.f) * NavCrowd::kSameDestinationTolerance * 0.5f;
        // Each point is half a tolerance away from the first target, though points of successive
        // frames lie a whole tolerance apart.
        everyFrame.SetDestination(b, target + Vec3(wobble, 0.f, 0.f));
        once.Update(kDt);
        everyFrame.Update(kDt);
        // Fatal, so the first frame in which the two agents part is the one reported, not hundreds
        // that follow from it.
        ASSERT_LT(glm::distance(once.Position(a), everyFrame.Position(b)), 1e-5f) << "frame " << frame;
    }
    EXPECT_TRUE(once.HasArrived(a));
    EXPECT_TRUE(everyFrame.HasArrived(b));
    // The one search is that of the first SetDestination; the repeated calls must neither search
    // again nor reset the path.
    EXPECT_EQ(everyFrame.ReplanCount(b), 1);
}

TEST_F(NavCrowdTest, SlowlyMovingDestinationStretchesThePathInsteadOfSearching) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 3.f});
    Vec3 target{2.f, 0.f, 15.f};
    crowd.SetDestination(agent, target);
    crowd.Update(kDt);
    // The target walks east at 1.2 m/s for 5 seconds, through open floor.
    Simulate(crowd, 5.f, [&] {
        // Moves 0.02 m per step, from x 2 to x 8 in all. The target stays in the north room, so
        // the end of the path can follow it without a new route through the wall.
        target.x += 1.2f * kDt;
        crowd.SetDestination(agent, target);
    });
    // About 300 calls to SetDestination may lead to three searches at most, the first one
    // included.
    EXPECT_LE(crowd.ReplanCount(agent), 3);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 10.f));
    // Within the arrival tolerance of the last point taken (up to the same-point tolerance behind).
    const Vec3 p = crowd.Position(agent);
    // Height is checked apart from the ground distance, as the agent's y can be slightly off the
    // floor's.
    EXPECT_NEAR(p.y, target.y, 0.1f);
    EXPECT_LT(glm::distance(Vec2(p.x, p.z), Vec2(target.x, target.z)),
              NavCrowd::kSameDestinationTolerance + NavCrowd::kArrivalTolerance + 0.01f);

    // A jump behind the wall cannot be reached by stretching: that is a search.
    const int before = crowd.ReplanCount(agent);
    crowd.SetDestination(agent, {5.f, 0.f, 5.f});
    crowd.Update(kDt);
    // The target is now back in the south room, and a single Update must answer that with exactly
    // one search.
    EXPECT_EQ(crowd.ReplanCount(agent), before + 1);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 20.f));
}

TEST_F(NavCrowdTest, FastRetargetingSearchesAtABoundedRate) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 5.f});
    // A new point every frame for one second, alternating between the rooms (too far apart to
    // stretch to): at most one search per kMinReplanInterval, plus the first.
    int frame = 0;
    Simulate(crowd, 1.f, [&] {
        crowd.SetDestination(agent, frame++ % 2 ? Vec3(8.f, 0.f, 17.f) : Vec3(1.f, 0.f, 3.f));
    });
    // The first search, one per whole interval in the second, and one more at its end. An interval
    // of 0.25 s, for instance, would allow 1 + 4 + 1 = 6.
    EXPECT_LE(crowd.ReplanCount(agent), 1 + static_cast<int>(1.f / NavCrowd::kMinReplanInterval) + 1);
    // The limit may delay searches but not suppress them: the agent must still react to new points
    // within the second.
    EXPECT_GE(crowd.ReplanCount(agent), 2);
}

TEST_F(NavCrowdTest, TwelveAgentsThroughTwoDoorwaysAllArrive) {
    NavCrowd crowd(m_mesh, 16);
    NavAgentParams params;
    params.stoppingDistance = 0.3f;
    std::vector<NavAgentHandle> agents;
    for (int i = 0; i < 12; ++i) {
        // Starts are 0.75 m apart in x, from 1 to 9.25, and staggered over z 2, 3 and 4, so that
        // no two agents begin on top of each other.
        const float x = 1.f + 0.75f * static_cast<float>(i % 12);
        const NavAgentHandle a = crowd.AddAgent({x, 0.f, 2.f + static_cast<float>(i % 3)}, params);
        ASSERT_TRUE(crowd.IsValid(a));
        // A 4 x 3 grid of spots 2 m apart in the north room, the far row filled first.
        crowd.SetDestination(a, {2.f + 2.f * static_cast<float>(i % 4), 0.f, 17.f - 2.f * static_cast<float>(i / 4)});
        agents.push_back(a);
    }
    auto allArrived = [&] {
        return std::all_of(agents.begin(), agents.end(), [&](NavAgentHandle a) { return crowd.HasArrived(a); });
    };
    EXPECT_TRUE(RunUntil(crowd, allArrived, 60.f));
    // The nearest row of targets is at z 13, so anyone not beyond 10.5 has not come through a
    // doorway.
    for (NavAgentHandle a : agents) EXPECT_GT(crowd.Position(a).z, 10.5f);
}

// ---- other calls ----

TEST_F(NavCrowdTest, WarpMovesAtOnceAndKeepsTheDestination) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 5.f});
    crowd.SetDestination(agent, {5.f, 0.f, 15.f});
    Simulate(crowd, 0.5f);
    // The point is half a metre above the floor and is put down onto the mesh, as the next check
    // expects y close to 0.
    ASSERT_TRUE(crowd.Warp(agent, {8.f, 0.5f, 16.f}));
    EXPECT_NEAR(glm::distance(crowd.Position(agent), Vec3(8.f, 0.f, 16.f)), 0.f, 0.15f);
    EXPECT_EQ(crowd.Velocity(agent), Vec3(0.f));
    // Without a new SetDestination: the route has to be found again from the new place, about 3.2
    // m from the target.
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 5.f));

    EXPECT_FALSE(crowd.Warp(agent, {50.f, 0.f, 50.f}));
    EXPECT_TRUE(Log::Contains("Warp: no navigation mesh near"));
}

TEST_F(NavCrowdTest, SpeedChangesAndResetPathTakeEffect) {
    NavCrowd crowd(m_mesh);
    NavAgentParams params;
    // With this much acceleration the velocity follows a change of speed almost at once, so the
    // short waits below read a settled value.
    params.acceleration = 1000.f;
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 1.f}, params);
    crowd.SetDestination(agent, {5.f, 0.f, 9.f});
    Simulate(crowd, 0.5f);
    EXPECT_NEAR(glm::length(crowd.Velocity(agent)), params.speed, 0.1f);
    crowd.SetSpeed(agent, 1.f);
    Simulate(crowd, 0.2f);
    EXPECT_NEAR(glm::length(crowd.Velocity(agent)), 1.f, 0.05f);
    // Unlike disabling, this forgets the destination as well, so the agent does not set off again
    // by itself.
    crowd.ResetPath(agent);
    Simulate(crowd, 0.2f);
    EXPECT_LT(glm::length(crowd.Velocity(agent)), 1e-3f);
    EXPECT_FALSE(crowd.HasDestination(agent));
    EXPECT_FLOAT_EQ(crowd.RemainingDistance(agent), 0.f);
}

TEST_F(NavCrowdTest, RebuiltMeshRebindsWalkingAgents) {
    NavCrowd crowd(m_mesh);
    const NavAgentHandle agent = crowd.AddAgent({5.f, 0.f, 5.f});
    crowd.SetDestination(agent, {5.f, 0.f, 15.f});
    Simulate(crowd, 1.f);
    const Vec3 before = crowd.Position(agent);
    // Rebuilding the same NavMesh object makes the polygon references held by the crowd worthless,
    // even though the level is identical.
    ASSERT_TRUE(m_mesh.Build(TwoRooms()));
    crowd.Update(kDt);
    // The agent is bound to the new mesh where it stood; 0.2 m leaves room for one step of walking
    // and the snap to the floor.
    EXPECT_LT(glm::distance(crowd.Position(agent), before), 0.2f);
    EXPECT_TRUE(RunUntil(crowd, [&] { return crowd.HasArrived(agent); }, 20.f));
}

struct BadCallCase {
    const char* name;
    // Gets both objects and may hold checks of its own, on return values for instance, besides the
    // message looked for afterwards.
    std::function<void(NavMesh&, NavCrowd&)> call;
    const char* message;
};
void PrintTo(const BadCallCase& c, std::ostream* os) { *os << c.name; }

class NavCrowdBadCallTest : public NavCrowdTest, public ::testing::WithParamInterface<BadCallCase> {};

TEST_P(NavCrowdBadCallTest, IsRefusedWithAMessage) {
    NavCrowd crowd(m_mesh, 2);
    // Cleared again once the crowd exists, so the message must come from the call under test.
    Log::ClearHistory();
    GetParam().call(m_mesh, crowd);
    // The message need only be part of a line. When nothing was logged the history is empty, and
    // calling back() on it would be undefined.
    EXPECT_TRUE(Log::Contains(GetParam().message)) << "log has: " << (Log::History().empty() ? "" : Log::History().back());
}

const BadCallCase kBadCalls[] = {
    {"AddOffMesh", [](NavMesh&, NavCrowd& c) { EXPECT_FALSE(c.IsValid(c.AddAgent({50.f, 0.f, 50.f}))); },
     "AddAgent: no navigation mesh near (50, 0, 50)"},
    {"AddTooWide",
     [](NavMesh&, NavCrowd& c) {
         NavAgentParams p;
         p.radius = 2.f;
         EXPECT_FALSE(c.IsValid(c.AddAgent({5.f, 0.f, 5.f}, p)));
     },
     "agent radius 2.000000 is outside"},
    {"AddNegativeSpeed",
     [](NavMesh&, NavCrowd& c) {
         NavAgentParams p;
         p.speed = -1.f;
         EXPECT_FALSE(c.IsValid(c.AddAgent({5.f, 0.f, 5.f}, p)));
     },
     "must be >= 0"},
    {"AddWithoutMesh",
     [](NavMesh&, NavCrowd&) {
         // Uses a mesh and crowd of its own, because the fixture's mesh is built. Update is called
         // too: it must cope with a crowd that has no mesh.
         NavMesh empty;
         NavCrowd c(empty);
         EXPECT_FALSE(c.IsValid(c.AddAgent({5.f, 0.f, 5.f})));
         c.Update(kDt);
     },
     "navigation mesh is not built"},
    {"DestinationOffMesh",
     [](NavMesh&, NavCrowd& c) {
         const NavAgentHandle a = c.AddAgent({5.f, 0.f, 5.f});
         EXPECT_TRUE(c.SetDestination(a, {5.f, 0.f, 8.f}));
         EXPECT_FALSE(c.SetDestination(a, {5.f, 0.f, 80.f}));
         EXPECT_NEAR(c.Destination(a).z, 8.f, 1e-3f); // the old destination stays
     },
     "SetDestination: no navigation mesh near"},
    {"RemovedHandle",
     [](NavMesh&, NavCrowd& c) {
         const NavAgentHandle a = c.AddAgent({5.f, 0.f, 5.f});
         c.RemoveAgent(a);
         // Removing the same agent twice must do no harm, least of all to the agent that takes
         // over the slot next.
         c.RemoveAgent(a);
         const NavAgentHandle b = c.AddAgent({6.f, 0.f, 5.f}); // reuses the slot
         // Both handles name the same slot, yet only the newer is valid, so a handle has to carry
         // more than its slot number.
         EXPECT_EQ(a.slot, b.slot);
         EXPECT_FALSE(c.IsValid(a));
         EXPECT_TRUE(c.IsValid(b));
         EXPECT_EQ(c.Position(a), Vec3(0.f));
         EXPECT_FALSE(c.SetDestination(a, {5.f, 0.f, 8.f}));
         // The new agent must not inherit anything from the previous owner of its slot.
         EXPECT_FALSE(c.HasDestination(b));
     },
     "SetDestination: invalid agent handle"},
    {"DefaultHandle", [](NavMesh&, NavCrowd& c) { c.SetSpeed(NavAgentHandle{}, 2.f); }, "SetSpeed: invalid agent handle"},
    {"NegativeSpeed", [](NavMesh&, NavCrowd& c) { c.SetSpeed(c.AddAgent({5.f, 0.f, 5.f}), -2.f); }, "SetSpeed: speed must be"},
    {"NanStoppingDistance",
     [](NavMesh&, NavCrowd& c) { c.SetStoppingDistance(c.AddAgent({5.f, 0.f, 5.f}), std::nanf("")); },
     "SetStoppingDistance: distance must be"},
    {"NegativeDt", [](NavMesh&, NavCrowd& c) { c.Update(-1.f); }, "Update: dt must be finite and >= 0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NavCrowdBadCallTest, ::testing::ValuesIn(kBadCalls),
                         [](const auto& info) { return std::string(info.param.name); });

// An agent asked every frame for a point off the mesh says so once, not every frame; once it has
// been given a reachable point, the next unreachable one is reported again.
TEST_F(NavCrowdTest, AnUnreachableDestinationIsReportedOnceUntilAReachableOne) {
    NavCrowd crowd(m_mesh, 2);
    const NavAgentHandle a = crowd.AddAgent({5.f, 0.f, 5.f});
    auto reports = [] {
        int n = 0;
        for (const std::string& line : Log::History())
            if (line.find("SetDestination: no navigation mesh near") != std::string::npos) ++n;
        return n;
    };
    Log::ClearHistory();
    // The points differ, from z 80 to 82.9, so the reporting is held back per agent and not per
    // point.
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(crowd.SetDestination(a, {5.f, 0.f, 80.f + 0.1f * float(i)}));
    EXPECT_EQ(reports(), 1);
    // A destination that is accepted ends the silence, and the next refusal is logged again.
    EXPECT_TRUE(crowd.SetDestination(a, {5.f, 0.f, 8.f}));
    EXPECT_FALSE(crowd.SetDestination(a, {5.f, 0.f, 80.f}));
    EXPECT_EQ(reports(), 2);
}

// ---- room for any number of agents ----

// A crowd made for two takes a third and more; agents already walking keep their handles,
// destinations and speed through the move into the larger crowd, and all arrive.
TEST_F(NavCrowdTest, AFullCrowdGrowsAndItsWalkingAgentsWalkOn) {
    NavCrowd crowd(m_mesh, 2);
    const NavAgentHandle first = crowd.AddAgent({2.f, 0.f, 2.f});
    const NavAgentHandle second = crowd.AddAgent({4.f, 0.f, 2.f});
    ASSERT_TRUE(crowd.SetDestination(first, {2.f, 0.f, 16.f}));
    ASSERT_TRUE(crowd.SetDestination(second, {4.f, 0.f, 16.f}));
    Simulate(crowd, 0.5f);
    const float speedBefore = glm::length(crowd.Velocity(first));
    // Makes the later comparison meaningful: two speeds near 0 would match even if growing had
    // stopped the agent.
    ASSERT_GT(speedBefore, 1.f);

    std::vector<NavAgentHandle> more;
    // The first of these already exceeds the room for two, so the crowd has to grow while the
    // first agents are in mid-walk.
    for (int i = 0; i < 5; ++i) more.push_back(crowd.AddAgent({1.f + 1.5f * float(i), 0.f, 6.f}));
    EXPECT_EQ(crowd.AgentCount(), 7);
    for (NavAgentHandle h : more) EXPECT_TRUE(crowd.IsValid(h));
    EXPECT_TRUE(crowd.IsValid(first) && crowd.IsValid(second));
    // No Update lies between the two readings, so the velocity must be carried over by the growing
    // itself, not regained afterwards.
    EXPECT_NEAR(glm::length(crowd.Velocity(first)), speedBefore, 0.05f) << "it does not stop to move over";
    EXPECT_TRUE(crowd.HasDestination(first));
    for (size_t i = 0; i < more.size(); ++i) ASSERT_TRUE(crowd.SetDestination(more[i], {1.f + 1.5f * float(i), 0.f, 14.f}));

    ASSERT_TRUE(RunUntil(crowd, [&] {
        bool all = crowd.HasArrived(first) && crowd.HasArrived(second);
        for (NavAgentHandle h : more) all = all && crowd.HasArrived(h);
        return all;
    }, 30.f));
    // Growing is normal and must log nothing. The streamed back() runs only when the check fails,
    // which is when the history has at least one line.
    EXPECT_TRUE(Log::History().empty()) << Log::History().back();
}

} // namespace
} // namespace dr

// The enemy on the shipped level's real physics and navigation: what it sees, how long it
// follows and searches, summons, the catch and kill, and a second enemy at a caught player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/nav/NavComponents.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyCall.h"
#include "game/player/PlayerController.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

// The level, a player and enemies (EnemyFixture), and a shut door leaf where a row needs one.
class EnemyTest : public EnemyFixture {
protected:
    // A shut door leaf: a static box on the walls' layer.
    std::string LeafJson(const Vec3& at, const Vec3& size) {
        return R"(, {"name": "Leaf", "position": )" + V3(at) + R"(, "components": [
            {"class": "BoxCollider", "fields": {"size": )" + V3(size) + "}}]}";
    }

    // The player at `angle` degrees (measured in 3D from the head's forward) and at `distance`
    // (horizontal) from the enemy's head, to its right, for an enemy facing +Z.
    void PutPlayerAtAngle(const Enemy& e, float angle, float distance) {
        const Vec3 h = e.head->Position();
        const float dy = PlayerObject().Position().y - h.y;
        const float c = std::cos(glm::radians(angle)) * std::sqrt(distance * distance + dy * dy) / distance;
        const float phi = std::acos(std::clamp(c, -1.f, 1.f));
        PutPlayer(h.x + distance * std::sin(phi), h.z + distance * std::cos(phi));
    }
};

// Rooms of the level (cell 2): the kitchen spans x 30..40, z 28..48; the spine x 26..28; the
// corridor z 24..26; the office x 14..24, z 2..22 with door_plain's opening at x 18..20, z 22..24.
TEST_F(EnemyTest, SeesThePlayerOnlyInsideTheViewAnglesWithinReachAndInTheOpen) {
    struct Row {
        const char* name;
        Vec3 enemy;
        float yaw;
        Vec2 fov;
        float angle, distance; // player placed by angle (>= 0), or at `player` when angle < 0
        Vec3 player;
        bool leaf;             // a shut door leaf in door_plain's opening
        bool seen;
    };
    const Row rows[] = {
        {"StraightAhead", {35, 1, 30}, 0, {0, 60}, 0, 5, {}, false, true},
        {"InsideTheLargestAngle", {35, 1, 30}, 0, {0, 60}, 59, 4.5f, {}, false, true},
        {"PastTheLargestAngle", {35, 1, 30}, 0, {0, 60}, 61, 4.5f, {}, false, false},
        {"BlindConeAhead", {35, 1, 30}, 0, {10, 60}, 0, 5, {}, false, false},
        {"JustOutsideTheBlindCone", {35, 1, 30}, 0, {10, 60}, 11, 5, {}, false, true},
        {"JustInsideTheBlindCone", {35, 1, 30}, 0, {10, 60}, 9, 5, {}, false, false},
        {"WithinSeeDistance", {20, 1, 25}, 90, {0, 60}, -1, 0, {29.9f, 0, 25}, false, true},
        {"BeyondSeeDistance", {20, 1, 25}, 90, {0, 60}, -1, 0, {30.1f, 0, 25}, false, false},
        {"ThroughTheSpineOpening", {31, 1, 39}, 270, {0, 60}, -1, 0, {27, 0, 39}, false, true},
        {"BehindTheSpineWall", {31, 1, 33}, 270, {0, 60}, -1, 0, {27, 0, 33}, false, false},
        {"ThroughTheOpenDoorway", {19, 1, 17}, 0, {0, 60}, -1, 0, {19, 0, 25}, false, true},
        {"BehindTheShutDoor", {19, 1, 17}, 0, {0, 60}, -1, 0, {19, 0, 25}, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = r.enemy;
        e.yaw = r.yaw;
        e.fov = r.fov;
        Open({7, 1, 9}, {e}, r.leaf ? LeafJson({19, 1.1f, 23}, {1.4f, 2.2f, 0.1f}) : "");
        Enemy& enemy = E();
        ASSERT_TRUE(enemy.IsReady());
        ASSERT_FALSE(enemy.seePlayer);
        if (r.angle >= 0) PutPlayerAtAngle(enemy, r.angle, r.distance);
        else PutPlayer(r.player.x, r.player.z);
        Frames(1);
        EXPECT_EQ(enemy.seePlayer, r.seen) << "player " << V3(PlayerObject().Position()) << " enemy "
                                           << V3(enemy.GetObject().Position());
    }
}

// Other enemies' bodies are on their own layer: the sight ray passes them.
TEST_F(EnemyTest, AnotherEnemyStandingBetweenDoesNotHideThePlayer) {
    EnemySpec a;
    a.at = {20, 1, 25};
    a.yaw = 90;
    EnemySpec b = a;
    b.name = "Other";
    b.at = {24, 1, 25};
    b.fov = {179, 180}; // looks nowhere
    Open({28, 1, 25}, {a, b});
    Frames(1);
    EXPECT_TRUE(E().seePlayer);
}

// Near the player the sight ray is cast in every frame the player is in view; farther off in
// the first such frame and then once every Enemy::kFarSightRayFrames, its answer held between.
TEST_F(EnemyTest, AFarEnemyCastsItsSightRayLessOftenAndStillSeesInTheFirstFrame) {
    struct Row {
        const char* name;
        float enemyX; // in the corridor, facing +X; the player steps in at x 29.9
        int minCasts, maxCasts; // in 9 frames
    };
    const Row rows[] = {
        {"Near", 22.f, 9, 9},
        {"Far", 18.f, 3, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {r.enemyX, 1, 25};
        e.yaw = 90;
        e.seeDistance = 20.f;
        Open({r.enemyX - 4.f, 1, 25}, {e}); // behind it: out of view
        Enemy& enemy = E();
        ASSERT_FALSE(enemy.seePlayer);
        PutPlayer(29.9f, 25);
        int casts = 0;
        for (int i = 0; i < 9; ++i) {
            Frames(1);
            EXPECT_TRUE(enemy.seePlayer) << "frame " << i;
            EXPECT_TRUE(enemy.LastSightRay().hitPlayer) << "frame " << i;
            casts += enemy.LastSightRay().frame == engine.GetTime().frameCount;
            if (i == 0) {
                EXPECT_EQ(casts, 1) << "the first frame in view casts";
            }
        }
        EXPECT_GE(casts, r.minCasts);
        EXPECT_LE(casts, r.maxCasts);
    }
}

TEST_F(EnemyTest, FollowsAnUnseenPlayerForHalfTheLostTimeThenSearchesWhereItSawIt) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.yaw = 90;
    e.lostTime = 2.f; // followed for 1 s
    Open({27, 1, 25}, {e});
    Enemy& enemy = E();
    Frames(1);
    ASSERT_TRUE(enemy.seePlayer);
    const Vec3 sighting = PlayerObject().Position();
    // Out of sight behind the kitchen's wall, far from the corridor.
    PutPlayer(35, 40);
    const Vec3 hidden = PlayerObject().Position();
    int followed = 0;
    while (enemy.seePlayer && followed < 200) {
        Frames(1);
        if (!enemy.seePlayer) break;
        ++followed;
        const Vec3 d = enemy.agent->Destination();
        ASSERT_LT(glm::length(Vec2(d.x - hidden.x, d.z - hidden.z)), 0.5f) << "it heads for the true position";
    }
    EXPECT_NEAR(followed, 60, 2) << "frames followed unseen";
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Search);
    EXPECT_LT(glm::length(enemy.SearchPosition() - sighting), 1e-3f);
}

TEST_F(EnemyTest, SearchWaitCountsOnlyNearTheSearchPosition) {
    EnemySpec e;
    e.at = {14, 1, 25};
    e.yaw = 90;
    e.lostTime = 0.1f;
    e.patrolTime = 2.f; // a sighting leaves 1 s of waiting at the search position
    // Seen in the first frame, before it sets off for a patrol point far away: no patrol wait is
    // pending to end the search early.
    Open({21, 1, 25}, {e}, "", {{7, 1, 9}, {7, 1, 9}});
    Enemy& enemy = E();
    ASSERT_TRUE(enemy.seePlayer);
    const Vec3 sighting = enemy.SearchPosition();
    PutPlayer(35, 40);
    int near = 0, far = 0;
    for (int i = 0; i < 1200 && enemy.State() != Enemy::BehaviourState::Patrol; ++i) {
        const bool wasNear = glm::length(enemy.GetObject().Position() - sighting) <= 2.f;
        const float before = enemy.SearchTimer();
        Frames(1);
        if (enemy.State() == Enemy::BehaviourState::Chase) continue;
        if (wasNear) ++near;
        else {
            ++far;
            if (enemy.State() == Enemy::BehaviourState::Search) {
                EXPECT_EQ(enemy.SearchTimer(), before) << "the timer holds while far";
            }
        }
    }
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Patrol);
    EXPECT_GT(far, 30) << "it walked to the search position first";
    EXPECT_NEAR(near, 60, 2) << "patrolTime/2 s of standing there";
}

// A search position off the enemy's floor, in the crawl duct past its mouth (x 12..14, z 32..34),
// is never within reach (no floor of the enemy's is near enough to walk to): the enemy stays where
// its last walk took it, waits there, and patrols again instead of searching for ever.
TEST_F(EnemyTest, ASearchWhereTheEnemyCannotGoEndsWhereItGotTo) {
    EnemySpec e;
    e.at = {6, 1, 33};
    e.yaw = 90;
    e.patrolTime = 2.f; // 1 s of waiting
    Open({35, 1, 40}, {e}, "", {{7, 1, 9}, {7, 1, 9}});
    Enemy& enemy = E();
    const Vec3 inTheDuct{13, 0, 33};
    enemy.CallEnemy(inTheDuct);
    int frames = 0;
    while (enemy.State() == Enemy::BehaviourState::Search && frames < 60 * 60) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Patrol) << "still searching after " << frames << " frames at "
                                                            << V3(enemy.GetObject().Position());
    const Vec3 at = enemy.GetObject().Position();
    const float reached = glm::length(Vec2(at.x - inTheDuct.x, at.z - inTheDuct.z));
    EXPECT_GT(reached, 2.f) << "it could not get there";
    EXPECT_LT(frames, 60 * 10);
}

TEST_F(EnemyTest, SummonsAreAnsweredWhilePatrollingAndIgnoredWhileChasing) {
    struct Row {
        const char* name;
        bool chasing;
        Vec3 call;
        Enemy::BehaviourState after;
    };
    const Row rows[] = {
        {"PatrollingGoesToSearch", false, {30, 1, 25}, Enemy::BehaviourState::Search},
        {"ChasingIgnoresIt", true, {30, 1, 25}, Enemy::BehaviourState::Chase},
        {"AtTheOriginPatrolsAtOnce", false, {0, 0, 0}, Enemy::BehaviourState::Patrol},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {20, 1, 25};
        e.yaw = 90;
        Open(r.chasing ? Vec3(26, 1, 25) : Vec3(35, 1, 40), {e});
        Enemy& enemy = E();
        Frames(1);
        ASSERT_EQ(enemy.seePlayer, r.chasing);
        const Vec3 before = enemy.SearchPosition();
        enemy.CallEnemy(r.call);
        if (r.chasing) {
            EXPECT_EQ(enemy.SearchPosition(), before);
        }
        Frames(1);
        EXPECT_EQ(enemy.State(), r.after) << Enemy::StateName(enemy.State());
    }
}

TEST_F(EnemyTest, AnEnemyCallSummonsTheEnemiesActiveAtItsCreationToWhereItIsNow) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.yaw = 90;
    Open({35, 1, 40}, {e}, R"(, {"name": "Bell", "position": [30, 1, 25], "components": [{"class": "EnemyCall"}]})");
    Object* bell = scene().FindPath("Bell");
    bell->SetPosition({40, 1, 25});
    bell->GetComponent<EnemyCall>()->CallEnemy();
    EXPECT_EQ(E().State(), Enemy::BehaviourState::Search);
    EXPECT_EQ(E().SearchPosition(), Vec3(40, 1, 25));
}

TEST_F(EnemyTest, CatchesInTheFrameThePlayerComesWithinReachThenHoldsAndTurnsIt) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.yaw = 90;
    Open({25, 1, 25}, {e});
    Enemy& enemy = E();
    PlayerController& player = Player();
    player.GetObject().SetRotation(AngleAxis(90.f, kUp)); // looks the same way as the enemy
    int frame = 0;
    bool caught = false;
    for (; frame < 600 && !caught; ++frame) {
        const float distance = glm::length(enemy.GetObject().Position() - PlayerObject().Position());
        Frames(1);
        caught = enemy.KillState() != 0;
        ASSERT_EQ(caught, distance <= e.killDistance) << "frame " << frame << " distance " << distance;
    }
    ASSERT_TRUE(caught);
    EXPECT_TRUE(player.locked);
    EXPECT_TRUE(player.lockedByDying);
    EXPECT_FALSE(enemy.agent->Enabled());
    // Turned toward the head, pulled to the kill position, then killed.
    Object& camera = *player.cameraTransform;
    for (int i = 0; i < 300 && enemy.KillState() != 2; ++i) Frames(1);
    ASSERT_EQ(enemy.KillState(), 2);
    EXPECT_TRUE(enemy.animator->GetBool("KillPlayer"));
    const Vec3 toHead = SafeNormalize(enemy.head->Position() - camera.Position());
    EXPECT_GT(glm::dot(camera.Forward(), toHead), std::cos(glm::radians(4.f)));
    Frames(30);
    EXPECT_LT(glm::length(PlayerObject().Position() - enemy.playerKillPos->Position()), 0.05f);
    EXPECT_GT(glm::dot(SafeNormalize(enemy.head->Position() - camera.Position()), camera.Forward()), 0.999f);
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Kill);
}

TEST_F(EnemyTest, ASecondEnemyLeavesADyingPlayerAlone) {
    EnemySpec a;
    a.at = {21.5f, 1, 25};
    a.yaw = 90;
    EnemySpec b;
    b.name = "Second";
    b.at = {28, 1, 25};
    b.yaw = 270;
    b.killDistance = 0.1f; // reaches only after the first has caught
    Open({23, 1, 25}, {a, b});
    Enemy& first = E();
    Enemy& second = E("Second");
    ASSERT_TRUE(RunUntil([&] { return first.KillState() != 0; }, 120));
    EXPECT_TRUE(second.seePlayer);
    second.killDistance = 100.f; // now well within reach
    Frames(120);
    EXPECT_EQ(second.KillState(), 0);
    EXPECT_FALSE(second.agent->Enabled()) << "it stands still";
    EXPECT_NE(first.KillState(), 0);
}

// A scene file without this content is refused at load (EnemyContentTest); an enemy put together
// by code never went through that check, so its creation names what is missing, once.
TEST_F(EnemyTest, AnEnemyMadeByCodeWithoutItsContentIsNamedOnceAndStandsStill) {
    EngineFixture::Open([](Scene& s) {
        Object* o = s.CreateObject("Lonely");
        o->SetTag("Enemy");
        o->AddComponent<Enemy>();
    });
    Frames(5);
    int named = 0;
    for (const std::string& line : Log::History())
        if (line.find("Lonely") != std::string::npos && line.find("NavAgent") != std::string::npos &&
            line.find("WayPoints") != std::string::npos && line.find("head") != std::string::npos)
            ++named;
    EXPECT_EQ(named, 1) << testing::PrintToString(Log::History());
    EXPECT_FALSE(scene().FindPath("Lonely")->GetComponent<Enemy>()->IsReady());
    EXPECT_EQ(scene().FindPath("Lonely")->Position(), Vec3(0.f));
}

TEST_F(EnemyTest, PatrolWaitsPatrolTimeAtAPointAndNeverPicksTheFirstChild) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.patrolTime = 1.f;
    OpenLevel(PlayerJson({7, 1, 9}) + EnemyJson(e) + R"(, {"name": "WayPoints", "components": [{"class": "WayPoints"}],
        "children": [{"name": "P0", "position": [6, 1, 25]}, {"name": "P1", "position": [24, 1, 25]},
                     {"name": "P2", "position": [16, 1, 25]}]})");
    Enemy& enemy = E();
    Object* p0 = scene().FindPath("WayPoints/P0");
    for (int i = 0; i < 1500; ++i) {
        Frames(1);
        ASSERT_NE(enemy.CurrentWayPoint(), 0);
        if (enemy.CurrentWayPoint() > 0) {
            EXPECT_EQ(enemy.wayPoints[enemy.CurrentWayPoint()]->SiblingIndex(), 0u) << "the chosen point goes first";
        }
    }
    EXPECT_GT(glm::length(enemy.GetObject().Position() - p0->Position()), 3.f);
}

// The pace on the level's real navigation: a chase and a summons run at chaseSpeed when one is
// set; at 0 (the default) both keep walkSpeed. Measured as the distance covered over half a
// second once the agent is under way.
TEST_F(EnemyTest, ChasesAndAnswersSummonsAtChaseSpeed) {
    struct Row {
        const char* name;
        bool summons; // else a chase of a player in sight down the corridor
        float chaseSpeed;
        float expected;
    };
    const Row rows[] = {
        {"ChaseDefaultWalks", false, 0.f, 1.5f},
        {"ChaseRuns", false, 3.f, 3.f},
        {"SummonsDefaultWalks", true, 0.f, 1.5f},
        {"SummonsRuns", true, 3.f, 3.f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {14, 1, 25};
        e.yaw = 90;
        e.walkSpeed = 1.5f;
        e.seeDistance = 20.f;
        e.lostTime = 60.f;
        Open(r.summons ? Vec3(35, 1, 40) : Vec3(27, 1, 25), {e});
        Enemy& enemy = E();
        enemy.chaseSpeed = r.chaseSpeed;
        if (r.summons) enemy.CallEnemy({27, 1, 25});
        Frames(20);
        const Enemy::BehaviourState state = r.summons ? Enemy::BehaviourState::Search : Enemy::BehaviourState::Chase;
        ASSERT_EQ(enemy.State(), state) << Enemy::StateName(enemy.State());
        const Vec3 from = enemy.GetObject().Position();
        Frames(30);
        ASSERT_EQ(enemy.State(), state) << Enemy::StateName(enemy.State());
        const Vec3 to = enemy.GetObject().Position();
        const float speed = glm::length(Vec2(to.x - from.x, to.z - from.z)) / 0.5f;
        EXPECT_NEAR(speed, r.expected, 0.15f * r.expected);
    }
}

} // namespace
} // namespace dr::test

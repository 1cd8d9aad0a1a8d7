// Hearing on the shipped level's real physics and navigation: the player's own steps (PlayerNoise
// driven by the virtual input) reach an enemy through an open doorway and not through two walls
// or a shut door, a crouch is not heard close by, a heard noise sends the enemy to search near
// it, and with the fields at their defaults nothing of it happens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/nav/NavComponents.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/Hearing.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerNoise.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

constexpr const char* kHearing = R"(, "m_hearing": true, "m_hearingRadius": 12, "m_wallHearing": 0.3,
    "m_doorHearing": 0.5, "m_heardSearchOffset": 1.5)";

enum class Gait { Crouch, Walk, Run };

class EnemyHearingTest : public EnemyFixture {
protected:
    // An enemy that cannot see at `at`, hearing as the shipped ones do unless
    // `hearing` is false (the defaults).
    EnemySpec Listener(const Vec3& at, bool hearing = true) {
        EnemySpec e;
        e.at = at;
        e.fov = {181.f, 182.f}; // no angle is in it: it sees nothing
        e.patrolTime = 2.f;
        if (hearing) e.fields = kHearing;
        return e;
    }
    // The player gets its noise and moves by the virtual input, facing `yaw`, for `seconds`.
    PlayerNoise& Noisy() {
        PlayerNoise* n = PlayerObject().GetComponent<PlayerNoise>();
        return n ? *n : *PlayerObject().AddComponent<PlayerNoise>();
    }
    void Move(Gait gait, float yaw, float seconds) {
        Noisy();
        Player().locked = false;
        PlayerObject().SetRotation(AngleAxis(yaw, kUp));
        const char* button = gait == Gait::Run ? "Run" : gait == Gait::Crouch ? "Crouch" : nullptr;
        if (button) {
            engine.Input().PressButton(button);
            Frames(1);
            engine.Input().ReleaseButton(button);
            Frames(gait == Gait::Crouch ? 30 : 1);
        }
        engine.Input().SetFallbackAxis("Vertical", 1.f);
        Frames(int(seconds * 60.f));
        engine.Input().SetFallbackAxis("Vertical", 0.f);
    }
};

// Rooms (cell 2): the office x 14..24, z 2..22, its doorway (door_plain, 1.4 wide) at x 18..20,
// z 22..24 onto the corridor z 24..26; east of the office a wall, the spine x 26..28 and another
// wall, then the room x 30..40.
TEST_F(EnemyHearingTest, ARunIsHeardThroughAnOpenDoorwayAndNotThroughTwoWallsOrAShutDoor) {
    struct Row {
        const char* name;
        Vec3 enemy, player;
        float yaw;   // the player runs this way
        std::string extra;
        bool heard;
        int walls, doors; // between, at the last noise that came within the undamped reach
    };
    const std::string shutLeaf = R"(, {"name": "Door", "position": [19, 1.1, 23], "components": [
        {"class": "NavDoor", "fields": {"width": 1.4, "depth": 0.2, "passable": false}}],
        "children": [{"name": "Leaf", "components": [{"class": "BoxCollider", "fields": {"size": [1.4, 2.2, 0.1]}}]}]})";
    const Row rows[] = {
        // From the corridor south through the doorway toward the enemy.
        {"ThroughTheOpenDoorway", {19, 1, 16}, {19, 1, 25.6f}, 180, "", true, 0, 0},
        // East along z 5, where both walls run unbroken.
        {"ThroughTwoWalls", {22, 1, 5}, {31, 1, 5}, 90, "", false, 2, 0},
        // The same run as through the doorway, the leaf shut in it (the player stops at it).
        {"ThroughTheShutDoor", {19, 1, 16}, {19, 1, 25.6f}, 180, shutLeaf, false, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open(r.player, {Listener(r.enemy)}, r.extra);
        Enemy& enemy = E();
        ASSERT_TRUE(enemy.IsReady());
        ASSERT_EQ(enemy.Behaviour(), Enemy::EnemyState::Patrol);
        Move(Gait::Run, r.yaw, 0.6f);
        ASSERT_TRUE(Player().m_running);
        ASSERT_GE(Noisy().NoisesMade(), 2);
        EXPECT_FLOAT_EQ(Noisy().LastLoudness(), Noisy().m_runLoudness);
        const Enemy::HeardNoise& noise = enemy.LastNoise();
        ASSERT_GE(noise.frame, 0) << "no noise came within reach";
        EXPECT_EQ(noise.walls, r.walls);
        EXPECT_EQ(noise.doors, r.doors);
        EXPECT_EQ(enemy.Behaviour() == Enemy::EnemyState::Search, r.heard) << Enemy::BehaviourName(enemy.Behaviour());
    }
}

// Close by in the open: a crouch makes almost no noise, a walk is heard.
TEST_F(EnemyHearingTest, ACrouchIsNotHeardThreeUnitsAwayAndAWalkIs) {
    struct Row {
        const char* name;
        Gait gait;
        bool heard;
    };
    const Row rows[] = {{"Crouching", Gait::Crouch, false}, {"Walking", Gait::Walk, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The kitchen (x 30..40, z 28..48): the player walks east 3 units south of the enemy.
        Open({34, 1, 32}, {Listener({35, 1, 35})});
        Move(r.gait, 90, 2.f);
        ASSERT_GE(Noisy().NoisesMade(), 1);
        const float travelled = PlayerObject().Position().x - 34.f;
        ASSERT_GT(travelled, 1.f);
        ASSERT_LT(travelled, 5.5f) << "stays in the kitchen";
        EXPECT_EQ(E().Behaviour() == Enemy::EnemyState::Search, r.heard);
        EXPECT_EQ(E().LastNoise().heard, r.heard);
    }
}

// Heard: it searches a spot near the noise, not on it, walks there, waits and patrols again.
TEST_F(EnemyHearingTest, AHeardNoiseSendsItToSearchNearTheNoiseAndThenBackToPatrol) {
    Open({7, 1, 9}, {Listener({35, 1, 35})}, "", {{35, 1, 35}, {35, 1, 44}});
    Enemy& enemy = E();
    const Vec3 noise{35, 1, 30};
    ASSERT_EQ(MakeNoise(scene(), noise, 1.f), 1);
    ASSERT_EQ(enemy.Behaviour(), Enemy::EnemyState::Search);
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Search);
    EXPECT_TRUE(enemy.searchPlayer);
    const float off = glm::length(Vec2(enemy.SearchPosition().x - noise.x, enemy.SearchPosition().z - noise.z));
    EXPECT_GE(off, 0.75f - 1e-3f) << "near the noise, not on it";
    EXPECT_LE(off, 1.5f + 1e-3f);
    EXPECT_FLOAT_EQ(enemy.SearchTimer(), 2.f) << "it waits there as after a sighting";
    // It walks there, waits patrolTime/2 and goes back to its rounds.
    bool arrived = false;
    for (int i = 0; i < 60 * 20 && enemy.Behaviour() == Enemy::EnemyState::Search; ++i) {
        Frames(1);
        arrived = arrived || glm::length(enemy.GetObject().Position() - enemy.SearchPosition()) <= Enemy::kSearchReach;
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(enemy.Behaviour(), Enemy::EnemyState::Patrol);

    // A summons is answered first; a chasing enemy follows the player, not the noise.
    enemy.CallEnemy({35, 1, 44});
    EXPECT_TRUE(enemy.HearNoise(noise, 1.f));
    EXPECT_EQ(enemy.Behaviour(), Enemy::EnemyState::Summoned);
    EXPECT_EQ(enemy.SearchPosition(), Vec3(35, 1, 44));
}

// A landing from a fall is as loud as a run: heard across the kitchen, while the player stands.
TEST_F(EnemyHearingTest, ALandingFromAFallIsHeard) {
    Open({35, 1, 30}, {Listener({35, 1, 39})});
    PlayerNoise& noise = Noisy();
    noise.m_landSpeed = 2.f;
    Player().locked = false;
    Frames(30);
    ASSERT_EQ(noise.NoisesMade(), 0) << "standing makes no noise";
    // Lifted a unit and let fall (about 4.4 units a second at the floor).
    const Vec3 p = PlayerObject().Position();
    PlayerObject().SetPosition({p.x, p.y + 1.f, p.z});
    Frames(60);
    ASSERT_EQ(noise.NoisesMade(), 1);
    EXPECT_FLOAT_EQ(noise.LastLoudness(), noise.m_landLoudness);
    EXPECT_TRUE(E().LastNoise().heard) << "frame " << E().LastNoise().frame << " walls " << E().LastNoise().walls << " doors " << E().LastNoise().doors << " at " << V3(E().LastNoise().at) << " enemy " << V3(E().GetObject().Position());
    EXPECT_EQ(E().Behaviour(), Enemy::EnemyState::Search);
}

// At the defaults (hearing off) the same run right beside the enemy is nothing to it, and it
// neither breaks its patrol nor draws from the run's random source.
TEST_F(EnemyHearingTest, WithTheDefaultFieldsNoNoiseIsHeard) {
    const Enemy defaults;
    EXPECT_FALSE(defaults.m_hearing);
    Open({34, 1, 33}, {Listener({35, 1, 35}, false)});
    Enemy& enemy = E();
    const int waypoint = enemy.CurrentWayPoint();
    Move(Gait::Run, 90, 1.f);
    ASSERT_GE(Noisy().NoisesMade(), 2);
    EXPECT_EQ(enemy.Behaviour(), Enemy::EnemyState::Patrol);
    EXPECT_EQ(enemy.LastNoise().frame, -1);
    EXPECT_EQ(enemy.CurrentWayPoint(), waypoint);
    EXPECT_EQ(MakeNoise(scene(), enemy.GetObject().Position(), 10.f), 0);
}

// The fields are checked at load, each with the one message naming it.
TEST_F(EnemyHearingTest, OutOfRangeHearingFieldsAreRefusedAtLoad) {
    struct Row {
        const char* name;
        const char* fields;
        const char* named;
    };
    const Row rows[] = {
        {"NegativeRadius", R"(, "m_hearingRadius": -1)", "an m_hearingRadius of 0 or more"},
        {"WallAboveOne", R"(, "m_wallHearing": 1.5)", "an m_wallHearing from 0 to 1"},
        {"DoorBelowZero", R"(, "m_doorHearing": -0.1)", "an m_doorHearing from 0 to 1"},
        {"NegativeOffset", R"(, "m_heardSearchOffset": -2)", "an m_heardSearchOffset of 0 or more"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e = Listener({35, 1, 35});
        e.fields += r.fields;
        std::vector<std::string> errors;
        for (const std::string& line : Refused(PlayerJson({7, 1, 9}) + EnemyJson(e) + WayPointsJson({{35, 1, 35}, {35, 1, 40}})))
            if (line.find("Bad.json") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(Log::History());
        EXPECT_NE(errors[0].find(r.named), std::string::npos) << errors[0];
    }
    // A field of the wrong type is refused too.
    EnemySpec e = Listener({35, 1, 35});
    e.fields += R"(, "m_hearing": "yes")";
    const auto lines = Refused(PlayerJson({7, 1, 9}) + EnemyJson(e) + WayPointsJson({{35, 1, 35}, {35, 1, 40}}));
    EXPECT_FALSE(lines.empty());
}

} // namespace
} // namespace dr::test

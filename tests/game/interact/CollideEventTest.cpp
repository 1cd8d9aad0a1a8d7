// A noise object on real physics: a hard collision (faster than 2 units a second) plays its sound
// where the object is and summons every enemy there; a soft one does neither.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/Enemy.h"
#include "game/interact/CollideEvent.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

class CollideEventTest : public EnemyFixture {
protected:
    // A patrolling enemy at the corridor's west end, and a tin (a 0.2 x 0.3 x 0.2 dynamic box)
    // whose bottom is `drop` above the corridor's floor further east.
    void OpenWithTin(float drop) {
        EnemySpec e;
        e.at = {8, 1, 25};
        e.yaw = 270; // away from the tin
        Open({7, 1, 9}, {e},
             R"(, {"name": "Tin", "position": [30, )" + std::to_string(0.15f + drop) + R"(, 25], "components": [
                {"class": "BoxCollider", "fields": {"size": [0.2, 0.3, 0.2]}}, {"class": "Rigidbody"},
                {"class": "EnemyCall"}, {"class": "CollideEvent", "fields": {"collideSound": "sounds/clatter.wav"}}]})");
        Audio::Silent()->ClearRecords();
    }
    Object& Tin() { return *scene().FindPath("Tin"); }
    // Sounds of the clatter played at a point (not on a source), with where they were played.
    std::vector<Vec3> Clatters() {
        std::vector<Vec3> at;
        for (const auto& r : Audio::Silent()->Records())
            if (r.clip == "sounds/clatter.wav" && r.source.empty()) at.push_back(r.position);
        return at;
    }
};

TEST_F(CollideEventTest, ADropSummonsTheEnemiesAndClattersWhereItLandsAStandingTinDoesNothing) {
    struct Row {
        const char* name;
        float drop;
        bool heard;
    };
    const Row rows[] = {
        {"StandingOnTheFloor", 0.f, false},
        {"FallsFromAShelf", 1.f, true}, // about 4.4 units a second when it lands
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OpenWithTin(r.drop);
        Enemy& enemy = E();
        ASSERT_EQ(enemy.State(), Enemy::BehaviourState::Patrol);
        Vec3 landed(0.f);
        for (int i = 0; i < 120 && Clatters().empty(); ++i) {
            Frames(1);
            landed = Tin().Position();
        }
        ASSERT_EQ(Clatters().size(), r.heard ? 1u : 0u);
        if (!r.heard) {
            EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Patrol);
            continue;
        }
        EXPECT_LT(glm::length(Clatters()[0] - landed), 0.2f) << "played where the tin hit the floor";
        EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Search);
        EXPECT_LT(glm::length(enemy.SearchPosition() - landed), 0.2f);
    }
}

// The threshold is on the length of the relative velocity, and 2 itself is still soft.
TEST_F(CollideEventTest, OnlyARelativeSpeedAboveTwoCounts) {
    struct Row {
        const char* name;
        Vec3 relative;
        bool hard;
    };
    const Row rows[] = {
        {"ExactlyTwo", {2.f, 0, 0}, false},
        {"JustAboveTwo", {0, -2.01f, 0}, true},
        {"TwoAcrossTwoAxes", {0, -1.5f, 1.5f}, true}, // 2.12 long
        {"Slow", {0.5f, 0.5f, 0}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OpenWithTin(0.f);
        Frames(30); // settled: nothing more happens by itself
        ASSERT_TRUE(Clatters().empty());
        Collision hit;
        hit.other = scene().FindPath("Level");
        hit.relativeVelocity = r.relative;
        Tin().GetComponent<CollideEvent>()->OnCollision(hit);
        EXPECT_EQ(Clatters().size(), r.hard ? 1u : 0u);
        EXPECT_EQ(E().State(), r.hard ? Enemy::BehaviourState::Search : Enemy::BehaviourState::Patrol);
    }
}

} // namespace
} // namespace dr::test

// Hiding places against the enemies on the shipped level's real physics and navigation: an enemy
// that saw the player go into a locker walks up to it and pulls them out (the catch); one that
// did not walks right past it; and the same walk past a player standing in the open catches them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/enemy/Enemy.h"
#include "game/interact/HidingPlace.h"
#include "game/player/PlayerController.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

class EnemyHidingTest : public EnemyFixture {
protected:
    static std::string PlaceJson(const std::string& prop) {
        return R"(, {"name": "Hide", "tag": "Interact", "components": [
            {"class": "BoxCollider", "fields": {"size": [0.84, 1.92, 0.56], "center": [0, 0.96, 0.03]}},
            {"class": "HidingPlace", "fields": {"m_prop": ")" + prop + R"("}}]})";
    }
    HidingPlace& Place() { return *scene().FindPath("Hide")->GetComponent<HidingPlace>(); }
    static float YawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }
};

// The staff room's first locker (its back on the north wall): the enemy stands 3.5 units out in
// front of it. Seen going in: it comes and catches. Not seen (it faced away as the player went
// in): its patrol takes it to the locker's very front and on, and the player stays hidden. Not
// hidden at all, the same patrol finds the player standing there.
TEST_F(EnemyHidingTest, AHidingPlayerIsPulledOutOnlyByAnEnemyThatSawThemGoIn) {
    struct Row {
        const char* name;
        bool facesPlayer; // the enemy looks at the locker as the player goes in
        bool hides;
        bool caught;
    };
    const Row rows[] = {
        {"SeenGoingInIsPulledOut", true, true, true},
        {"UnseenIsPassedBy", false, true, false},
        {"StandingInTheOpenIsCaught", false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The place's pose comes from the plan: open once to learn it, then again with the enemy.
        Open({17, 1, 20}, {}, PlaceJson("se_locker_1"));
        const Vec3 front = Place().Front();
        const Vec3 right(front.z, 0.f, -front.x);
        Vec3 door = Place().GetObject().Position() + front * Place().m_exitDistance;
        door.y = 1.f;
        const Vec3 start = door + front * 3.5f;
        EnemySpec e;
        e.at = start;
        e.yaw = YawOf(r.facesPlayer ? -front : front);
        e.patrolTime = 0.5f;
        // The patrol: past the locker's front and on along the wall (index 0 is never a target).
        Open({door.x, 1.f, door.z}, {e}, PlaceJson("se_locker_1"),
             {start, door + right * 0.4f + front * 0.2f, door + right * 2.5f + front * 0.4f});
        PutPlayer(door.x, door.z);
        PlayerObject().SetRotation(AngleAxis(YawOf(-front), kUp));
        Player().locked = false;
        Frames(2);
        EXPECT_EQ(E().seePlayer, r.facesPlayer);
        if (r.hides) {
            ASSERT_TRUE(Place().Enter(Player()));
            EXPECT_EQ(Player().HidingIn(), &Place());
            EXPECT_EQ(Place().SeenGoingIn(E()), r.facesPlayer);
        }
        bool caught = false, everSaw = false, passed = false;
        for (int i = 0; i < 60 * 12 && !caught; ++i) {
            Frames(1);
            caught = Player().lockedByDying;
            if (!r.facesPlayer) everSaw = everSaw || E().seePlayer;
            const Vec3 at = E().GetObject().Position();
            if (glm::length(Vec3(at.x - door.x, 0.f, at.z - door.z)) < E().killDistance) passed = true;
        }
        EXPECT_EQ(caught, r.caught);
        if (r.caught) {
            EXPECT_GE(E().KillState(), 1);
            EXPECT_EQ(Player().HidingIn(), nullptr) << "the catch takes the player out";
            EXPECT_FALSE(Place().Occupied());
        } else {
            EXPECT_TRUE(passed) << "the enemy's patrol came within reach of the locker's front";
            EXPECT_FALSE(everSaw);
            EXPECT_EQ(Player().HidingIn(), &Place()) << "still hidden";
            const Vec3 p = PlayerObject().Position();
            const Vec3 in = Place().InsidePoint();
            EXPECT_LT(glm::length(Vec3(p.x - in.x, 0.f, p.z - in.z)), 1e-3f) << "held at the inside point";
        }
    }
}

// An enemy chasing the player when they slip in (even one that has lost the line of sight for a
// moment) knows where they went.
TEST_F(EnemyHidingTest, AnEnemyChasingThePlayerCountsAsHavingSeenThemGoIn) {
    Open({17, 1, 20}, {}, PlaceJson("se_locker_1"));
    const Vec3 front = Place().Front();
    Vec3 door = Place().GetObject().Position() + front * Place().m_exitDistance;
    door.y = 1.f;
    EnemySpec e;
    e.at = door + front * 4.f;
    e.yaw = YawOf(-front);
    e.lostTime = 10.f;
    Open({door.x, 1.f, door.z}, {e}, PlaceJson("se_locker_1"));
    PutPlayer(door.x, door.z);
    Player().locked = false;
    Frames(2);
    ASSERT_TRUE(E().seePlayer);
    // It turns away (the sight test fails), but it is still chasing.
    E().head->SetRotation(AngleAxis(YawOf(front), kUp));
    ASSERT_TRUE(Place().Enter(Player()));
    EXPECT_TRUE(Place().SeenGoingIn(E()));
}

// A player who came in running is out of breath; one who walked in calmly is not. Getting out
// puts the player in front of the locker, walking again.
TEST_F(EnemyHidingTest, EnteringAndLeavingHoldsThePlayerAndLetsThemGoInFront) {
    Open({17, 1, 20}, {}, PlaceJson("se_locker_1"));
    HidingPlace& place = Place();
    const Vec3 front = place.Front();
    Vec3 door = place.GetObject().Position() + front * place.m_exitDistance;
    PutPlayer(door.x, door.z);
    Player().locked = false;
    Frames(2);
    struct Row {
        const char* name;
        float stamina;
        bool ranIn;
    };
    for (const Row& r : {Row{"Calm", 100.f, false}, Row{"OutOfBreath", 40.f, true}}) {
        SCOPED_TRACE(r.name);
        Player().m_stamina = r.stamina;
        ASSERT_TRUE(place.Enter(Player()));
        EXPECT_EQ(place.RanIn(), r.ranIn);
        EXPECT_FALSE(place.Enter(Player())) << "one player at a time";
        Frames(30);
        const Vec3 p = PlayerObject().Position();
        EXPECT_LT(glm::length(Vec3(p.x, 0.f, p.z) - Vec3(place.InsidePoint().x, 0.f, place.InsidePoint().z)), 1e-3f);
        EXPECT_GT(glm::dot(PlayerObject().Forward(), front), 0.6f) << "looking out";
        place.Leave();
        EXPECT_EQ(Player().HidingIn(), nullptr);
        Frames(10);
        const Vec3 out = PlayerObject().Position();
        EXPECT_LT(glm::length(Vec3(out.x - door.x, 0.f, out.z - door.z)), 0.1f) << "stepped out in front";
    }
}

// Loud breathing carries (m_breathNoise): an enemy that hears makes a search near the locker, yet
// finds no one; walked in calmly, nothing is heard. With the default 0 nothing is heard either.
TEST_F(EnemyHidingTest, BreathingAfterARunIsHeardWhenTheHidingPlaceSaysSo) {
    struct Row {
        const char* name;
        float noise, stamina;
        bool heard;
    };
    const Row rows[] = {
        {"OutOfBreathHeard", 0.5f, 30.f, true},
        {"CalmNotHeard", 0.5f, 100.f, false},
        {"DefaultSilent", 0.f, 30.f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Open({17, 1, 20}, {}, PlaceJson("se_locker_1"));
        const Vec3 front = Place().Front();
        Vec3 door = Place().GetObject().Position() + front * Place().m_exitDistance;
        door.y = 1.f;
        EnemySpec e;
        e.at = door + front * 3.f;
        e.yaw = YawOf(front); // facing away
        e.fields = R"(, "m_hearing": true, "m_hearingRadius": 12)";
        Open({door.x, 1.f, door.z}, {e}, PlaceJson("se_locker_1"));
        Place().m_breathNoise = r.noise;
        PutPlayer(door.x, door.z);
        Player().locked = false;
        Player().m_stamina = r.stamina;
        Frames(2);
        ASSERT_TRUE(Place().Enter(Player()));
        EXPECT_EQ(E().LastNoise().heard, r.heard);
        EXPECT_EQ(E().Behaviour() == Enemy::EnemyState::Search, r.heard);
        Frames(60 * 6);
        EXPECT_FALSE(Player().lockedByDying) << "heard is not seen";
        EXPECT_EQ(Player().HidingIn(), &Place());
    }
}

// A named prop the plan does not have refuses the scene with one message naming it.
TEST_F(EnemyHidingTest, APropTheLevelDoesNotHaveIsRefused) {
    const std::vector<std::string> log = Refused(PlayerJson({17, 1, 20}) + PlaceJson("no_such_locker"));
    bool named = false;
    for (const std::string& line : log) named = named || line.find("no_such_locker") != std::string::npos;
    EXPECT_TRUE(named) << testing::PrintToString(log);
}

} // namespace
} // namespace dr::test

// The level's director on the shipped level's real physics and navigation: patrols drawn to the
// player's area after a calm, away from them after a chase or a near miss, and a director that
// is switched off changing nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/enemy/Enemy.h"
#include "game/general/Director.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

// The player waits in the lobby; the patrol points: P0 (never a target), P1 in the lobby 6
// units from the player, P2 to P6 far off in the east.
const Vec3 kLobby{6.f, 1.f, 40.f};
const std::vector<Vec3> kPoints = {{46, 1, 25}, {6, 1, 34}, {46, 1, 25}, {40, 1, 5}, {30, 1, 5}, {46, 1, 40}, {36, 1, 25}};

std::string DirectorJson(const std::string& fields, bool enabled = true) {
    return R"(, {"name": "Director", "components": [{"class": "Director", )" +
           std::string(enabled ? "" : R"("enabled": false, )") + R"("fields": {)" + fields + "}}]}";
}

class DirectorTest : public EnemyFixture {
protected:
    Director& D() { return *scene().FindPath("Director")->GetComponent<Director>(); }
    // The enemy forgets its patrol point and draws the next one in the coming frame.
    int NextPoint() {
        E().ResetPatrol();
        Frames(1);
        return E().CurrentWayPoint();
    }
};

TEST_F(DirectorTest, AfterEachCalmAPatrollingEnemyTurnsForThePlayersArea) {
    EnemySpec e;
    e.at = {46, 1, 25};
    e.yaw = 90; // away from everything
    Open(kLobby, {e}, DirectorJson(R"("m_calmSeconds": 2, "m_calmFloorSeconds": 1)"), kPoints);
    // Each time the calm runs out, the enemy, headed somewhere far, turns for the player's area
    // by itself (without waiting for its patrol leg to end), and the calm starts again.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("calm " + std::to_string(round));
        Frames(30);
        EXPECT_LT(D().Calm(), 2.f);
        EXPECT_EQ(D().ChoosePatrolPoint(E(), E().wayPoints), -1) << "no pull before the calm is long enough";
        for (int k = 0; k < 20 && E().CurrentWayPoint() == 1; ++k) NextPoint();
        ASSERT_NE(E().CurrentWayPoint(), 1);
        int frames = 0;
        while (E().CurrentWayPoint() != 1 && frames < 200) Frames(1), ++frames;
        EXPECT_EQ(E().CurrentWayPoint(), 1) << "the only point in the player's area";
        EXPECT_NEAR(frames / 60.f, 1.5f, 0.1f) << "pulled when the calm reached 2 s";
        EXPECT_LT(D().Calm(), 0.1f) << "the calm starts again";
    }
}

TEST_F(DirectorTest, AfterAChaseThePatrolsGoFarFromThePlayer) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.yaw = 90;
    e.lostTime = 2.f;
    Open({27, 1, 25}, {e}, DirectorJson(R"("m_reliefSeconds": 30, "m_farDistance": 14)"), kPoints);
    Frames(1);
    ASSERT_TRUE(E().seePlayer) << "it sees the player down the corridor";
    EXPECT_FLOAT_EQ(D().Danger(), 1.f);
    PutPlayer(kLobby.x, kLobby.z); // out of sight in the lobby
    for (int i = 0; i < 600 && E().State() == Enemy::BehaviourState::Chase; ++i) Frames(1);
    ASSERT_NE(E().State(), Enemy::BehaviourState::Chase) << "the chase ended";
    EXPECT_GT(D().Relief(), 20.f);
    for (int k = 0; k < 8; ++k) {
        const int p = NextPoint();
        EXPECT_NE(p, 1) << "drew P1, 6 units from the player";
    }
}

TEST_F(DirectorTest, AnEnemyThatCameCloseAndWentIsANearMiss) {
    EnemySpec e;
    e.at = {20, 1, 25};
    e.yaw = 90; // its back to the player: no sight, no catch
    Open({18.5f, 1, 25}, {e}, DirectorJson(R"("m_reliefSeconds": 10)"), kPoints);
    Frames(5);
    EXPECT_EQ(D().NearMisses(), 0);
    EXPECT_GT(D().Danger(), 0.5f);
    PutPlayer(kLobby.x, kLobby.z);
    Frames(2);
    EXPECT_EQ(D().NearMisses(), 1);
    EXPECT_GT(D().Relief(), 9.f);
}

// Each picture found shortens the calm (down to its floor) and speeds every enemy up.
TEST_F(DirectorTest, EachPictureFoundRaisesThePressure) {
    EnemySpec e;
    e.at = {46, 1, 25};
    e.yaw = 90;
    e.walkSpeed = 1.5f;
    Open(kLobby, {e}, DirectorJson(R"("m_calmSeconds": 30, "m_calmCutPerPicture": 0.2, "m_calmFloorSeconds": 10, "m_speedPerPicture": 0.25)"), kPoints);
    EXPECT_FLOAT_EQ(D().CalmLimit(), 30.f);
    const float agentSpeed = E().agent->speed;
    D().NotePicturesFound(2);
    EXPECT_FLOAT_EQ(D().CalmLimit(), 18.f);
    EXPECT_FLOAT_EQ(E().walkSpeed, 2.f);
    EXPECT_FLOAT_EQ(E().agent->speed, agentSpeed + 0.5f);
    D().NotePicturesFound(2); // the same count again adds nothing
    EXPECT_FLOAT_EQ(E().walkSpeed, 2.f);
    D().NotePicturesFound(6);
    EXPECT_FLOAT_EQ(D().CalmLimit(), 10.f) << "never below the floor";
    EXPECT_FLOAT_EQ(E().walkSpeed, 3.f);
}

// Switched off, a director leaves the patrols exactly as a level without one draws them.
TEST_F(DirectorTest, SwitchedOffItChangesNoPatrol) {
    auto patrols = [&](const std::string& extra) {
        EnemySpec e;
        e.at = {46, 1, 25};
        e.yaw = 90;
        engine.GetRandom().Seed(5); // each run draws from the same sequence
        Open(kLobby, {e}, extra, kPoints);
        std::vector<int> drawn;
        for (int k = 0; k < 12; ++k) {
            Frames(30);
            drawn.push_back(NextPoint());
        }
        return drawn;
    };
    const std::vector<int> without = patrols("");
    EXPECT_EQ(patrols(DirectorJson(R"("m_calmSeconds": 0.1, "m_calmFloorSeconds": 0)", false)), without);
    EXPECT_NE(patrols(DirectorJson(R"("m_calmSeconds": 0.1, "m_calmFloorSeconds": 0)")), without)
        << "switched on, the same calm does pull the patrols in";
}

TEST_F(DirectorTest, FieldsOutOfRangeAreRefusedAtLoad) {
    struct Row {
        const char* fields;
        const char* says;
    };
    const Row rows[] = {
        {R"("m_calmSeconds": 0)", "m_calmSeconds above 0"},
        {R"("m_calmCutPerPicture": 1.5)", "m_calmCutPerPicture from 0 to 1"},
        {R"("m_nearMin": 5, "m_nearRadius": 4)", "m_nearMin < m_nearRadius"},
        {R"("m_speedPerPicture": -1)", "m_speedPerPicture from 0 to 2"},
        {R"("m_calmSeconds": 5, "m_calmFloorSeconds": 8)", "m_calmFloorSeconds from 0 to m_calmSeconds"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fields);
        const std::vector<std::string> log = Refused(DirectorJson(r.fields), "BadDirector");
        bool named = false;
        for (const std::string& line : log) named |= line.find(r.says) != std::string::npos && line.find("Director") != std::string::npos;
        EXPECT_TRUE(named) << testing::PrintToString(log);
    }
}

} // namespace
} // namespace dr::test

// The hunt and the summons on the shipped level's real navigation: a search that goes on to the
// patrol points near its spot before patrolling again, as many and as long as its fields say,
// and a summons answered all the way round the walls to its spot.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/Hearing.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

class EnemyHuntTest : public EnemyFixture {};

// The kitchen (x 30..40, z 28..48): the enemy hears a noise in its middle, searches there, and
// then checks the patrol points near it; the lobby's point (far off) is never one of them.
TEST_F(EnemyHuntTest, ASearchChecksThePlacesNearItsSpotBeforePatrollingAgain) {
    const std::vector<Vec3> points = {{35, 1, 30}, {33, 1, 45}, {38, 1, 31}, {7, 1, 9}};
    struct Row {
        const char* name;
        int places;
        float huntTime;
        int expected; // places checked
    };
    const Row rows[] = {
        {"DefaultPatrolsAtOnce", 0, 0.f, 0},
        {"TwoPlaces", 2, 0.f, 2},
        {"MorePlacesThanNearbyPoints", 5, 0.f, 3}, // 30, 45 and 31 lie near; the lobby's does not
        {"TheHuntsTimeRunsOutAfterTheFirst", 3, 1.f, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {35, 1, 38};
        e.fov = {181.f, 182.f}; // no angle is in it: the search alone
        e.patrolTime = 2.f;
        e.fields = R"(, "m_hearing": true, "m_heardSearchOffset": 0, "m_searchPlaces": )" + std::to_string(r.places) +
                   R"(, "m_searchPlaceRadius": 12, "m_searchPlaceWait": 1, "m_searchHuntTime": )" +
                   std::to_string(r.huntTime);
        Open({7, 1, 9}, {e}, "", points);
        Enemy& enemy = E();
        const Vec3 spot{35, 1, 38};
        ASSERT_EQ(MakeNoise(scene(), spot, 1.f), 1);
        ASSERT_EQ(enemy.Behaviour(), Enemy::EnemyState::Search);
        std::vector<Vec3> visited;
        std::set<int> reached;
        int frames = 0;
        for (; frames < 60 * 90 && enemy.Behaviour() == Enemy::EnemyState::Search; ++frames) {
            Frames(1);
            if (enemy.Behaviour() != Enemy::EnemyState::Search) break;
            const Vec3 at = enemy.SearchPosition();
            if (at != spot && (visited.empty() || visited.back() != at)) visited.push_back(at);
            if (!visited.empty() && glm::length(enemy.GetObject().Position() - visited.back()) <= Enemy::kSearchReach)
                reached.insert(int(visited.size()) - 1);
        }
        EXPECT_EQ(enemy.Behaviour(), Enemy::EnemyState::Patrol) << "after " << frames << " frames";
        ASSERT_EQ(int(visited.size()), r.expected);
        for (size_t i = 0; i < visited.size(); ++i) {
            EXPECT_LE(glm::length(visited[i] - spot), 12.f + 1e-3f) << i;
            EXPECT_NE(visited[i], points[3]) << "the lobby is not near";
            EXPECT_TRUE(reached.count(int(i))) << "place " << i << " was walked to";
            for (size_t j = 0; j < i; ++j) EXPECT_NE(visited[i], visited[j]) << "each place once";
        }
    }
}

// A summons from the office to the west room behind its wall: the way runs out through the office
// door and round by the corridor, first away from the spot. By default the summons counts as
// answered once the enemy has come no nearer in a straight line for a while, far from the spot;
// answered to the end it gets there. A spot no path reaches (the crawl duct) still ends once the
// enemy stands.
TEST_F(EnemyHuntTest, ASummonsAnsweredToTheEndReachesAFarSpotAndGivesUpOnlyWhenThePathIsGone) {
    struct Row {
        const char* name;
        bool toTheEnd;
        Vec3 spot;
        bool reaches;
    };
    const Row rows[] = {
        {"DefaultGivesUpOnTheWay", false, {10, 1, 5}, false},
        {"ToTheEndGetsThere", true, {10, 1, 5}, true},
        {"ToTheEndNoPathStillEnds", true, {13, 1, 39}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {16, 1, 5};
        e.fov = {181.f, 182.f}; // no angle is in it: it sees nothing
        e.fields = std::string(R"(, "m_summonsToTheEnd": )") + (r.toTheEnd ? "true" : "false");
        // Patrol points far off, so that no wait at one is pending (its end would end the summons).
        Open({35, 1, 40}, {e}, "", {{35, 1, 30}, {35, 1, 44}});
        Enemy& enemy = E();
        enemy.CallEnemy(r.spot);
        float nearest = 1e9f;
        int frames = 0;
        for (; frames < 60 * 80 && enemy.Behaviour() == Enemy::EnemyState::Summoned; ++frames) {
            Frames(1);
            const Vec3 p = enemy.GetObject().Position();
            nearest = std::min(nearest, glm::length(Vec2(p.x - r.spot.x, p.z - r.spot.z)));
        }
        EXPECT_EQ(enemy.Behaviour(), Enemy::EnemyState::Patrol) << "still answering after " << frames << " frames";
        if (r.reaches) EXPECT_LE(nearest, Enemy::kSearchReach);
        else EXPECT_GT(nearest, 5.f);
    }
}

TEST_F(EnemyHuntTest, OutOfRangeHuntFieldsAreRefusedAtLoad) {
    struct Row {
        const char* name;
        const char* fields;
        const char* named;
    };
    const Row rows[] = {
        {"TooManyPlaces", R"(, "m_searchPlaces": 9)", "an m_searchPlaces from 0 to 8"},
        {"NegativePlaces", R"(, "m_searchPlaces": -1)", "an m_searchPlaces from 0 to 8"},
        {"NegativeRadius", R"(, "m_searchPlaceRadius": -1)", "an m_searchPlaceRadius of 0 or more"},
        {"NegativeWait", R"(, "m_searchPlaceWait": -1)", "an m_searchPlaceWait of 0 or more"},
        {"NegativeHuntTime", R"(, "m_searchHuntTime": -1)", "an m_searchHuntTime of 0 or more"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EnemySpec e;
        e.at = {35, 1, 35};
        e.fields = r.fields;
        std::vector<std::string> errors;
        for (const std::string& line : Refused(PlayerJson({7, 1, 9}) + EnemyJson(e) + WayPointsJson({{35, 1, 35}, {35, 1, 40}})))
            if (line.find("Bad.json") != std::string::npos) errors.push_back(line);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(Log::History());
        EXPECT_NE(errors[0].find(r.named), std::string::npos) << errors[0];
    }
}

} // namespace
} // namespace dr::test

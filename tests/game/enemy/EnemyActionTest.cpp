// Interact points on the shipped level's real physics and navigation: an enemy finds a point with
// its upward sweep, claims it, walks onto the start point and performs the action (the
// "ActionId" parameter, the prop in its hand, the start, middle and end events); a claimed point
// is not taken by another enemy; seeing the player or a summons breaks the action off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/DebugDraw.h"
#include "engine/core/Registry.h"
#include "engine/nav/NavComponents.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyDebugDraw.h"
#include "game/enemy/EnemyInteractPoint.h"
#include "game/enemy/EnemyTorch.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {

// Counts the calls an event list makes to it, and the frame of the last one.
class EventCounter : public Component {
public:
    int count = 0;
    int64_t frame = -1;
    void Fire() {
        ++count;
        frame = GetTime().frameCount;
    }
};

} // namespace dr::test

namespace dr {
using test::EventCounter;
DR_REGISTER(EventCounter, c) { c.Operation("Fire", &EventCounter::Fire); }
} // namespace dr

namespace dr::test {
namespace {

constexpr float kDt = 1.f / 60.f;

// Three counters, "Events/Start", "Events/Middle" and "Events/End", and the fields that bind a
// point's three event lists to them.
const char* kCounters = R"(, {"name": "Events", "children": [
    {"name": "Start", "components": [{"class": "EventCounter"}]},
    {"name": "Middle", "components": [{"class": "EventCounter"}]},
    {"name": "End", "components": [{"class": "EventCounter"}]}]})";
const char* kEventFields = R"(,
    "EnemyStartEvent": [{"target": "Events/Start", "component": "EventCounter", "operation": "Fire"}],
    "EnemyMidleEvent": [{"target": "Events/Middle", "component": "EventCounter", "operation": "Fire"}],
    "EnemyEndEvent": [{"target": "Events/End", "component": "EventCounter", "operation": "Fire"}])";

class EnemyActionTest : public EnemyFixture {
protected:
    // An enemy in the kitchen facing +Z with a folder and a mug for hands (the player is locked
    // away in the lobby).
    EnemySpec Cook(const std::string& name = "Enemy", Vec3 at = {35, 1, 33}) {
        EnemySpec e;
        e.name = name;
        e.at = at;
        e.interactRadius = 3.f;
        e.hands = {"Folder", "Mug"};
        return e;
    }
    // The point's box hangs under the ceiling just ahead of the cook, its start point beyond it.
    PointSpec Counter(PointSpec p = {}) {
        p.at = {35, 2.3f, 34.5f};
        p.start = {35, 1, 35.5f};
        p.fields += kEventFields;
        return p;
    }
    void OpenWith(const std::vector<EnemySpec>& enemies, const std::vector<PointSpec>& points,
                  std::vector<Vec3> patrol = {}) {
        std::string extra = kCounters;
        for (const PointSpec& p : points) extra += PointJson(p);
        Open({7, 1, 9}, enemies, extra, std::move(patrol));
    }
    EnemyInteractPoint& Point(const std::string& name = "Point") {
        return *scene().FindPath(name)->GetComponent<EnemyInteractPoint>();
    }
    EventCounter& Counted(const std::string& which) {
        return *scene().FindPath("Events/" + which)->GetComponent<EventCounter>();
    }
    Object& Hand(const std::string& prop, const std::string& enemy = "Enemy") {
        return *scene().FindPath(enemy + "/Hand/" + prop);
    }
    // Runs until the enemy performs its point's action; false after `limit` frames.
    bool UntilActing(Enemy& e, int limit = 900) {
        return RunUntil([&] { return e.m_enemyUsingPoint; }, limit);
    }
};

TEST_F(EnemyActionTest, APatrollingEnemyFindsThePointWalksOntoItsStartAndActs) {
    OpenWith({Cook()}, {Counter()});
    Enemy& enemy = E();
    EnemyInteractPoint& point = Point();
    ASSERT_TRUE(RunUntil([&] { return enemy.InteractPoint() != nullptr; }, 120)) << "never claimed";
    EXPECT_TRUE(point.m_alreadyUsed);
    EXPECT_FALSE(point.m_used);
    EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Action);
    ASSERT_TRUE(UntilActing(enemy));
    EXPECT_TRUE(point.m_used);
    EXPECT_EQ(point.m_enemyAI.Get(), &enemy);
    EXPECT_FALSE(enemy.agent->Enabled());
    EXPECT_EQ(enemy.animator->GetInteger("ActionId"), 1);
    EXPECT_EQ(Counted("Start").count, 1);
    // Snapped onto the start point, facing its way.
    Object* start = point.m_enemyStartActionPoint;
    EXPECT_LT(glm::length(enemy.GetObject().Position() - start->Position()), 1e-4f);
    EXPECT_LT(AngleBetween(enemy.GetObject().Rotation(), start->Rotation()), 0.01f);
}

struct FlowRow {
    const char* name;
    int handId;      // -1: no prop; 0 the folder, 1 the mug
    bool once;       // m_usingOnceTime
    float middle, end;
};

// The whole action, frame by frame: the middle event shows the prop (by index), the end hides it
// and hands the enemy back; a finished point is never claimed again.
TEST_F(EnemyActionTest, TheActionRunsItsMiddleAndEndOnTimeWithThePropByIndex) {
    const FlowRow rows[] = {
        {"FolderShownFromTheMiddleToTheEnd", 0, false, 0.5f, 1.f},
        {"MugByTheSecondIndex", 1, false, 0.5f, 1.f},
        {"NoProp", -1, false, 0.5f, 1.f},
        {"UsedOnceStaysUsed", 0, true, 0.5f, 1.f},
        // The end does not cancel the middle wait: it fires later and its prop stays out.
        {"MiddleAfterTheEnd", 1, false, 1.5f, 1.f},
    };
    const char* props[] = {"Folder", "Mug"};
    for (const FlowRow& r : rows) {
        SCOPED_TRACE(r.name);
        PointSpec p;
        p.handId = r.handId;
        p.once = r.once;
        p.middle = r.middle;
        p.end = r.end;
        p.actionId = 3;
        OpenWith({Cook()}, {Counter(p)});
        Enemy& enemy = E();
        EnemyInteractPoint& point = Point();
        ASSERT_TRUE(UntilActing(enemy));
        const int64_t started = Counted("Start").frame;
        ASSERT_EQ(started, engine.GetTime().frameCount);
        auto shown = [&](int id) { return Hand(props[id]).ActiveSelf(); };
        EXPECT_FALSE(shown(0) || shown(1)) << "no prop before the middle";
        int64_t middleAt = -1, endAt = -1;
        for (int i = 0; i < 200 && (middleAt < 0 || endAt < 0); ++i) {
            Frames(1);
            const int64_t now = engine.GetTime().frameCount;
            if (middleAt < 0 && Counted("Middle").count == 1) {
                middleAt = now;
                for (int id = 0; id < 2; ++id) EXPECT_EQ(shown(id), id == r.handId) << "prop " << id << " at the middle";
            }
            if (endAt < 0 && Counted("End").count == 1) {
                endAt = now;
                EXPECT_EQ(enemy.animator->GetInteger("ActionId"), 0);
                EXPECT_TRUE(enemy.agent->Enabled());
                EXPECT_FALSE(enemy.m_enemyUsingPoint);
                EXPECT_EQ(enemy.InteractPoint(), nullptr);
                EXPECT_EQ(point.m_used, r.once);
                EXPECT_FALSE(point.IsActionRunning());
                if (middleAt >= 0) {
                    for (int id = 0; id < 2; ++id) EXPECT_FALSE(shown(id)) << "prop " << id << " put away at the end";
                }
            } else if (endAt < 0) {
                EXPECT_EQ(enemy.animator->GetInteger("ActionId"), 3) << "frame " << now;
                EXPECT_FALSE(enemy.agent->Enabled());
            }
        }
        // A wait of s seconds begun in frame f ends in the first frame whose time reaches f + s.
        EXPECT_NEAR(double(middleAt - started), r.middle / kDt, 1.0);
        EXPECT_NEAR(double(endAt - started), r.end / kDt, 1.0);
        if (r.middle > r.end && r.handId >= 0) {
            EXPECT_TRUE(shown(r.handId)) << "a middle after the end leaves the prop out";
        }
        Frames(600);
        EXPECT_EQ(Counted("Start").count, 1) << "never claimed again";
        EXPECT_EQ(Counted("Middle").count, 1);
        EXPECT_EQ(Counted("End").count, 1);
        EXPECT_TRUE(point.m_alreadyUsed);
        EXPECT_EQ(point.m_used, r.once);
    }
}

// The torch is out while the enemy walks (patrol, on its way to the point, chasing) and put away
// while its hands are busy: from the start of an action to its end, and from the catch on.
TEST_F(EnemyActionTest, TheTorchIsOutUnlessTheHandsAreBusy) {
    PointSpec p;
    p.handId = 0;
    EnemySpec cook = Cook();
    cook.hands.push_back("Torch");
    OpenWith({cook}, {Counter(p)});
    Enemy& enemy = E();
    auto* torch = enemy.GetObject().AddComponent<EnemyTorch>();
    torch->m_torch = &Hand("Torch");
    Frames(1);
    EXPECT_TRUE(torch->IsOut()) << "patrolling";
    ASSERT_TRUE(RunUntil([&] { return enemy.InteractPoint() != nullptr; }, 120));
    EXPECT_TRUE(torch->IsOut()) << "walking to the point";
    ASSERT_TRUE(UntilActing(enemy));
    EXPECT_FALSE(torch->IsOut()) << "in the frame the action starts";
    ASSERT_TRUE(RunUntil([&] { return Counted("Middle").count == 1; }, 120));
    EXPECT_TRUE(Hand("Folder").ActiveSelf());
    EXPECT_FALSE(torch->IsOut()) << "the folder has the hand";
    ASSERT_TRUE(RunUntil([&] { return Counted("End").count == 1; }, 120));
    Frames(1);
    EXPECT_FALSE(Hand("Folder").ActiveSelf());
    EXPECT_TRUE(torch->IsOut()) << "after the action";
    // Caught: the player steps right in front of it.
    const Vec3 at = enemy.GetObject().Position() + enemy.GetObject().Forward() * 1.f;
    PutPlayer(at.x, at.z);
    ASSERT_TRUE(RunUntil([&] { return enemy.KillState() != 0; }, 30));
    EXPECT_FALSE(torch->IsOut()) << "from the catch on";
}

// The overlay draws a point's reach as what the enemies' sweep must touch: its box collider, at
// its own size (not the enemy's sweep radius), and the start point; a claimed point dims.
TEST_F(EnemyActionTest, TheOverlayDrawsThePointsOwnColliderAndStart) {
    PointSpec p = Counter();
    p.size = {1.6f, 0.3f, 0.8f};
    OpenWith({Cook()}, {p});
    EnemyInteractPoint& point = Point();
    auto draw = [&] {
        DebugDraw dd;
        point.OnDebugDraw(dd);
        return dd.Lines();
    };
    const std::vector<DebugLine> lines = draw();
    ASSERT_GE(lines.size(), 12u);
    Vec3 lo(1e9f), hi(-1e9f);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(lines[i].color, EnemyDebugColours::kInteract);
        lo = glm::min(lo, glm::min(lines[i].a, lines[i].b));
        hi = glm::max(hi, glm::max(lines[i].a, lines[i].b));
    }
    EXPECT_LT(glm::length(lo - (p.at - p.size * 0.5f)), 1e-4f);
    EXPECT_LT(glm::length(hi - (p.at + p.size * 0.5f)), 1e-4f);
    bool startMarked = false;
    for (const DebugLine& l : lines)
        startMarked |= glm::length(l.a - point.m_enemyStartActionPoint->Position()) < 1e-4f;
    EXPECT_TRUE(startMarked);
    point.m_alreadyUsed = true;
    EXPECT_EQ(draw().front().color, EnemyDebugColours::kPointTaken);
}

// Two enemies sweep the same point: the first to claim it keeps it, the other never takes it,
// not even after the action has ended.
TEST_F(EnemyActionTest, APointClaimedByOneEnemyIsNotTakenByAnother) {
    EnemySpec a = Cook("A", {34, 1, 33});
    EnemySpec b = Cook("B", {36, 1, 33});
    OpenWith({a, b}, {Counter()}, {{35, 1, 30}, {35, 1, 30}});
    Enemy& first = E("A");
    Enemy& second = E("B");
    EnemyInteractPoint& point = Point();
    Enemy* claimer = nullptr;
    for (int i = 0; i < 1200; ++i) {
        Frames(1);
        const bool byA = first.InteractPoint() == &point, byB = second.InteractPoint() == &point;
        ASSERT_FALSE(byA && byB) << "frame " << i;
        if (!claimer && (byA || byB)) claimer = byA ? &first : &second;
        if (claimer) {
            Enemy* other = claimer == &first ? &second : &first;
            ASSERT_NE(other->InteractPoint(), &point) << "frame " << i;
            ASSERT_FALSE(other->m_enemyUsingPoint);
        }
    }
    ASSERT_NE(claimer, nullptr) << "neither claimed the point";
    EXPECT_EQ(point.m_enemyAI.Get(), claimer);
    EXPECT_EQ(Counted("Start").count, 1);
    EXPECT_EQ(Counted("End").count, 1);
}

struct BreakRow {
    const char* name;
    bool bySight;     // the player steps into view; else a summons
    float after;      // seconds into the action
    bool middleFired; // the middle event had fired before the break
};

// A break cancels what is still to come: no later event fires, the prop goes away (also when it
// was never shown), "ActionId" is 0, the agent walks again and the point is never taken again.
TEST_F(EnemyActionTest, SeeingThePlayerOrASummonsBreaksTheActionOff) {
    const BreakRow rows[] = {
        {"SummonedBeforeTheMiddle", false, 0.2f, false},
        {"SummonedAfterTheMiddle", false, 0.8f, true},
        {"SeesThePlayerBeforeTheMiddle", true, 0.2f, false},
        {"SeesThePlayerAfterTheMiddle", true, 0.8f, true},
    };
    for (const BreakRow& r : rows) {
        SCOPED_TRACE(r.name);
        PointSpec p;
        p.handId = 0;
        p.middle = 0.5f;
        p.end = 1.5f;
        OpenWith({Cook()}, {Counter(p)});
        Enemy& enemy = E();
        EnemyInteractPoint& point = Point();
        ASSERT_TRUE(UntilActing(enemy));
        Frames(int(r.after / kDt));
        ASSERT_EQ(Counted("Middle").count, r.middleFired ? 1 : 0);
        ASSERT_TRUE(enemy.m_enemyUsingPoint);
        Object& folder = Hand("Folder");
        folder.SetActive(true); // out or not, a break puts it away
        if (r.bySight) {
            // In front of the enemy, which faces the start point's way (+Z), in the open.
            const Vec3 at = enemy.GetObject().Position() + enemy.GetObject().Forward() * 4.f;
            PutPlayer(at.x, at.z);
            Frames(1);
            EXPECT_TRUE(enemy.seePlayer);
            EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Chase);
        } else {
            enemy.CallEnemy({35, 1, 45});
            EXPECT_EQ(enemy.State(), Enemy::BehaviourState::Search);
            EXPECT_EQ(enemy.SearchPosition(), Vec3(35, 1, 45));
        }
        EXPECT_FALSE(enemy.m_enemyUsingPoint);
        EXPECT_EQ(enemy.InteractPoint(), nullptr);
        EXPECT_TRUE(enemy.agent->Enabled());
        EXPECT_EQ(enemy.animator->GetInteger("ActionId"), 0);
        EXPECT_FALSE(folder.ActiveSelf());
        EXPECT_FALSE(point.m_used);
        EXPECT_FALSE(point.IsActionRunning());
        Frames(240);
        EXPECT_EQ(Counted("Middle").count, r.middleFired ? 1 : 0) << "no middle after a break";
        EXPECT_EQ(Counted("End").count, 0) << "no end after a break";
        EXPECT_EQ(Counted("Start").count, 1);
        EXPECT_NE(enemy.InteractPoint(), &point) << "a broken point is not claimed again";
    }
}

// Summoned or seeing the player while still walking to a claimed point: the claim is dropped,
// the action never starts, and the point stays taken.
TEST_F(EnemyActionTest, ASummonsBeforeTheActionDropsTheClaimForGood) {
    OpenWith({Cook()}, {Counter()});
    Enemy& enemy = E();
    EnemyInteractPoint& point = Point();
    ASSERT_TRUE(RunUntil([&] { return enemy.InteractPoint() != nullptr; }, 120));
    ASSERT_FALSE(enemy.m_enemyUsingPoint);
    enemy.CallEnemy({35, 1, 31});
    EXPECT_EQ(enemy.InteractPoint(), nullptr);
    Frames(900);
    EXPECT_EQ(Counted("Start").count, 0);
    EXPECT_TRUE(point.m_alreadyUsed);
    EXPECT_FALSE(point.m_used);
    EXPECT_EQ(enemy.InteractPoint(), nullptr);
}

struct ClaimRow {
    const char* name;
    bool ifSearch;       // the point's m_useIfSearch
    bool searching;      // the enemy is summoned away first
    float searchFromStart; // distance of the search position from the start point
    bool claimed;
};

// Patrolling enemies take points without m_useIfSearch, searching ones those with it whose start
// point lies within 15 of the search position (and that ends their search).
TEST_F(EnemyActionTest, WhichPointsAPatrollingAndASearchingEnemyTake) {
    const ClaimRow rows[] = {
        {"PatrolTakesAPatrolPoint", false, false, 0, true},
        {"PatrolLeavesASearchPoint", true, false, 0, false},
        {"SearchLeavesAPatrolPoint", false, true, 10, false},
        {"SearchTakesASearchPointNearItsSearch", true, true, 10, true},
        {"SearchLeavesASearchPointFarFromItsSearch", true, true, 15.5f, false},
    };
    for (const ClaimRow& r : rows) {
        SCOPED_TRACE(r.name);
        // The search goes to the kitchen's north end, under the point's box on the way; the start
        // point lies searchFromStart short of it.
        const Vec3 search(35, 1, 45.5f);
        PointSpec p = Counter();
        p.ifSearch = r.ifSearch;
        if (r.searching) p.start = search - Vec3(0, 0, r.searchFromStart);
        // A searching enemy starts out of the point's reach, on its way to a patrol point when
        // summoned (no wait at a point is pending that would end its search early).
        std::vector<Vec3> patrol;
        EnemySpec cook = Cook();
        if (r.searching) {
            cook.at = {35, 1, 30};
            patrol.assign(2, Vec3(35, 1, 29));
        }
        OpenWith({cook}, {p}, patrol);
        if (r.searching) {
            ASSERT_FALSE(Point().m_alreadyUsed);
        }
        Enemy& enemy = E();
        EnemyInteractPoint& point = Point();
        if (r.searching) enemy.CallEnemy(search);
        bool claimed = enemy.InteractPoint() == &point, searchingWhenClaimed = false;
        for (int i = 0; i < 240 && !claimed; ++i) {
            const bool wasSearching = enemy.searchPlayer;
            Frames(1);
            claimed = enemy.InteractPoint() == &point;
            if (claimed) searchingWhenClaimed = wasSearching;
        }
        EXPECT_EQ(claimed, r.claimed);
        EXPECT_EQ(point.m_alreadyUsed, r.claimed);
        if (claimed && r.searching) {
            EXPECT_TRUE(searchingWhenClaimed);
            EXPECT_FALSE(enemy.searchPlayer) << "taking the point ends the search";
        }
    }
}

} // namespace
} // namespace dr::test

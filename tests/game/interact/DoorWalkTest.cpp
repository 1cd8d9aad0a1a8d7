// Walking through the automatic doors of the shipped Level1 scene with its real physics: the
// player and an enemy-like navigation agent, from either side of each door.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/nav/NavComponents.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// How a door of the level is made to open for actors before the walk.
enum class Make { Unlock, Power, Nothing };

struct WalkCase {
    const char* name;
    const char* door; // object under "Doors"
    Make make;
    bool fromA; // start on side A (the door's local +Z) and walk to side B, else the other way
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

const WalkCase kWalks[] = {
    {"KeyAToB", "door_key", Make::Unlock, true},
    {"KeyBToA", "door_key", Make::Unlock, false},
    {"JammedAToB", "door_jammed", Make::Unlock, true},
    {"JammedBToA", "door_jammed", Make::Unlock, false},
    {"PowerAToB", "door_power", Make::Power, true},
    {"PowerBToA", "door_power", Make::Power, false},
};

// Every door here has a 3-unit stretch of floor on its corridor side: 2.6 from the doorway
// plane is outside both trigger volumes for a 0.35-radius body and clear of the far wall.
constexpr float kStartDistance = 2.6f;

class DoorWalk : public EngineFixture {
protected:
    void OpenLevel() {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        // The level's own enemies would chase the walker and open doors themselves.
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
    }
    AutomaticDoor& Door(const WalkCase& c) {
        Object* o = scene().FindPath(std::string("Doors/") + c.door);
        EXPECT_NE(o, nullptr) << c.door;
        return *o->GetComponent<AutomaticDoor>();
    }
    // Makes the door open for actors with its own operations, as the level's events would.
    void MakeOpenable(AutomaticDoor& door, Make make) {
        if (make == Make::Unlock) door.Unlock();
        if (make == Make::Power) door.SetPower();
        Frames(75); // past the unlock delay
    }
    // Side A is the door's local +Z.
    Vec3 Side(const AutomaticDoor& door, bool a, float distance) {
        const Object& o = door.GetObject();
        return o.Position() + o.Forward() * (a ? distance : -distance);
    }
    // Each change of the door's open state, the first entry being the state it opened to.
    void NoteState(const AutomaticDoor& door) {
        if (states.empty() ? door.OpenState() != 0 : states.back() != door.OpenState()) states.push_back(door.OpenState());
    }

    std::vector<int> states;
};

class PlayerThroughDoor : public DoorWalk, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(PlayerThroughDoor, OpensOnceStaysOpenInTheDoorwayAndClosesBehindWithoutAShove) {
    const WalkCase& c = GetParam();
    OpenLevel();
    AutomaticDoor& door = Door(c);
    MakeOpenable(door, c.make);
    ASSERT_TRUE(door.PassableForEnemies());
    ASSERT_EQ(door.OpenState(), 0);

    auto* controller = scene().FindFirst<PlayerController>();
    ASSERT_NE(controller, nullptr);
    Object& player = controller->GetObject();
    const Object& doorObject = door.GetObject();
    Vec3 start = Side(door, c.fromA, kStartDistance);
    start.y = player.Position().y; // the controller's own height over the floor
    player.SetPosition(start);
    // Facing the way through: from A that is the door's -Z.
    player.SetRotation(doorObject.Rotation() * AngleAxis(c.fromA ? 180.f : 0.f, kUp));
    const Vec3 way = player.Forward();
    auto along = [&] { return glm::dot(player.Position() - doorObject.Position(), way); };

    auto frame = [&] {
        controller->locked = false; // whatever the intro says, this player walks
        Frames(1);
        NoteState(door);
    };
    for (int i = 0; i < 20; ++i) frame(); // settle on the floor, no input
    ASSERT_EQ(door.OpenState(), 0) << "standing outside both volumes";

    engine.Input().SetFallbackAxis("Vertical", 1.f);
    float furthest = along();
    float worstPushBack = 0.f;
    int framesInDoorway = 0;
    for (int i = 0; i < 600 && along() < kStartDistance; ++i) {
        frame();
        float s = along();
        worstPushBack = std::max(worstPushBack, furthest - s);
        furthest = std::max(furthest, s);
        if (std::abs(s) < 1.f) { // inside the door's cell
            ++framesInDoorway;
            EXPECT_NE(door.OpenState(), 0) << "shut on the player at " << s << " from the doorway";
        }
    }
    engine.Input().SetFallbackAxis("Vertical", 0.f);
    ASSERT_GE(along(), kStartDistance) << "the player got through; stuck at " << along();
    EXPECT_GT(framesInDoorway, 0);
    EXPECT_LT(worstPushBack, 0.02f) << "pushed back along the walk";

    for (int i = 0; i < 30; ++i) frame();
    std::vector<int> expected{c.fromA ? 1 : 2, 0}; // opened away from the entry side once, then shut
    EXPECT_EQ(states, expected);
}

INSTANTIATE_TEST_SUITE_P(Level1, PlayerThroughDoor, ::testing::ValuesIn(kWalks),
                         [](const auto& info) { return std::string(info.param.name); });

struct AgentCase {
    WalkCase walk;
    bool passes; // the door's flags allow enemies, so the agent's route crosses it
};
void PrintTo(const AgentCase& c, std::ostream* os) { *os << c.walk.name; }

class AgentThroughDoor : public DoorWalk, public ::testing::WithParamInterface<AgentCase> {};

TEST_P(AgentThroughDoor, AnEnemyOpensTheDoorOnItsWayOrIsKeptOut) {
    const AgentCase& c = GetParam();
    OpenLevel();
    AutomaticDoor& door = Door(c.walk);
    MakeOpenable(door, c.walk.make);
    ASSERT_EQ(door.PassableForEnemies(), c.passes);

    // From beside the doorway on one side to beside it on the other, so the route turns into the
    // door cell rather than starting in a trigger volume.
    const Vec3 aside = door.GetObject().Right() * 3.f;
    Object* enemy = scene().CreateObject("Walker");
    enemy->SetTag("Enemy");
    enemy->SetPosition(Side(door, c.walk.fromA, kStartDistance) + aside);
    auto* agent = enemy->AddComponent<NavAgent>();
    agent->speed = 3.5f;
    agent->acceleration = 20.f;
    Frames(1);
    const Vec3 target = Side(door, !c.walk.fromA, kStartDistance) + aside;
    agent->SetDestination(target);
    for (int i = 0; i < 900 && !agent->HasArrived(); ++i) {
        Frames(1);
        NoteState(door);
    }
    if (!c.passes) {
        EXPECT_FALSE(agent->HasArrived());
        EXPECT_TRUE(states.empty()) << "a door shut to enemies never opens";
        float side = glm::dot(enemy->Position() - door.GetObject().Position(), door.GetObject().Forward());
        EXPECT_EQ(side > 0.f, c.walk.fromA) << "still on the side it started";
        return;
    }
    ASSERT_TRUE(agent->HasArrived()) << "stopped at " << testing::PrintToString(enemy->Position());
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        NoteState(door);
    }
    std::vector<int> expected{c.walk.fromA ? 1 : 2, 0};
    EXPECT_EQ(states, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Level1, AgentThroughDoor,
    ::testing::Values(AgentCase{kWalks[0], true}, AgentCase{kWalks[1], true}, AgentCase{kWalks[2], true},
                      AgentCase{kWalks[3], true}, AgentCase{kWalks[4], true}, AgentCase{kWalks[5], true},
                      AgentCase{{"KeyStillLockedAToB", "door_key", Make::Nothing, true}, false},
                      AgentCase{{"JammedLeftAloneBToA", "door_jammed", Make::Nothing, false}, false},
                      AgentCase{{"PowerStillOffBToA", "door_power", Make::Nothing, false}, false}),
    [](const auto& info) { return std::string(info.param.walk.name); });

} // namespace
} // namespace dr::test

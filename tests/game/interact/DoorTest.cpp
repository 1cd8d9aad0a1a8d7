// Doors and interactive objects with real physics on the shipped level: an automatic door at
// door_key (x 42..44, z 26..28; side A the corridor to the south, side B the generator room to
// the north) with two overlapping trigger volumes and a sliding leaf, a plain door, interact
// objects and one-shot trigger volumes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/FieldCodec.h"
#include "game/interact/InteractCallEvent.h"
#include "game/interact/InteractObject.h"
#include "game/interact/TriggerEvents.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/interact/doors/Door.h"
#include "game/interact/doors/DoorTrigger.h"
#include "tests/support/TempAssets.h"
#include "tests/support/WorldFixture.h"

namespace dr::test {

// Counts the calls an event list makes on it.
class CallCounter : public Component {
public:
    // Stays at zero until an event list reaches Bump, so a test can tell "never fired" from "fired
    // once" by the number alone.
    int count = 0;
    void Bump() { ++count; }
};

} // namespace dr::test

namespace dr {
using test::CallCounter;
// Makes the counter usable from scene JSON: the tests name the class "CallCounter" and the
// operation "Bump" as strings, so renaming either here means changing those scenes too.
DR_REGISTER(CallCounter, c) { c.Operation("Bump", &CallCounter::Bump); }
} // namespace dr

namespace dr::test {
namespace {

// The door's assets in a folder of their own: the level (its furniture's models too) and door sounds copied from the shipped
// assets, door clips written (a leaf sliding 1.7 units along X in one second, and back).
void FillDoorAssets(const TempAssets& assets) {
    assets.CopyShippedLevel("levels/level1.plan");
    for (const char* s : {"sounds/door_open.wav", "sounds/door_close.wav", "sounds/key1.wav"}) assets.CopyShipped(s);
    // Writes one clip with two keys, at 0 s and 1 s. The height 1.1 is the same in both keys and
    // equals the leaf's own height in the door JSON, so playing the clip moves the leaf along X
    // alone.
    auto clip = [&](const std::string& name, float from, float to) {
        assets.Write("clips/" + name + ".json",
                     R"({"name": ")" + name + R"(", "length": 1, "tracks": [ {"path": "Leaf", "property": "localPosition",
                      "keys": [[0, )" + std::to_string(from) + R"(, 1.1, 0], [1, )" + std::to_string(to) + R"(, 1.1, 0]]} ]})");
    };
    // The A and B clips move the leaf in the same way. Which side a door opened from therefore
    // shows in the clip name and in OpenState, not in where the leaf ends up.
    for (const char* n : {"OpenA", "OpenB", "Open"}) clip(n, 0.f, 1.7f);
    for (const char* n : {"CloseA", "CloseB", "Close"}) clip(n, 1.7f, 0.f);
}

// The defaults describe a free door: not locked, not jammed, in no need of power. Tests set flags
// by designated initializer, which must follow the declaration order here, as in {.locked = true,
// .needPower = true}.
struct DoorFlags {
    bool locked = false;
    bool jammed = false;
    bool needPower = false;
};

// Gives the JSON literal; std::to_string on a bool would write 1 or 0 instead.
std::string Bool(bool b) { return b ? "true" : "false"; }

// The automatic door at door_key, as a designer would put it together.
std::string AutomaticDoorJson(const DoorFlags& f) {
    // Here z is local to the door at z 27 and each box is 3.7 deep. A is centred at 25.65 and
    // spans 23.8 to 27.5; B is centred at 28.35 and spans 26.5 to 30.2. They share 26.5 to 27.5
    // around the leaf, so a body walking through enters the second volume before it leaves the
    // first.
    auto trigger = [](const char* name, float z, int id) {
        return std::string(R"({"name": ")") + name + R"(", "position": [0, 1, )" + std::to_string(z) +
               R"(], "components": [ {"class": "BoxCollider", "fields": {"size": [2, 2, 3.7], "isTrigger": true}},
                 {"class": "DoorTrigger", "fields": {"triggerID": )" + std::to_string(id) + R"(, "m_automaticDoor": "KeyDoor"}} ]})";
    };
    // Begins with a comma because OpenLevel adds it to a list of objects that already has entries.
    // The leaf is 1.6 wide and centred at x 43, so it covers 42.2 to 43.8 when shut; slid by 1.7
    // it covers 43.9 to 45.5 and leaves the doorway free.
    return R"(, {"name": "KeyDoor", "position": [43, 0, 27], "components": [
        {"class": "AutomaticDoor", "fields": {"m_doorAnimation": "KeyDoor", "m_triggerA": "KeyDoor/Triggers/A",
          "m_triggerB": "KeyDoor/Triggers/B", "m_triggersParent": "KeyDoor/Triggers",
          "m_open_A_Name": "OpenA", "m_open_B_Name": "OpenB", "m_close_A_Name": "CloseA", "m_close_B_Name": "CloseB",
          "m_locked": )" + Bool(f.locked) + R"(, "m_jamned": )" + Bool(f.jammed) + R"(, "m_needPower": )" + Bool(f.needPower) + R"(,
          "m_keyId": 2, "m_openSound": "sounds/door_open.wav", "m_closeSound": "sounds/door_close.wav",
          "m_unlockSound": "sounds/key1.wav"}},
        {"class": "ClipPlayer", "fields": {"clips": ["clips/OpenA.json", "clips/OpenB.json", "clips/CloseA.json",
          "clips/CloseB.json"], "playAutomatically": false}},
        {"class": "NavDoor", "fields": {"doorName": "door_key"}} ],
      "children": [
        {"name": "Leaf", "position": [0, 1.1, 0], "components": [ {"class": "BoxCollider", "fields": {"size": [1.6, 2.2, 0.1]}} ]},
        {"name": "Triggers", "children": [ )" + trigger("A", -1.35f, 0) + ", " + trigger("B", 1.35f, 1) + R"( ]} ]})";
}

class DoorWorld : public WorldFixture {
protected:
    void SetUp() override {
        FillDoorAssets(m_assets);
        Audio::UseDevice(std::make_unique<SilentAudioDevice>()); // records every sound started
    }

    // The flags go in through the JSON, so the door has them from its start. Also points m_clips
    // at this door's player, without which Step would note no clips. The returned reference
    // belongs to the open scene and must not be used after another level is opened.
    AutomaticDoor& OpenWithDoor(const DoorFlags& flags = {}) {
        OpenLevel(AutomaticDoorJson(flags));
        m_clips = scene().FindPath("KeyDoor")->GetComponent<ClipPlayer>();
        return *scene().FindPath("KeyDoor")->GetComponent<AutomaticDoor>();
    }
    // Needs a scene with KeyDoor in it, since the lookup is dereferenced unchecked. It also finds
    // the volumes while their parent is switched off, as the locked cases need.
    DoorTrigger& Trigger(const char* side) {
        return *scene().FindPath(std::string("KeyDoor/Triggers/") + side)->GetComponent<DoorTrigger>();
    }
    // One frame, noting each clip that starts playing.
    void Step() {
        Frames(1);
        if (!m_clips) return;
        for (const std::string& name : m_clips->ClipNames()) {
            bool now = m_clips->IsPlaying(name);
            // Notes only the change from silent to playing, so a clip running for 60 frames is
            // listed once. A name seen for the first time reads as not playing, because the map's
            // operator[] creates it as false.
            if (now && !m_wasPlaying[name]) played.push_back(name);
            m_wasPlaying[name] = now;
        }
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    // Counts starts over the whole test, not sounds still playing; each record whose clip path
    // matches adds one. Without the silent device it returns 0.
    int Sounds(const std::string& clip) {
        SilentAudioDevice* silent = Audio::Silent();
        if (!silent) return 0;
        int n = 0;
        for (auto& r : silent->Records()) n += r.clip == clip;
        return n;
    }
    NavSystem& Nav() { return *scene().FindSystem<NavSystem>(); }

    // Clip names in the order they started. Tests compare the whole list, so an extra opening or
    // closing fails them as surely as a missing one.
    std::vector<std::string> played;
    // Null until a test opens a door; Step then just runs the frame.
    ClipPlayer* m_clips = nullptr;
    std::map<std::string, bool> m_wasPlaying;
    TempAssets m_assets{"darkroom-doors"};
};

// ---- automatic door ----

TEST_F(DoorWorld, OpensFromSideBWalkingThroughDoesNotReopenLeavingTheLastVolumeClosesB) {
    AutomaticDoor& door = OpenWithDoor();
    Object* player = AddWalker("Player", {43.f, 0.f, 33.f}, {0, 0, -2.5f}); // generator room, walking south
    auto* walker = player->GetComponent<Walker>();
    // The cap of 600 frames ends the loop if the walker gets stuck. Unhindered it needs about 283:
    // 7.8 units south from z 33 to 25.2, then 4 east from x 43 to 47, at 2.5 units a second.
    for (int i = 0; i < 600 && player->Position().x < 47.f; ++i) {
        if (player->Position().z < 25.2f) walker->velocity = {2.5f, 0, 0}; // in the corridor: turn east
        Step();
        // OpenState is 0 when shut, 1 when opened from side A and 2 when opened from side B. The
        // walker also enters A on its way, and the state must not turn to 1 then.
        if (i < 300 && door.OpenState() != 0) {
            EXPECT_EQ(door.OpenState(), 2) << "opened from B";
        }
    }
    ASSERT_GT(player->Position().x, 47.f) << "the walker got through the door: z " << player->Position().z;
    Steps(3);
    // The last volume left is A, yet the closing clip is CloseB: closing follows the side the door
    // opened from, not the side the actor leaves by.
    std::vector<std::string> expected{"OpenB", "CloseB"};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(door.OpenState(), 0);
    EXPECT_EQ(Sounds("sounds/door_open.wav"), 1);
    EXPECT_EQ(Sounds("sounds/door_close.wav"), 1);
    EXPECT_FALSE(Trigger("A").m_actorOnTrigger);
    EXPECT_FALSE(Trigger("B").m_actorOnTrigger);
}

TEST_F(DoorWorld, TwoActorsInOneVolumeOpenOnceAndTheFirstToLeaveClosesIt) {
    // The volume keeps one flag, not a count: when either actor leaves, it reads empty.
    AutomaticDoor& door = OpenWithDoor();
    Object* player = AddWalker("Player", {42.5f, 0.f, 24.6f}, {0, 0, 0});
    // B begins at z 26.5, so at 24.6 and 25.5 both stand in A alone, and A's flag by itself
    // decides whether the door is open.
    AddWalker("Enemy", {43.5f, 0.f, 25.5f}, {0, 0, 0}, "Enemy"); // both in A only
    Steps(5);
    EXPECT_EQ(door.OpenState(), 1);
    EXPECT_TRUE(Trigger("A").m_actorOnTrigger);
    // Moving a body by SetPosition is noticed by its trigger only as frames run, hence the steps
    // before the checks.
    player->SetPosition({48.f, 0.f, 25.f}); // the player steps out east
    Steps(5);
    EXPECT_EQ(door.OpenState(), 0) << "closes with the enemy still inside";
    std::vector<std::string> expected{"OpenA", "CloseA"};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(Sounds("sounds/door_open.wav"), 1);
    EXPECT_FALSE(Trigger("A").m_actorOnTrigger);
}

TEST_F(DoorWorld, UntaggedBodiesDoNotOpenIt) {
    AutomaticDoor& door = OpenWithDoor();
    // Stands well inside A, which spans z 23.8 to 27.5, so only the tag can be what keeps the door
    // shut.
    AddWalker("Crate", {43.f, 0.f, 24.8f}, {0, 0, 0}, "Untagged");
    Steps(10);
    EXPECT_EQ(door.OpenState(), 0);
    EXPECT_FALSE(Trigger("A").m_actorOnTrigger);
    EXPECT_TRUE(played.empty());
}

TEST_F(DoorWorld, LockedDoorIgnoresItsTriggersEvenWithPower) {
    AutomaticDoor& door = OpenWithDoor({.locked = true, .needPower = true});
    EXPECT_FALSE(scene().FindPath("KeyDoor/Triggers")->ActiveSelf()) << "locked: triggers off";
    Object* player = AddWalker("Player", {43.f, 0.f, 24.8f}, {0, 0, 0});
    Steps(10);
    EXPECT_EQ(door.OpenState(), 0);

    door.SetPower();
    EXPECT_TRUE(scene().FindPath("KeyDoor/Triggers")->ActiveSelf()) << "power turns them on";
    Steps(10);
    // The player was already standing here when SetPower switched the volumes on, and still counts
    // as inside. After Unlock switches them on, such an actor is set aside instead, as
    // DoorUnlockedOverAnActor shows.
    EXPECT_TRUE(Trigger("A").m_actorOnTrigger) << "the trigger sees the player";
    EXPECT_EQ(door.OpenState(), 0) << "but the lock holds";
    // Out and back in makes a fresh entry, so the check below tests the lock itself and not merely
    // the lack of an entry.
    player->SetPosition({48.f, 0.f, 25.f});
    Steps(5);
    player->SetPosition({43.f, 0.f, 24.8f});
    Steps(5);
    EXPECT_EQ(door.OpenState(), 0);
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(Sounds("sounds/door_open.wav"), 0);
}

TEST_F(DoorWorld, UnlockOpensOneSecondLaterAndOnlyOnTheNextEntry) {
    AutomaticDoor& door = OpenWithDoor({.locked = true, .needPower = true});
    // With the volumes on before the unlock, the player's entry is registered while the lock still
    // holds. That sets this case apart from the ones where Unlock itself brings the volumes on.
    door.SetPower(); // triggers on, still locked
    Object* player = AddWalker("Player", {43.f, 0.f, 24.8f}, {0, 0, 0});
    Steps(5);
    ASSERT_TRUE(Trigger("A").m_actorOnTrigger);

    door.Unlock();
    // The key sound starts at once, while the lock flag changes only after the delay.
    EXPECT_EQ(Sounds("sounds/key1.wav"), 1);
    // Together with the two moves of 3 frames below this makes 36 frames, 0.6 s after Unlock, so
    // the return to A falls before the lock goes.
    Steps(30); // half a second: still locked, a fresh entry is ignored
    player->SetPosition({48.f, 0.f, 25.f});
    Steps(3);
    player->SetPosition({43.f, 0.f, 24.8f});
    Steps(3);
    EXPECT_EQ(door.OpenState(), 0);
    EXPECT_TRUE(door.m_locked);

    // Brings the total to 76 frames, about 1.27 s after Unlock. The lock is gone, but the entry
    // made while it held is not acted on later.
    Steps(40); // past one second
    EXPECT_FALSE(door.m_locked);
    EXPECT_FALSE(door.m_jamned);
    EXPECT_EQ(door.OpenState(), 0) << "the player inside must leave and come back";
    player->SetPosition({48.f, 0.f, 25.f});
    Steps(3);
    EXPECT_EQ(door.OpenState(), 0);
    player->SetPosition({43.f, 0.f, 24.8f});
    Steps(3);
    EXPECT_EQ(door.OpenState(), 1);
    // No CloseA comes before it: the player also left A while the door was shut, and that plays
    // nothing.
    std::vector<std::string> expected{"OpenA"};
    EXPECT_EQ(played, expected);
}

// A door whose triggers are off until the key (the lock or the jam goes with Unlock) and an
// actor already standing in a volume when they come on: it has not entered, so the door stays
// shut until that actor steps out and back in; stepping out alone closes nothing.
struct StandingCase {
    const char* name;
    DoorFlags flags;
    const char* tag;  // who stands in side A
    bool secondActor; // another actor walks into side A after the unlock
    bool opensForThoseInside = false; // m_unlockOpensForThoseInside (the shipped level's doors)
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StandingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface rather than TestWithParam because DoorWorld already brings in the
// testing::Test base, and a second one would be ambiguous.
class DoorUnlockedOverAnActor : public DoorWorld, public ::testing::WithParamInterface<StandingCase> {};

TEST_P(DoorUnlockedOverAnActor, OpensOnlyOnceTheActorInsideLeavesAndComesBack) {
    const StandingCase& c = GetParam();
    AutomaticDoor& door = OpenWithDoor(c.flags);
    // Set after loading but before Unlock, so each case runs with its own value whatever the
    // component's default is.
    door.m_unlockOpensForThoseInside = c.opensForThoseInside;
    ASSERT_FALSE(scene().FindPath("KeyDoor/Triggers")->ActiveSelf());
    Object* actor = AddWalker("Actor", {43.f, 0.f, 24.8f}, {0, 0, 0}, c.tag);
    Steps(5);
    door.Unlock();
    // 59 frames of 1/60 s are 0.98 s, just short of the delay; the 16 that follow bring it to 75
    // frames, or 1.25 s.
    Steps(59);
    EXPECT_EQ(door.OpenState(), 0) << "nothing before the second is up";
    Steps(16); // past the second of the unlock
    ASSERT_FALSE(door.m_locked);
    ASSERT_FALSE(door.m_jamned);
    ASSERT_TRUE(scene().FindPath("KeyDoor/Triggers")->ActiveSelf());
    if (c.opensForThoseInside) {
        EXPECT_EQ(door.OpenState(), 1) << "the one who used the key counts as entering";
        EXPECT_TRUE(Trigger("A").m_actorOnTrigger);
        EXPECT_EQ(Trigger("A").IgnoredInside(), 0u);
        // Having counted as an entry, the actor also counts on leaving, so the door closes as it
        // would for anyone who walked in.
        actor->SetPosition({48.f, 0.f, 25.f});
        Steps(3);
        EXPECT_EQ(door.OpenState(), 0);
        EXPECT_EQ(played, (std::vector<std::string>{"OpenA", "CloseA"}));
        return;
    }
    EXPECT_EQ(door.OpenState(), 0) << "standing in the doorway is no entry";
    EXPECT_FALSE(Trigger("A").m_actorOnTrigger);
    // The trigger holds the standing actor in a separate set and leaves its flag false, which is
    // why the door sees nobody there.
    EXPECT_EQ(Trigger("A").IgnoredInside(), 1u);
    if (c.secondActor) {
        Object* other = AddWalker("Other", {42.4f, 0.f, 24.6f}, {0, 0, 0}, "Enemy");
        Steps(3);
        EXPECT_EQ(door.OpenState(), 1) << "a real entry opens it";
        // Leaving only drops this actor from the ignored ones. If it cleared the flag as well, the
        // door would shut on the second actor, who did enter.
        actor->SetPosition({48.f, 0.f, 25.f});
        Steps(3);
        EXPECT_EQ(door.OpenState(), 1) << "the one who never entered leaving closes nothing";
        other->SetPosition({48.f, 0.f, 22.f});
        Steps(3);
        EXPECT_EQ(door.OpenState(), 0);
        EXPECT_EQ(played, (std::vector<std::string>{"OpenA", "CloseA"}));
        return;
    }
    actor->SetPosition({48.f, 0.f, 25.f}); // out, east of both volumes
    Steps(3);
    EXPECT_EQ(door.OpenState(), 0);
    // Once out, the actor is no longer ignored, so its next step into A is an ordinary entry.
    EXPECT_EQ(Trigger("A").IgnoredInside(), 0u);
    EXPECT_TRUE(played.empty()) << "no close clip for a door that never opened";
    actor->SetPosition({43.f, 0.f, 24.8f}); // and back in
    Steps(3);
    EXPECT_EQ(door.OpenState(), 1);
    EXPECT_TRUE(Trigger("A").m_actorOnTrigger);
    EXPECT_EQ(played, (std::vector<std::string>{"OpenA"}));
    EXPECT_EQ(Sounds("sounds/door_open.wav"), 1);
}

// The jammed case shares the table because Unlock clears a jam as it does a lock. Each name
// becomes part of the test's name, so it may hold only letters, digits and underscores and must be
// unique.
INSTANTIATE_TEST_SUITE_P(
    Table, DoorUnlockedOverAnActor,
    ::testing::Values(StandingCase{"LockedPlayer", {.locked = true}, "Player", false},
                      StandingCase{"LockedEnemy", {.locked = true}, "Enemy", false},
                      StandingCase{"JammedPlayer", {.jammed = true}, "Player", false},
                      StandingCase{"LockedPlayerThenAnEnemyWalksIn", {.locked = true}, "Player", true},
                      StandingCase{"OpensForThoseInsideWhenAsked", {.locked = true}, "Player", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorWorld, EnemyAgentOpensTheDoorOnItsWayAndItClosesBehindIt) {
    AutomaticDoor& door = OpenWithDoor();
    NavAgent* agent = AddAgent("Enemy", Marker("patrol_2"));
    agent->SetDestination(Marker("spawn_4"));
    for (int i = 0; i < 900 && !agent->HasArrived(); ++i) Step();
    ASSERT_TRUE(agent->HasArrived());
    Steps(60);
    // The agent goes from the corridor to the generator room and leaves by B, so the pair must be
    // that of the entry side, A.
    std::vector<std::string> expected{"OpenA", "CloseA"};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(door.OpenState(), 0);
}

// Which doors an enemy's path may cross, and what SetPower and Unlock change.
struct NavCase {
    const char* name;
    DoorFlags flags;
    // Also the expected state of the Triggers object at the start, since a door closed to enemies
    // begins with its volumes off.
    bool passableAtStart;
    const char* action; // "SetPower" or "Unlock"
    bool passableAfter;
    // Kept apart from passableAfter because the two can differ: power switches on a locked door's
    // volumes but leaves it impassable.
    bool triggersAfter;
};
void PrintTo(const NavCase& c, std::ostream* os) { *os << c.name; }

class DoorNavigation : public DoorWorld, public ::testing::WithParamInterface<NavCase> {};

TEST_P(DoorNavigation, NavDoorIsPassableExactlyWhenAnEnemyCouldOpenIt) {
    const NavCase& c = GetParam();
    AutomaticDoor& door = OpenWithDoor(c.flags);
    EXPECT_EQ(Nav().IsDoorPassable("door_key"), c.passableAtStart);
    EXPECT_EQ(scene().FindPath("KeyDoor/Triggers")->ActiveSelf(), c.passableAtStart);
    CallOperation(*scene().FindPath("KeyDoor"), c.action);
    // 70 frames are about 1.17 s, past the one-second delay of Unlock; SetPower cases simply wait
    // along.
    Steps(70);
    EXPECT_EQ(Nav().IsDoorPassable("door_key"), c.passableAfter);
    EXPECT_EQ(door.PassableForEnemies(), c.passableAfter);
    EXPECT_EQ(scene().FindPath("KeyDoor/Triggers")->ActiveSelf(), c.triggersAfter);
}

// An enemy can pass only when the door is neither locked nor jammed and has any power it needs.
// Each action lifts just its own obstacle, so NoPowerThenUnlock stays impassable though its
// volumes come on.
INSTANTIATE_TEST_SUITE_P(
    Flags, DoorNavigation,
    ::testing::Values(NavCase{"Free", {}, true, "SetPower", true, true},
                      NavCase{"LockedThenPower", {.locked = true}, false, "SetPower", false, true},
                      NavCase{"LockedThenUnlock", {.locked = true}, false, "Unlock", true, true},
                      NavCase{"JammedThenPower", {.jammed = true}, false, "SetPower", false, true},
                      NavCase{"NoPowerThenPower", {.needPower = true}, false, "SetPower", true, true},
                      NavCase{"NoPowerThenUnlock", {.needPower = true}, false, "Unlock", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorWorld, LockedDoorBlocksTheAgentsRoutePowerDoesNotUnlockReopensIt) {
    AutomaticDoor& door = OpenWithDoor({.locked = true});
    NavAgent* agent = AddAgent("Enemy", Marker("patrol_2"));
    agent->SetDestination(Marker("spawn_4")); // in the generator room, behind the door
    Object& o = agent->GetObject();
    Steps(300);
    // Side B's volume starts at z 26.5, so staying below it means the agent stopped on the
    // corridor side, at the end of a partial path.
    EXPECT_LT(o.Position().z, 26.5f);
    EXPECT_TRUE(agent->IsPathPartial());

    door.SetPower();
    Steps(120);
    EXPECT_LT(o.Position().z, 26.5f) << "power alone does not lift the lock";

    door.Unlock();
    // SetDestination is not called again: the agent must find the full route by itself once the
    // door becomes passable.
    for (int i = 0; i < 600 && !agent->HasArrived(); ++i) Step();
    EXPECT_TRUE(agent->HasArrived());
    EXPECT_GT(o.Position().z, 28.f);
}

// ---- plain door ----

TEST_F(DoorWorld, PlainDoorTappedMidSwingDoesNothing) {
    OpenLevel(R"(, {"name": "PlainDoor", "position": [19, 0, 23], "components": [
        {"class": "Door", "fields": {"m_doorAnimation": "PlainDoor", "m_openDoorAnimationName": "Open",
          "m_closeDoorAnimationName": "Close", "openSound": "sounds/door_open.wav", "closeSound": "sounds/door_close.wav"}},
        {"class": "ClipPlayer", "fields": {"clips": ["clips/Open.json", "clips/Close.json"], "playAutomatically": false}},
        {"class": "NavDoor", "fields": {"doorName": "door_plain"}} ],
      "children": [ {"name": "Leaf", "position": [0, 1.1, 0]} ]})");
    // Set by hand, since this door does not come from OpenWithDoor and Step would otherwise record
    // no clips.
    m_clips = scene().FindPath("PlainDoor")->GetComponent<ClipPlayer>();
    auto* door = scene().FindPath("PlainDoor")->GetComponent<Door>();
    EXPECT_FALSE(Nav().IsDoorPassable("door_plain")) << "shut at the start";

    door->Interact();
    // The open state and the navigation door change within the call itself, before the one-second
    // clip has moved the leaf.
    EXPECT_TRUE(door->IsOpen());
    EXPECT_TRUE(Nav().IsDoorPassable("door_plain"));
    Steps(30);
    door->Interact(); // mid-swing
    EXPECT_TRUE(door->IsOpen());
    // 30 and 40 frames make 70, past the 60 of the opening clip, so the next tap is accepted.
    Steps(40);
    door->Interact(); // the swing ended: closes
    EXPECT_FALSE(door->IsOpen());
    EXPECT_FALSE(Nav().IsDoorPassable("door_plain"));
    Steps(70);
    // One clip of each kind shows that the tap in mid-swing was dropped, not kept and played
    // later.
    std::vector<std::string> expected{"Open", "Close"};
    EXPECT_EQ(played, expected);
    EXPECT_EQ(Sounds("sounds/door_open.wav"), 1);
    EXPECT_EQ(Sounds("sounds/door_close.wav"), 1);
    EXPECT_NEAR(scene().FindPath("PlainDoor/Leaf")->LocalPosition().x, 0.f, 1e-4f);
}

// ---- interact objects and trigger events ----

struct UseCase {
    const char* name;
    bool oneTime;
    int taps;
    int fired;
};
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

class InteractUse : public EngineFixture, public ::testing::WithParamInterface<UseCase> {};

TEST_P(InteractUse, FiresItsEventOncePerTapOrOnlyTheFirstTime) {
    const UseCase& c = GetParam();
    // The lever's call event targets its own InteractObject, whose event in turn bumps the counter
    // on Target, so a tap passes through two event lists before it is counted.
    OpenJson(R"({"objects": [ {"name": "Target", "components": [ {"class": "CallCounter"} ]},
        {"name": "Lever", "components": [ {"class": "InteractObject", "fields": {"m_useOneTime": )" + Bool(c.oneTime) +
             R"(, "Interact_Event": [ {"target": "Target", "component": "CallCounter", "operation": "Bump"} ]}},
          {"class": "InteractCallEvent", "fields": {"interactEvent": [
            {"target": "Lever", "component": "InteractObject", "operation": "Interact"} ]}} ]} ]})");
    auto* call = scene().FindPath("Lever")->GetComponent<InteractCallEvent>();
    for (int i = 0; i < c.taps; ++i) call->InteractCall(); // reaches Interact through its event list
    EXPECT_EQ(scene().FindPath("Target")->GetComponent<CallCounter>()->count, c.fired);
    // The used mark belongs to one-time objects: three taps on the reusable lever leave it false,
    // and so does a one-time lever nobody touched.
    EXPECT_EQ(scene().FindPath("Lever")->GetComponent<InteractObject>()->m_used, c.oneTime && c.taps > 0);
}

INSTANTIATE_TEST_SUITE_P(Table, InteractUse,
                         ::testing::Values(UseCase{"OneTime", true, 3, 1}, UseCase{"Reusable", false, 3, 3},
                                           UseCase{"OneTimeUntouched", true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

class TriggerEventsWorld : public WorldFixture {
protected:
    // Two counters keep the events apart: Target counts interactEvent and Saved counts
    // OnSaveEvent. The volume spans x 6 to 8 and z 11 to 13, so z 12 is inside it and z 4 well
    // outside.
    void OpenWithVolume(bool activated) {
        OpenLevel(R"(, {"name": "Target", "components": [ {"class": "CallCounter"} ]},
            {"name": "Saved", "components": [ {"class": "CallCounter"} ]},
            {"name": "Volume", "position": [7, 1, 12], "components": [
              {"class": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}},
              {"class": "TriggerEvents", "fields": {"activated": )" + Bool(activated) + R"(,
                "interactEvent": [ {"target": "Target", "component": "CallCounter", "operation": "Bump"} ],
                "OnSaveEvent": [ {"target": "Saved", "component": "CallCounter", "operation": "Bump"} ]}} ]})");
    }
    int Fired() { return scene().FindPath("Target")->GetComponent<CallCounter>()->count; }
    int Restored() { return scene().FindPath("Saved")->GetComponent<CallCounter>()->count; }
    TriggerEvents& Volume() { return *scene().FindPath("Volume")->GetComponent<TriggerEvents>(); }
};

TEST_F(TriggerEventsWorld, FiresOnceForThePlayerAndNeverForAnEnemy) {
    OpenWithVolume(false);
    Object* enemy = AddWalker("Enemy", {7.f, 0.f, 12.f}, {0, 0, 0}, "Enemy");
    Frames(10);
    EXPECT_EQ(Fired(), 0);
    // The enemy must not use up the single firing, or the player's entry below would do nothing.
    EXPECT_FALSE(Volume().activated);
    // Clears the spot, as the player is placed at the same point.
    enemy->SetPosition({7.f, 0.f, 4.f});

    Object* player = AddWalker("Player", {7.f, 0.f, 12.f}, {0, 0, 0});
    Frames(5);
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(Volume().activated);
    player->SetPosition({7.f, 0.f, 4.f});
    Frames(5);
    player->SetPosition({7.f, 0.f, 12.f});
    Frames(5);
    EXPECT_EQ(Fired(), 1) << "once only";
}

TEST_F(TriggerEventsWorld, LoadStateReplaysTheSavedEventOnlyWhenActivated) {
    OpenWithVolume(false);
    Volume().LoadState();
    EXPECT_EQ(Restored(), 0);
    EXPECT_EQ(Fired(), 0);
    AddWalker("Player", {7.f, 0.f, 12.f}, {0, 0, 0});
    Frames(3);
    // The player's entry has set activated by now, so this second call replays the saved event
    // where the first one did nothing.
    Volume().LoadState();
    EXPECT_EQ(Restored(), 1);

    // Opening the level again builds new objects, so both counters start from zero and the 1 below
    // comes from this load alone. Target stays at 0 because restoring runs OnSaveEvent and not
    // interactEvent.
    OpenWithVolume(true); // a saved game where it had fired
    Volume().LoadState();
    EXPECT_EQ(Restored(), 1);
    EXPECT_EQ(Fired(), 0);
}

} // namespace
} // namespace dr::test

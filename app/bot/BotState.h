#pragma once
// What the autoplayer knows and is doing in the open level, by part, and what one frame shows
// it. Each part (perception, doors, flight, goals, walking) owns its own section and reads the
// others'.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/bot/FloorPlan.h"
#include "app/bot/Tuning.h"
#include "engine/math/Math.h"
#include "game/observe/RunView.h"

namespace dr::bot {

// One frame of the level as the bot takes it in.
struct Frame {
    const RunView& view;
    const BotTuning& tuning;
    const FloorPlan& plan;
    const PlayerView& player;
    double now = 0.0;
    float dt = 0.f;
    int64_t frame = 0;  // the frame it feeds input for
    Vec3 pos{0.f};      // the player's feet
    int cell = -1;      // the plan cell it stands in
    int room = -1;      // ...and the room
    std::vector<EnemyView> enemies;
    std::vector<DoorView> doors;
};

// What its eyes and ears have taken in.
struct Perception {
    std::vector<uint8_t> seenCell;  // per plan cell: 1 once it has had the cell in view
    std::vector<ThingId> knownPapers; // pictures it has seen and not taken yet
    double nextLook = 0.0;          // when its eyes next take in what is in view
    Vec3 enemySeenAt{0.f};          // where it last saw (or heard) an enemy
    double enemySeenTime = -100.0;
    float enemySpeed = 3.5f;        // as it last saw one move
    Vec3 speedFrom{0.f};
    double speedSince = -100.0;
    bool threat = false;            // an enemy in view, close enough to run from (this frame)
};

// The doors as it plans with them, this frame.
struct DoorState {
    std::vector<uint8_t> passable;  // per door: it can get through (the map it walks on)
    std::vector<uint8_t> mayOpen;   // per door: shut now but not for good (not jammed)
    ThingId ahead = 0;              // a door on its way, within reach, that it must open first
    int aheadKey = -1;              // ...with this key dragged onto it (-1: a press of Interact)
};

// Where it is going and how.
struct Way {
    std::vector<Vec3> path;
    size_t corner = 1;
    double nextPlan = 0.0;
    ThingId goal = 0;               // the picture or item it is after (0: a place)
    Vec3 goalPoint{0.f};
    bool goalIsExit = false;
    std::string goalName;
    int exploreCell = -1;           // the cell it walks to so as to see it
    int sweeps = 0;                 // times it has seen every cell without finding all
    std::vector<std::pair<ThingId, double>> ignoreUntil; // things it gave up on, for a while
};

struct FlightState {
    bool fleeing = false;
    bool hiding = false;
    double retreatUntil = -1.0;     // backing into a crawl space from an enemy it heard
    ThingId waitDoor = 0;           // an open door's leaf across its way: it waits for it to shut
    double waitSince = 0.0;
    ThingId shutDoor = 0;           // the shut, usable automatic door whose triggers it stands in
    double shutSince = 0.0;
};

struct LookRound {
    std::vector<uint8_t> done;      // per plan room: it has stood inside and looked round
    int room = -1;                  // the room it is looking round in now
    float turned = 0.f;             // degrees turned so far
};

struct Progress {
    Vec3 lastPos{0.f};
    double lastTime = 0.0;
    double unstickUntil = -1.0;
    float unstickSide = 1.f;
    int stuckCount = 0;
    int64_t lastCrouchFrame = -1000;
    int64_t lastRunFrame = -1000;
};

struct Using {
    ThingId pressedAt = 0;
    int presses = 0;
    double lastPress = -10.0;
    int dragFrame = -1;             // dragging a key: the step of the drag, -1 when not dragging
    Vec2 dragFrom{0.f}, dragTo{0.f};
};

// What it will do this frame: where the feet go and the eyes look, what it uses.
struct Intent {
    float wantYaw = 0.f;
    float wantPitch = 0.f;
    Vec3 moveDir{0.f};              // on the floor, length 0..1
    bool run = false;
    ThingId useTarget = 0;
    Vec3 useAt{0.f};
};

struct LevelState {
    explicit LevelState(const LevelPlan& levelPlan) : plan(levelPlan) {}
    FloorPlan plan;
    Perception seen;
    DoorState doors;
    Way way;
    FlightState flight;
    LookRound look;
    Progress progress;
    Using use;
    bool canUse = false;            // presses of Interact reach something (the level has a hand)
    std::string activity;
    std::string loggedActivity, loggedGoal;
};

} // namespace dr::bot

#pragma once
// The autoplayer's numbers: how it turns and walks, what it notices, when it runs and where to,
// how it uses doors and things. Read from assets/bot/tuning.json at start (LoadTuning): every
// key must be there, a number inside its range, and nothing else may be; a bad file is refused
// with a message naming the key. Distances are scene units, times game seconds, angles degrees,
// frame counts frames of the fixed step.
#include <string>

namespace dr {

struct BotTuning {
    struct Eyes {
        float turnRate = 270.f;        // degrees a second at most, like a brisk mouse
        float aimTolerance = 2.5f;     // degrees off the thing it wants to use
        float viewHalfAngle = 60.f;    // an enemy this far off the view's middle is out of sight
        float sightRange = 16.f;       // farther than this it sees no enemy in the dark
        float lookRange = 9.f;         // farther than this it makes out no paper on the floor
        float lookEvery = 0.1f;        // seconds between looks at what is in view
        float viewEdge = 0.95f;        // the part of the screen's half-width its eyes take in
        float brushPast = 1.6f;        // cells this near are seen without looking
        float walkPitch = -12.f;       // the eyes a little down while walking: a paper lies low
        float lookRoundPitch = -15.f;
        float lookRoundRate = 200.f;   // degrees a second, looking round a room
        float roomInside = 1.5f;       // it looks round a room this far inside its walls
    } eyes;
    struct Ears {
        float nearRange = 4.f;         // this close it notices an enemy behind it too
        float stepsRange = 8.f;        // this close it hears a walking enemy through the walls
        float walkingSpeed = 0.5f;     // an enemy moving slower than this makes no sound
        float heardMemory = 6.f;       // seconds it keeps away from where it heard one
        float otherFloor = 2.f;        // steps this far above or below are on another floor
    } ears;
    struct Enemies {
        float fleeDistance = 11.f;     // a seen enemy closer than this sends it away
        float fleeMemory = 4.f;        // seconds it keeps away after last seeing the enemy
        float avoidRadius = 4.f;       // it does not walk this close by where it last saw one...
        float avoidMemory = 15.f;      // ...for this many seconds; with no other way it hides
        float firstSpeed = 3.5f;       // an enemy's speed until it has watched one move
        float watchSeconds = 0.5f;     // how long it watches one to tell its speed
    } enemies;
    struct Flight {
        float replanSeconds = 1.f;
        float nearest = 4.f;           // places to run to: no nearer than this...
        float farthest = 24.f;         // ...and no farther
        float passBy = 2.5f;           // its way passes the enemy no nearer than this
        float passByShare = 0.8f;      // ...or than this share of how near it is now
        float unreachable = 60.f;      // an enemy's way that cannot be found counts this long
        float ownWayWeight = 0.5f;     // score: minus its own way's length times this
        float clearanceCap = 8.f;      // score: plus the clearance, at most this
        float hiddenBonus = 12.f;      // score: out of the enemy's sight from where it was
        float leaveTrapBonus = 15.f;   // cornered: out of the room
        float deadEndPenalty = 10.f;   // running into a room with one way out
        float ductPenalty = 10.f;      // into a crawl space it gets round the bend of in time
        float ductTrapPenalty = 100.f; // ...and one the enemy would see it go into
        float runSpeed = 5.f;          // its speed to a duct's mouth
        float ductBend = 4.5f;         // how far into a duct its bend is
        float crawlSpeed = 1.2f;
        float ductMargin = 1.f;        // seconds it wants in hand to get round the bend
        float catchUp = 4.f;           // the last of an enemy's way, where it catches up
        float pocketReach = 2.5f;      // cells this near the enemy's way are cut off
        int pocketCells = 16;          // fewer cells than this to get away into is a trap
        float pocketPenalty = 20.f;
        float keepBonus = 4.f;         // the place it runs to already, unless clearly beaten
        float keepRadius = 1.5f;
        float corneredDistance = 3.5f; // cornered: it goes round an enemy this far off...
        float corneredScore = 15.f;    // ...when no place scores this well
        float roundSide = 3.f;         // ...passing this far to one side of it
        float roundClearance = 2.f;
        float hideDistance = 3.f;      // hiding at a duct's mouth from an enemy this far off...
        float retreatSeconds = 6.f;    // ...it backs into the duct for this long
    } flight;
    struct Doors {
        float onTheWay = 1.f;          // a door this near its next corners is on its way
        float reachExtra = 0.4f;       // ...and within reach plus this
        float stopShort = 1.2f;        // it walks up to a shut door it may open, this far short
        float leafProbe = 0.8f;        // how far ahead it looks for a door leaf in its way
        float jamb = 0.3f;             // a hit nearer the door's line than this is a jamb
        float leafHalfWidth = 0.85f;
        float leafClearance = 0.35f;   // a way this near the leaf crosses it
        float waitRadius = 8.f;        // where it waits for the door to shut: this near it...
        float triggerAlong = 1.7f;     // ...out of the door's triggers, this far along the wall
        float triggerOut = 2.8f;       // ...or this far out from it
        float waitSeconds = 12.f;      // it waits at most this long
        float reenterAfter = 0.6f;     // seconds in a shut, usable door's triggers before it steps out to walk in again
        float insideAlong = 1.2f;      // it stands in a door's triggers: this near the door's middle along the wall...
        float insideOut = 2.3f;        // ...and this near its line
    } doors;
    struct Goals {
        float reach = 1.6f;            // horizontal distance from which it uses a thing
        float cellReach = 1.f;         // a way to a cell ending this near it gets there
        float replanSeconds = 0.75f;
        int unseenTries = 12;          // nearest unseen cells it weighs each time
        float unseenCost = 3.f;        // a picture it has seen comes before a cell unseen
        float otherRoomCost = 6.f;     // it finishes a room before it walks on
        float otherFloorCost = 30.f;   // ...and a floor before it takes the stairs
        int pressesBeforeGivingUp = 4;
        float pressEvery = 1.f;        // seconds between presses
        float giveUpSeconds = 30.f;    // a thing it gave up on is left alone this long
    } goals;
    struct Walking {
        float cornerReached = 0.35f;   // the path's end is reached this near it
        float cornerPassed = 0.6f;     // ...and a corner on the way this near
        float otherFloor = 2.5f;       // a corner or a thing this far above or below is on another floor
        float turnFirst = 50.f;        // a corner this sharp: it turns before it walks
        float turnSlow = 20.f;         // ...this sharp: it walks at half speed
        float stuckSeconds = 2.f;      // no progress for this long while walking is stuck
        float stuckMove = 0.25f;       // ...progress being this far
        float backOffSeconds = 0.6f;
        float backOffSpeed = 0.6f;
        int stuckCellTries = 3;        // a place it fails to reach this often counts as seen
        int stuckGoalTries = 5;        // a thing it fails to reach this often is given up
        int crouchGap = 20;            // frames between presses of Crouch
        int runGap = 20;               // frames between presses of Run
        float runStamina = 30.f;       // it starts to run with more stamina than this
        float ductAhead = 0.6f;        // it crouches this far before a crawl space...
        float ductAheadFar = 1.2f;     // ...and this far
        int dragFrames = 8;            // frames of dragging a key onto a door
    } walking;
    struct Menu {
        int settleFrames = 30;         // frames a menu or panel is up before it taps
        int tapGap = 30;               // frames between taps
        int quitAfter = 90;            // frames in the menu after a run before it quits
        int panelGap = 90;             // frames between taps on an end panel
        int introFrames = 20;          // frames of the intro before it skips it
        int introGap = 60;
    } menu;
};

// Reads and checks the tuning from `text` (named `source` in messages); false with a message
// ("bot/tuning.json: flight.nearest: must be a number in [0, 100]") and `out` untouched.
bool ParseTuning(const std::string& text, const std::string& source, BotTuning& out, std::string& error);
// The same from the assets' bot/tuning.json.
bool LoadTuning(BotTuning& out, std::string& error);
// The file as written from the defaults above: what assets/bot/tuning.json holds.
std::string TuningText(const BotTuning& tuning);

} // namespace dr

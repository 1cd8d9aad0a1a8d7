#pragma once
// RunView: the game as seen from outside it. The program (its summary and run record) and the
// autoplayer read the game only through this header; tools/layers.txt lets app/ include no other
// game header. Everything here is a plain copy taken when asked, and nothing in it changes the
// game: a RunView cannot move, open or press anything (the autoplayer acts through input only).
//
// What a player can know. Each fact below is tagged with how a person at the screen comes to
// know it, so that the autoplayer uses it only as a player could:
//   [screen]  on screen now: the phase, the counters, the buttons and inventory, the view
//   [plan]    the building's plan: rooms, cells, doors and where they are, the exit
//   [seen]    known once it has been in view (the autoplayer's perception decides when:
//             pictures and enemies)
//   [heard]   known once it has been heard (an enemy's steps)
//   [tried]   known once the player has tried it (a door's lock, jam and power)
//   [inside]  the game's own state, for the program's summary; a player never learns it
// The two queries (CanSee, FindPath) answer what a player standing somewhere could find out by
// looking or walking; they are implemented in game/, where physics and navigation are allowed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "game/general/HandOver.h"

namespace dr {

class Engine;
struct LevelPlan;

// An object of the game as the view names it: stable while the object lives, 0 for none.
using ThingId = uint64_t;

// Where the run stands. [screen]
enum class RunPhase : uint8_t {
    None,    // neither the menu nor a level is open (loading)
    Menu,    // the main menu
    Intro,   // a level's opening text is being shown
    Playing, // in a level, the player free to move (or paused)
    Won,     // the run is won (the end panel may not be up yet)
    Dead,    // the player was caught
};
const char* RunPhaseName(RunPhase phase); // "none", "menu", "intro", "playing", "won", "dead"

// A screen rectangle in pixels, origin at the bottom left, +y up (as input taps use).
struct ScreenRect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
    Vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

// Which of the level's panels a button sits on.
enum class Panel : uint8_t { None, Intro, Pause, Win, GameOver };

// An on-screen button, active now. [screen]
struct ButtonView {
    std::string name; // its object's name ("Play", "Start", "Ok", "Skip", "Resume", "Exit", ...)
    Panel panel = Panel::None;
    ScreenRect rect;
    bool interactable = true;
};

// The player. [screen] (what the player's own view and body tell them)
struct PlayerView {
    ThingId id = 0;
    Vec3 position{0.f};           // the body's feet
    Vec3 forward{0.f, 0.f, 1.f};  // the body's facing
    Vec3 eye{0.f};                // the camera
    Vec3 look{0.f, 0.f, 1.f};     // unit: where the camera looks
    float yaw = 0.f;              // degrees 0..360 (0 along +Z, 90 along +X)
    float pitch = 0.f;            // degrees, up positive
    float fieldOfView = 65.f;     // the camera's vertical angle, degrees
    float lookSensitivity = 5.f;  // the settings' mouse sensitivity
    bool crouching = false;
    bool running = false;
    bool locked = false;          // the game holds the player still (intro, a catch)
    float stamina = 100.f;        // 0..100, as the stamina bar shows it
};

// An enemy of the level, awake or not. Position and velocity: [seen] or [heard]; state: [inside].
struct EnemyView {
    ThingId id = 0;
    std::string name;
    bool active = false;          // its object is active in the level
    bool awake = false;           // ...and the enemy is switched on
    Vec3 position{0.f};
    Vec3 head{0.f};               // where its eyes are (its position when it has no head)
    Vec3 velocity{0.f};           // as it walks
    std::string state;            // "patrol", "chase", "search", ... [inside]
};

enum class DoorKind : uint8_t { None, Plain, Automatic };

// A door of the level's plan, in the plan's door order (the index FindPath's doors use).
// Name, kind, position and key: [plan]. open and openState: [screen] (it is seen to stand open).
// locked, jammed and powered: [tried].
struct DoorView {
    ThingId id = 0;
    std::string name;             // the plan's door name
    DoorKind kind = DoorKind::None; // None: an opening the scene has no door for
    Vec3 centre{0.f};             // the opening's middle on the floor
    Vec3 position{0.f};           // the door object's origin and facing
    Vec3 forward{0.f, 0.f, 1.f};
    bool open = false;            // a plain door: open; an automatic one: not shut
    bool locked = false;
    bool jammed = false;
    bool powered = true;
    int keyId = -1;               // the item that unlocks it (-1: none)
};

// A thing lying in the level or carried. Pictures: [seen]; keys and other items: [plan] (the
// building's plan shows where its keys are kept).
struct ItemView {
    ThingId id = 0;
    std::string name;
    Vec3 position{0.f};
    bool picture = false;
    int itemId = -1;              // the item's id (-1 for a picture)
    bool carried = false;         // in the player's hands or inventory
};

// Something in the level that takes an item (a fuse box that wants its fuse): where it is,
// the item it takes, whether it has had it, and whether using it gives a door its power. [plan]
struct UseView {
    ThingId id = 0;
    std::string name;
    Vec3 position{0.f};
    int itemId = -1;
    bool used = false;
    bool powersDoor = false;
};

// An inventory slot holding an item. [screen]
struct SlotView {
    int itemId = -1;
    bool hasIcon = false;
    ScreenRect icon;
};

// The player's interaction ray through the middle of the view. [screen] (the game shows what a
// press would do)
struct HandView {
    bool present = false;         // the level has one (else presses do nothing)
    bool busy = false;            // showing an item or a paper it picked up
    ThingId aimTarget = 0;        // what the ray meets and a press would act on (0: nothing)
    Vec2 aimPoint{0.f};           // the screen point the ray goes through
};

// A door leaf met by a short ray along the floor. [screen]
struct LeafHit {
    ThingId door = 0;             // the automatic door the leaf belongs to
    Vec3 position{0.f};           // the leaf's middle
    Vec3 right{1.f, 0.f, 0.f};    // the leaf's right, along its width
};

// How the player would go: standing, or crouched (through crawl spaces too).
enum class Gait : uint8_t { Walk, Crawl };

class RunView {
public:
    virtual ~RunView() = default;

    virtual RunPhase Phase() const = 0;
    virtual std::string SceneName() const = 0;
    virtual ThingId SceneId() const = 0;            // another each time a scene opens; 0: none
    virtual double Time() const = 0;                // game seconds
    virtual Vec2 ScreenSize() const = 0;            // pixels
    virtual std::vector<ButtonView> Buttons() const = 0; // depth-first scene order

    // In a level (zero, false, empty or null outside one).
    virtual int PicturesFound() const = 0;
    virtual int PicturesNeeded() const = 0;
    virtual bool Paused() const = 0;
    virtual bool IntroDone() const = 0;
    virtual float XpMultiplier() const = 0;         // [inside]
    // The effect of the last picture read (for a random one, the outcome drawn): "none",
    // "enemyCall", "enemyAlwaysSees", "unlimitedStamina" or "addEyePills". Of these only
    // "enemyAlwaysSees" and "unlimitedStamina" last until the next picture. [inside]
    virtual std::string LastEffect() const = 0;
    virtual const PlayerView* Player() const = 0;
    virtual std::vector<EnemyView> Enemies() const = 0;
    virtual std::vector<DoorView> Doors() const = 0;
    virtual std::vector<ItemView> Items() const = 0;
    // The level's objects that take an item (none by default: a view of a level without any).
    virtual std::vector<UseView> UseSpots() const { return {}; }
    virtual std::vector<SlotView> Slots() const = 0;
    virtual HandView Hand() const = 0;
    virtual const LevelPlan* Plan() const = 0;      // [plan]; null for a level without one
    virtual std::optional<Vec3> Exit() const = 0;   // [plan] where the way out is
    // Where a door or item named by Doors() or Items() is now, while it exists (carried, or
    // switched off, too). [seen] as that thing is.
    virtual std::optional<Vec3> PositionOf(ThingId thing) const = 0;
    // The level's panel is up. [screen]
    virtual bool PanelShown(Panel panel) const = 0;

    // The store's entries, one line each ("key<TAB>type<TAB>value"), sorted by key. [inside]
    virtual std::vector<std::string> StoreEntries() const = 0;

    // Can a player with their eyes at `from` see `to`: nothing solid between them (the thing
    // `target` itself aside), stopping `shortBy` before `to`.
    virtual bool CanSee(const Vec3& from, const Vec3& to, ThingId target = 0, float shortBy = 0.f) const = 0;
    // A way from `from` to `to` on the floor (corners, from first to last) for a player going
    // with `gait`, through the doors whose entry in `doorsOpen` is non-zero (by Doors() index;
    // missing entries are shut). Empty when there is none. The way may end short of `to` where
    // `to` is off the floor: the caller checks how near its end comes.
    virtual std::vector<Vec3> FindPath(const Vec3& from, const Vec3& to, Gait gait,
                                       const std::vector<uint8_t>& doorsOpen) const = 0;
    // An automatic door's leaf met within `distance` along `direction` from `from`.
    virtual std::optional<LeafHit> DoorLeafAhead(const Vec3& from, const Vec3& direction, float distance) const = 0;
};

// One number for the state of a run as far as the view shows it: the scene and phase, the
// counters, where the player stands and looks, each enemy's place and state, each door's and
// item's state, and the store. Two runs that agree frame for frame agree on it; a run that
// drifts (another place, another state, another stored value) shows in it.
uint64_t StateHash(const RunView& view);

// The view of the game running in `engine`, following whatever scene is open.
std::unique_ptr<RunView> ViewOfRun(Engine& engine);

} // namespace dr

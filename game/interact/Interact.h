#pragma once
// The player's hand: a tap on the world (touch builds) or the "Interact" button (desktop, pad)
// casts a ray from the main camera and uses what it hits: takes an item or a picture paper (it
// flies to an examine point in front of the camera, is held there a while, then flies off towards
// the HUD and is handed to the inventory or the picture count), opens a plain door, answers a
// locked, jammed or unpowered automatic door with a tip, triggers an interactive object, or
// switches on the security cameras at a computer. The inventory's drag and drop uses a dragged
// item on whatever lies under the release point (DropItemCheck).
//
// Where the ray goes:
//   - touch builds (GameControll::m_mobileTouchInput): through every finger that went down this
//     frame on the world, i.e. not on a HUD control;
//   - otherwise through the screen centre, where the reticle is: the view is turned with the
//     mouse, a pad or the touch look area, so the centre is what the player points at, and the
//     keyboard, a pad and the HUD's Use button all press the same "Interact";
//   - drops: through the release point of the drag.
// The HUD's look area (TouchLookArea) covers the whole screen under the controls; it is the world
// seen through the HUD, not a control, so a press on it counts as a press on the world.
//
// What the ray hits: the nearest body on `interactLayers` within `rayDistance`. The object that
// reacts is the nearest object from the hit body's object up its parents that carries
// `interactTag` (a door's leaf is its own body under the door's root); only components on that
// object itself react. A hit with no tagged object does nothing.
//
// A hiding place (HidingPlace.h) on the hit object takes the player in on a bare press (not a
// drop, not while something is shown). While the player hides, every press of "Interact" and
// every tap on the world lets them out again, whatever it points at; nothing else is used.
//
// Aim() says what the ray through the centre would hit now and what a press would do there; the
// reticle shows it and the autoplayer decides by it when to press.
//
// Lifetimes: the item or paper being shown is held as a weak handle (it is destroyed once handed
// over, and a level may destroy it sooner); the controller, the player and the examine and screen
// nodes are parts of the level that live as long as it.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class GameControll;
class PlayerController;
class PicturePaper;
class Item;

// What a press would do to what the ray hits.
enum class InteractAction {
    None, // nothing to use there (or the player cannot act now)
    Take, // an item or a picture paper
    Open, // a closed plain door, or an automatic door that answers a tap (locked, jammed, no power)
    Close, // an open plain door
    Use,  // an interactive object or a security computer
    Hide, // a free hiding place (HidingPlace.h)
    Leave, // out of the hiding place the player is in (any press, wherever it points)
};
// "Take", "Open", "Close", "Use", "Hide", "Get out"; "" for None.
const char* InteractActionName(InteractAction action);

struct InteractAim {
    InteractAction action = InteractAction::None;
    // The object that would react (valid during the current frame only); nullptr when the ray
    // hits nothing tagged.
    Object* target = nullptr;
    float distance = 0.f; // along the ray to the hit, scene units
};

class Interact : public Component {
public:
    GameControll* m_gameController = nullptr;
    float rayDistance = 2.5f;       // scene units
    uint32_t interactLayers = ~0u;  // layers the ray can hit
    std::string interactTag = "Interact";
    Object* m_examineTransform = nullptr;     // where a taken thing is held, in front of the camera
    Object* m_paperScreenTransform = nullptr; // where a paper flies off to (towards the picture count)
    Object* m_itemScreenTransform = nullptr;  // where an item flies off to (towards the inventory)
    float m_moveSpeed = 5.f;     // flight interpolation rate, per second
    float m_paperShowTime = 2.f; // seconds held at the examine point, game time
    float m_itemShowTime = 1.f;

    void OnStart() override;
    void OnFrame() override;

    // Uses the item `itemId` on what lies under the first touch (touch builds) or the pointer.
    void DropItemCheck(int itemId);
    // The same through a given screen point (pixels, origin bottom-left): where a drag ended.
    void DropItemCheck(int itemId, Vec2 screenPoint);

    // What the ray through the screen centre would hit now, and what a press would do there.
    InteractAim Aim() const;
    // The same through a screen point.
    InteractAim AimAt(Vec2 screenPoint) const;
    // The point a press of "Interact" casts through: the screen centre.
    Vec2 AimPoint() const;

    // How the shows stand, for tests and the summary.
    bool IsShowingItem() const { return m_showingItem; }
    bool IsShowingPaper() const { return m_showingPaper; }
    int ItemStage() const { return m_itemStage; }
    int PaperStage() const { return m_paperStage; }

private:
    // The tagged object under a screen point within reach, nullptr when none.
    Object* RayTarget(Vec2 screenPoint, float* distance = nullptr) const;
    // True when a HUD control (not the look area) is under the point.
    bool OverHudControl(Vec2 screenPoint) const;
    void InteractWith(Object& target, int itemId);
    void BeginShow(Object& shown);
    // One flight step of `shown` towards `to`; d and a as the show steps test them.
    void FlyTowards(Object& shown, const Object& to, float& d, float& a) const;
    void UpdateItemShow();
    void UpdatePaperShow();
    Sequence ItemShowTimer();
    Sequence PaperShowTimer();

    PlayerController* m_player = nullptr;
    bool m_showingPaper = false;
    bool m_showingItem = false;
    Ref<PicturePaper> m_currentPaper;
    Ref<Item> m_currentItem;
    int m_paperStage = 0;
    int m_itemStage = 0;
};

} // namespace dr

#pragma once
// A door that opens by itself when the player or an enemy steps into one of its two trigger
// volumes (DoorTrigger, side A and side B) and closes when nobody stands in either.
//
// It can be locked (a key opens it: Unlock), jammed, or without power (SetPower). While any of
// those holds at creation its triggers' parent is switched off, so it does not even notice
// actors; a locked door ignores its triggers even when they are on.
//
// Scene content: the two volumes must meet at the doorway plane (Level1's reach from the plane
// 2.1 units out on each side). Any gap between them is a place where an actor stands in neither
// volume, and the door swings shut on it halfway through.
//
// Navigation: a NavDoor on the same object is kept passable exactly while an enemy could open
// the door: not locked, not jammed and not needing power.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class ClipPlayer;
class DoorTrigger;

class AutomaticDoor : public Component {
public:
    ClipPlayer* m_doorAnimation = nullptr;
    DoorTrigger* m_triggerA = nullptr;
    DoorTrigger* m_triggerB = nullptr;
    Object* m_triggersParent = nullptr;
    // Clip names on m_doorAnimation: opening / closing when entered from side A or B.
    std::string m_open_A_Name;
    std::string m_open_B_Name;
    std::string m_close_A_Name;
    std::string m_close_B_Name;
    bool m_locked = false;
    bool m_jamned = false;
    bool m_needPower = false;
    int m_keyId = 0; // the key item that unlocks it
    // Sounds (null for none), played once at the door.
    AudioClipPtr m_openSound;
    AudioClipPtr m_closeSound;
    AudioClipPtr m_unlockSound;
    // Off (the default): an actor standing in a trigger when Unlock switches the triggers on has
    // not entered, and the door opens only once it steps out and in again. On: the triggers
    // count whoever stands in them as entering, so the door swings open for the player who
    // has just used the key, with no step back.
    bool m_unlockOpensForThoseInside = false;

    // An actor stepped into trigger `id` (0 side A, 1 side B).
    void ActorEnterOnTrigger(int id);
    // An actor left a trigger: closes once neither trigger holds anyone.
    void ActorExitTrigger(int id);
    // Plays the unlock sound; one second of game time later the door is neither locked nor
    // jammed and its triggers are on. An actor standing in a trigger as it comes on (the one who
    // used the key) opens the door only by leaving and stepping in again, unless
    // m_unlockOpensForThoseInside.
    void Unlock();
    // Power is back: the triggers are on (a locked door still ignores them).
    void SetPower();

    // 0 closed, 1 open from side A, 2 open from side B.
    int OpenState() const { return m_openState; }
    // What a NavDoor on the object is told.
    bool PassableForEnemies() const { return !m_locked && !m_jamned && !m_needPower; }

    void OnCreate() override;

private:
    Sequence UnlockSequence();
    void UpdateNavDoor();
    void PlayClip(const std::string& name);

    int m_openState = 0;
};

} // namespace dr

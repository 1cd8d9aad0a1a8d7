#pragma once
// One side of an AutomaticDoor: a trigger volume (a collider with isTrigger on the same object)
// that tells the door when the player or an enemy (tags "Player", "Enemy") enters or leaves it.
// Other tags are ignored. It keeps one flag, not a count: the first actor to leave clears it.
//
// A key-unlocked door switches its triggers on with someone possibly standing in them already
// (the player who dropped the key). Such an actor has not entered: the door opens only for the
// next entry, so whoever was inside leaves and comes back (IgnoreThoseInside).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace dr {

class AutomaticDoor;

class DoorTrigger : public Component {
public:
    int triggerID = 0; // 0 side A, 1 side B
    AutomaticDoor* m_automaticDoor = nullptr;
    bool m_actorOnTrigger = false;

    void OnTriggerEnter(const Contact& contact) override;
    void OnTriggerLeave(const Contact& contact) override;

    // Call just before the volume is switched on: the actors the physics step then finds in it
    // were standing there already and count neither as entering nor, later, as leaving.
    void IgnoreThoseInside();
    // Actors found inside at the last switch-on that have not left yet.
    size_t IgnoredInside() const { return m_ignored.size(); }

    static bool IsActor(const Object* object);

private:
    bool WasInsideAtSwitchOn(Object* other);

    bool m_ignoreNextStep = false;
    uint64_t m_switchOnStep = 0; // the physics step count when it was switched on
    std::vector<Ref<Object>> m_ignored;
};

} // namespace dr

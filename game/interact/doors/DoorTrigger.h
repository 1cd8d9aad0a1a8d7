#pragma once
// One side of an AutomaticDoor: a trigger volume (a collider with isTrigger on the same object)
// that tells the door when the player or an enemy (tags "Player", "Enemy") enters or leaves it.
// Other tags are ignored. It keeps one flag, not a count: the first actor to leave clears it.
#include "engine/core/Component.h"

namespace dr {

class AutomaticDoor;

class DoorTrigger : public Component {
public:
    int triggerID = 0; // 0 side A, 1 side B
    AutomaticDoor* m_automaticDoor = nullptr;
    bool m_actorOnTrigger = false;

    void OnTriggerEnter(const Contact& contact) override;
    void OnTriggerLeave(const Contact& contact) override;

    static bool IsActor(const Object* object);
};

} // namespace dr

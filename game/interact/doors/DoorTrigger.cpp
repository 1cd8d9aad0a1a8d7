#include "game/interact/doors/DoorTrigger.h"
#include "engine/core/Registry.h"

#include "engine/core/Object.h"
#include "game/interact/doors/AutomaticDoor.h"

namespace dr {

DR_REGISTER(DoorTrigger, c) {
    c.Field("triggerID", &DoorTrigger::triggerID);
    c.Field("m_automaticDoor", &DoorTrigger::m_automaticDoor);
    c.Field("m_actorOnTrigger", &DoorTrigger::m_actorOnTrigger);
}

bool DoorTrigger::IsActor(const Object* object) {
    return object && (object->CompareTag("Player") || object->CompareTag("Enemy"));
}

void DoorTrigger::OnTriggerEnter(const Contact& contact) {
    if (!IsActor(contact.other)) return;
    m_actorOnTrigger = true;
    if (m_automaticDoor) m_automaticDoor->ActorEnterOnTrigger(triggerID);
}

void DoorTrigger::OnTriggerLeave(const Contact& contact) {
    if (!IsActor(contact.other)) return;
    m_actorOnTrigger = false;
    if (m_automaticDoor) m_automaticDoor->ActorExitTrigger(triggerID);
}

} // namespace dr

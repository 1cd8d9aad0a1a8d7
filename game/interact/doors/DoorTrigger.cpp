/*
 * Filters trigger contacts down to actors and passes their entries and exits to the door. After
 * IgnoreThoseInside, actors reported in the next physics step go into m_ignored instead, and their
 * later exit is swallowed too.
 */
#include "game/interact/doors/DoorTrigger.h"
#include "engine/core/Registry.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsComponents.h"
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

void DoorTrigger::IgnoreThoseInside() {
    m_ignoreNextStep = true;
    m_switchOnStep = GetScene().System<PhysicsSystem>().StepCount();
    // Drops leftovers from an earlier switch-on, whose exits would otherwise still be swallowed.
    m_ignored.clear();
}

bool DoorTrigger::WasInsideAtSwitchOn(Object* other) {
    // The first step after the switch-on reports everyone already overlapping as entering.
    if (m_ignoreNextStep) {
        // If the count was 40 at the switch-on, entries reported at 41 were already inside; the
        // first one at 42 or later ends the window and counts as real.
        if (GetScene().System<PhysicsSystem>().StepCount() == m_switchOnStep + 1) {
            m_ignored.emplace_back(other);
            return true;
        }
        m_ignoreNextStep = false;
    }
    return false;
}

void DoorTrigger::OnTriggerEnter(const Contact& contact) {
    if (!IsActor(contact.other)) return;
    if (WasInsideAtSwitchOn(contact.other)) return;
    m_actorOnTrigger = true;
    if (m_automaticDoor) m_automaticDoor->ActorEnterOnTrigger(triggerID);
}

void DoorTrigger::OnTriggerLeave(const Contact& contact) {
    if (!IsActor(contact.other)) return;
    // One who was standing here at the switch-on never entered, so leaving tells the door nothing.
    auto it = std::find_if(m_ignored.begin(), m_ignored.end(),
                           [&](const Ref<Object>& o) { return o.Get() == contact.other; });
    if (it != m_ignored.end()) {
        // Forgotten after one exit, so this actor's next entry and exit count normally.
        m_ignored.erase(it);
        return;
    }
    // Cleared before the call, because ActorExitTrigger reads both triggers' flags.
    m_actorOnTrigger = false;
    if (m_automaticDoor) m_automaticDoor->ActorExitTrigger(triggerID);
}

} // namespace dr

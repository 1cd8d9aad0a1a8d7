/*
 * Fires one event list on the player's first entry and another when a loaded state says that entry
 * already happened.
 */
#include "game/interact/TriggerEvents.h"
#include "engine/core/Registry.h"

#include "engine/core/Object.h"

namespace dr {

DR_REGISTER(TriggerEvents, c) {
    c.Field("interactEvent", &TriggerEvents::interactEvent);
    c.Field("activated", &TriggerEvents::activated);
    c.Field("OnSaveEvent", &TriggerEvents::OnSaveEvent);
    c.Operation("LoadState", &TriggerEvents::LoadState);
}

void TriggerEvents::OnTriggerEnter(const Contact& contact) {
    if (activated || !contact.other || !contact.other->CompareTag("Player")) return;
    interactEvent.Invoke();
    activated = true;
}

void TriggerEvents::LoadState() {
    // Does nothing if the player had not entered before the save.
    if (activated) OnSaveEvent.Invoke();
}

} // namespace dr

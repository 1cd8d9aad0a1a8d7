/*
 * Fires an event list on use, with m_used as the latch that blocks repeats.
 */
#include "game/interact/InteractObject.h"
#include "engine/core/Registry.h"


namespace dr {

DR_REGISTER(InteractObject, c) {
    c.Field("Interact_Event", &InteractObject::Interact_Event);
    c.Field("m_itemToInteractId", &InteractObject::m_itemToInteractId);
    c.Field("m_useOneTime", &InteractObject::m_useOneTime);
    c.Field("m_removeItemAfterUse", &InteractObject::m_removeItemAfterUse);
    c.Field("m_used", &InteractObject::m_used);
    c.Operation("Interact", &InteractObject::Interact);
}

void InteractObject::Interact() {
    if (m_used) return;
    // Set before Invoke, so a listener that calls Interact again on a one-time object stops at the
    // check above.
    if (m_useOneTime) m_used = true;
    Interact_Event.Invoke();
}

} // namespace dr

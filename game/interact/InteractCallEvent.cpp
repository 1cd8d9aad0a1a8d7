/*
 * Exposes one operation that passes the call straight on to an event list, without condition or
 * state.
 */
#include "game/interact/InteractCallEvent.h"
#include "engine/core/Registry.h"


namespace dr {

DR_REGISTER(InteractCallEvent, c) {
    c.Field("interactEvent", &InteractCallEvent::interactEvent);
    c.Operation("InteractCall", &InteractCallEvent::InteractCall);
}

void InteractCallEvent::InteractCall() { interactEvent.Invoke(); }

} // namespace dr

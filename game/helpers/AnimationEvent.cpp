/*
 * Makes the event list and the method that fires it reachable by name.
 */
#include "game/helpers/AnimationEvent.h"
#include "engine/core/Registry.h"


namespace dr {

DR_REGISTER(AnimationEvent, c) {
    c.Field("m_Event", &AnimationEvent::m_Event);
    c.Operation("MyNewAnimationEvent", &AnimationEvent::MyNewAnimationEvent);
}

} // namespace dr

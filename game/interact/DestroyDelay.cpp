/*
 * Waits in a sequence started once; destroying the object comes last, as this component goes with
 * it.
 */
#include "game/interact/DestroyDelay.h"
#include "engine/core/Registry.h"

#include "engine/core/Scene.h"

namespace dr {

DR_REGISTER(DestroyDelay, c) { c.Field("destroyDelay", &DestroyDelay::destroyDelay); }

void DestroyDelay::OnStart() { StartSequence(DestroySequence()); }

Sequence DestroyDelay::DestroySequence() {
    co_await WaitSeconds(destroyDelay);
    GetScene().Destroy(&GetObject());
}

} // namespace dr

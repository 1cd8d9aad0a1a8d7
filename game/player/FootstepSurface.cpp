/*
 * Lends a trigger volume's step sounds to the player who enters it and takes them back on leaving,
 * passing `this` both times so the player can tell one surface from another.
 */
#include "game/player/FootstepSurface.h"

#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(FootstepSurface, c) { c.Field("m_footSteps", &FootstepSurface::m_footSteps); }

namespace {
// Null for anything but a tagged object with a PlayerController, so other bodies crossing the
// trigger change nothing.
PlayerController* PlayerOf(Object* o) {
    if (!o || !o->CompareTag("Player")) return nullptr;
    return o->GetComponent<PlayerController>();
}
} // namespace

void FootstepSurface::OnTriggerEnter(const Contact& contact) {
    PlayerController* player = PlayerOf(contact.other);
    if (!player) return;
    player->SetSurfaceSteps(this, m_footSteps);
}

void FootstepSurface::OnTriggerLeave(const Contact& contact) {
    PlayerController* player = PlayerOf(contact.other);
    if (!player) return;
    if (player) player->ClearSurfaceSteps(this);
}

} // namespace dr

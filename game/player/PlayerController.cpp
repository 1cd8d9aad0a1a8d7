#include "game/player/PlayerController.h"

#include "engine/data/FieldCodec.h"
#include "game/general/GameAudio.h"
#include "game/general/GameControll.h"

namespace dr {

DR_REGISTER(PlayerController, c) {
    c.Field("gameControll", &PlayerController::gameControll);
    c.Field("locked", &PlayerController::locked);
    c.Field("lockedByDying", &PlayerController::lockedByDying);
    c.Field("m_enemySeePlayer", &PlayerController::m_enemySeePlayer);
    c.Field("m_unlimitedStamina", &PlayerController::m_unlimitedStamina);
    c.Field("mouseSensetivity", &PlayerController::mouseSensetivity);
    c.Field("cameraTransform", &PlayerController::cameraTransform);
}

void PlayerController::OnCreate() { AS = FindAudioSource(GetObject()); }

} // namespace dr

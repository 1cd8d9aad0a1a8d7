#pragma once
// The first-person player. So far the state the game controller and the enemies share with it:
// the control locks, the look sensitivity and whether an enemy sees the player.
#include "engine/core/Component.h"

namespace dr {

class GameControll;
class AudioSource;

class PlayerController : public Component {
public:
    GameControll* gameControll = nullptr;
    bool locked = false;
    bool lockedByDying = false;
    bool m_enemySeePlayer = false;
    bool m_unlimitedStamina = false;
    float mouseSensetivity = 5.f;
    Object* cameraTransform = nullptr; // the first-person camera, a child of the player
    AudioSource* AS = nullptr;         // the player's own audio source

    void OnCreate() override;
};

} // namespace dr

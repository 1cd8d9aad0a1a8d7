#pragma once
// An enemy. So far only what the game controller reads and writes of it: the perception and
// speed settings that the difficulty overwrites, and whether it sees the player.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class Enemy : public Component {
public:
    float seeDistance = 10.f; // scene units
    Vec2 enemyFOV{60.f, 60.f}; // degrees
    float lostTime = 5.f;     // seconds
    float walkSpeed = 1.5f;   // units per second
    bool alwaysSeePlayer = false;
    bool seePlayer = false;
    Object* m_enemyHeadCamera = nullptr; // the camera the enemy-eyes view looks through
};

} // namespace dr

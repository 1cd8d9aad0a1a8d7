#include "game/enemy/Enemy.h"
#include "engine/core/Registry.h"


namespace dr {

DR_REGISTER(Enemy, c) {
    c.Field("seeDistance", &Enemy::seeDistance);
    c.Field("enemyFOV", &Enemy::enemyFOV);
    c.Field("lostTime", &Enemy::lostTime);
    c.Field("walkSpeed", &Enemy::walkSpeed);
    c.Field("alwaysSeePlayer", &Enemy::alwaysSeePlayer);
    c.Field("seePlayer", &Enemy::seePlayer);
    c.Field("m_enemyHeadCamera", &Enemy::m_enemyHeadCamera);
}

} // namespace dr

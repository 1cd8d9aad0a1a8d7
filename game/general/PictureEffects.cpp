/*
 * Applies the effect a picture brings to the enemies, the player or the pill count, one current
 * effect at a time. Apply undoes the previous effect, then acts on the new one; for the two random
 * kinds Draw picks and applies a concrete effect and returns it, so m_current names what Remove
 * has to undo.
 */
#include "game/general/PictureEffects.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "game/enemy/Enemy.h"
#include "game/player/PlayerController.h"

namespace dr {

void PictureEffects::CallEnemies() {
    if (!m_content.player) return;
    const Vec3 at = m_content.player->GetObject().Position();
    for (Enemy* e : Alive(m_content.enemies)) e->CallEnemy(at);
}

void PictureEffects::AlwaysSee() {
    for (Enemy* e : Alive(m_content.enemies)) e->alwaysSeePlayer = true;
}

void PictureEffects::UnlimitedStamina() {
    if (m_content.player) m_content.player->m_unlimitedStamina = true;
}

PictureEffectType PictureEffects::Draw(bool badOnly) {
    using E = PictureEffectType;
    if (badOnly) {
        if (m_owner.GetRandom().Range(0, 2) == 0) {
            AlwaysSee();
            return E::EnemyAlwaysSeePlayer;
        }
        CallEnemies();
        return E::EnemyCall;
    }
    // Four equally listed outcomes, 0 to 3, with 3 falling to the default.
    switch (m_owner.GetRandom().Range(0, 4)) {
    case 0:
        if (m_addPills) m_addPills(1);
        return E::AddEyePills;
    case 1: AlwaysSee(); return E::EnemyAlwaysSeePlayer;
    case 2: CallEnemies(); return E::EnemyCall;
    default: UnlimitedStamina(); return E::UnlimitedStamina;
    }
}

void PictureEffects::Apply(PictureEffectType effect) {
    using E = PictureEffectType;
    // The old effect goes first: with unlimited stamina twice in a row, removing it afterwards
    // would switch off the new one.
    if (m_current != E::Null) Remove(m_current);
    m_current = effect;
    switch (effect) {
    case E::EnemyCall: CallEnemies(); break;
    case E::EnemyAlwaysSeePlayer: AlwaysSee(); break;
    case E::UnlimitedStamina: UnlimitedStamina(); break;
    case E::AddEyePills:
        if (m_addPills) m_addPills(1);
        break;
    case E::Random: m_current = Draw(false); break;
    case E::RandomBad: m_current = Draw(true); break;
    case E::Null:
    default: break;
    }
}

// Only the two lasting effects are undone; a call to the enemies or an added pill has nothing to
// take back.
void PictureEffects::Remove(PictureEffectType effect) {
    if (effect == PictureEffectType::UnlimitedStamina) {
        if (m_content.player) m_content.player->m_unlimitedStamina = false;
    } else if (effect == PictureEffectType::EnemyAlwaysSeePlayer) {
        for (Enemy* e : Alive(m_content.enemies)) {
            e->alwaysSeePlayer = false;
            e->ResetPatrol();
        }
    }
}

} // namespace dr

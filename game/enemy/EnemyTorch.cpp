/*
 * Shows or hides an enemy's torch prop each frame from the enemy's state: it is out only with no
 * interact point in use and a KillState of 0. OnCreate looks up the Enemy that OnFrame then reads.
 */
#include "game/enemy/EnemyTorch.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace dr {

DR_REGISTER(EnemyTorch, c) {
    c.Field("m_torch", &EnemyTorch::m_torch);
    c.ContentCheck(&EnemyTorch::CheckContent);
}

std::string EnemyTorch::CheckContent(const EnemyTorch& torch) {
    std::string missing;
    if (!torch.GetComponent<Enemy>()) missing = "an Enemy on its object";
    if (!torch.m_torch) missing += std::string(missing.empty() ? "" : ", ") + "m_torch (the torch prop)";
    return missing.empty() ? std::string() : "needs " + missing;
}

void EnemyTorch::OnCreate() { m_enemy = GetComponent<Enemy>(); }

bool EnemyTorch::IsOut() const { return m_torch && m_torch->ActiveSelf(); }

void EnemyTorch::OnFrame() {
    if (!m_enemy || !m_torch) return;
    const bool out = !m_enemy->m_enemyUsingPoint && m_enemy->KillState() == 0;
    // SetActive is called only on a change, not every frame.
    if (m_torch->ActiveSelf() != out) m_torch->SetActive(out);
}

} // namespace dr

#include "game/enemy/EnemyCall.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Registry.h"
#include "game/enemy/Enemy.h"

namespace dr {

DR_REGISTER(EnemyCall, c) { c.Operation("CallEnemy", &EnemyCall::CallEnemy); }

void EnemyCall::OnCreate() {
    m_enemies.clear();
    for (Object* o : GetScene().FindWithTag("Enemy"))
        if (o->ActiveInHierarchy()) m_enemies.emplace_back(o);
}

void EnemyCall::CallEnemy() {
    const Vec3 here = GetObject().Position();
    for (const Ref<Object>& ref : m_enemies) {
        Object* o = ref.Get();
        // A tagged object without an enemy (a collider child, say) is passed over.
        if (!o) continue;
        if (Enemy* e = o->GetComponent<Enemy>()) e->CallEnemy(here);
    }
}

} // namespace dr

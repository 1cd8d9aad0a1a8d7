#pragma once
// Summons every enemy that was active when it was created to this object's position (at the
// moment of the call). Bound to designer events; a collision noise calls it too.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace dr {

class EnemyCall : public Component {
public:
    void CallEnemy();
    void OnCreate() override;

private:
    std::vector<Ref<Object>> m_enemies; // a destroyed enemy reads as gone
};

} // namespace dr

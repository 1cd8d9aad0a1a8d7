#pragma once
// The container of the enemies' patrol points: its direct children, in child order. Each enemy
// copies the list at its creation. The sphere settings are how the designer overlay (F3,
// --debug-draw) draws the points: a circle of that radius and colour around each.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class WayPoints : public Component {
public:
    float m_sphereDrawRadius = 0.25f;
    Color m_color{255.f, 64.f, 64.f, 255.f}; // 0..255 a channel

    void OnDebugDraw(DebugDraw& dd) override;
};

} // namespace dr

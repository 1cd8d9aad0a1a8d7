#pragma once
// The container of the enemies' patrol points: its direct children, in child order. Each enemy
// copies the list at its creation. The sphere settings are for drawing the points in an editor
// overlay; the game itself draws nothing.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class WayPoints : public Component {
public:
    float m_sphereDrawRadius = 0.25f;
    Color m_color{255.f, 64.f, 64.f, 255.f}; // 0..255 a channel
};

} // namespace dr

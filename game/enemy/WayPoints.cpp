/*
 * Registers the container's overlay radius and colour as fields.
 */
#include "game/enemy/WayPoints.h"

#include "engine/core/Registry.h"

namespace dr {

DR_REGISTER(WayPoints, c) {
    c.Field("m_sphereDrawRadius", &WayPoints::m_sphereDrawRadius);
    c.Field("m_color", &WayPoints::m_color);
}

} // namespace dr

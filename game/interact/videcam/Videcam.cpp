/*
 * Registers the component and exposes its two fields under their own names.
 */
#include "game/interact/videcam/Videcam.h"
#include "engine/core/Registry.h"

namespace dr {

DR_REGISTER(Videcam, c) {
    c.Field("m_camera", &Videcam::m_camera);
    c.Field("m_cameraRoonName", &Videcam::m_cameraRoonName);
}

} // namespace dr

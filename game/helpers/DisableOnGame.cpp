/*
 * Looks up the mesh renderer on its own object once, at creation; an object without one is left
 * alone.
 */
#include "game/helpers/DisableOnGame.h"
#include "engine/core/Registry.h"

#include "engine/core/Object.h"
#include "engine/scene/MeshRenderer.h"

namespace dr {

DR_REGISTER(DisableOnGame, c) { (void)c; }

void DisableOnGame::OnCreate() {
    m_meshRenderer = GetComponent<MeshRenderer>();
    if (m_meshRenderer) m_meshRenderer->SetEnabled(false);
}

} // namespace dr

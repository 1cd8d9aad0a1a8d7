#include "game/interact/HidingView.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(HidingView, c) { c.Field("m_view", &HidingView::m_view); }

void HidingView::OnStart() { m_player = GetScene().FindFirst<PlayerController>(); }

void HidingView::OnFrame() {
    if (!m_view) return;
    const bool hidden = m_player && m_player->HidingIn() && !m_player->lockedByDying;
    if (m_view->ActiveSelf() != hidden) m_view->SetActive(hidden);
}

} // namespace dr

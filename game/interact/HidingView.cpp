/*
 * Polls the player's hiding state each frame and mirrors it onto the view. The player and the
 * touch controls are looked up once at start, and either may be absent.
 */
#include "game/interact/HidingView.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(HidingView, c) {
    c.Field("m_view", &HidingView::m_view);
    c.Field("m_hint", &HidingView::m_hint);
    c.Field("m_touchHint", &HidingView::m_touchHint);
    c.Field("m_keysHint", &HidingView::m_keysHint);
}

void HidingView::OnStart() {
    m_player = GetScene().FindFirst<PlayerController>();
    m_touch = GetScene().FindFirst<TouchControlsVisibility>();
}

void HidingView::OnFrame() {
    if (!m_view) return;
    const bool hidden = m_player && m_player->HidingIn() && !m_player->lockedByDying;
    // Switches the view only when its state differs, not on each frame.
    if (m_view->ActiveSelf() != hidden) m_view->SetActive(hidden);
    // Chosen anew each frame, so the line follows the touch controls if they appear or go while
    // the player hides.
    if (hidden && m_hint) m_hint->text = m_touch && m_touch->Wanted() ? m_touchHint : m_keysHint;
}

} // namespace dr

/*
 * Asks the interaction ray each frame what a press would do, and turns the answer into the mark's
 * colour and size, the label's text and the plate's visibility.
 */
#include "game/interact/InteractReticle.h"

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "game/interact/Interact.h"

namespace dr {

DR_REGISTER(InteractReticle, c) {
    c.Field("m_mark", &InteractReticle::m_mark);
    c.Field("m_label", &InteractReticle::m_label);
    c.Field("m_labelPlate", &InteractReticle::m_labelPlate);
    c.Field("m_idleColor", &InteractReticle::m_idleColor);
    c.Field("m_activeColor", &InteractReticle::m_activeColor);
    c.Field("m_idleSize", &InteractReticle::m_idleSize);
    c.Field("m_activeSize", &InteractReticle::m_activeSize);
}

void InteractReticle::OnStart() { m_interact = GetScene().FindFirst<Interact>(); }

void InteractReticle::OnFrame() {
    // Without an Interact in the scene the action stays None, so the reticle shows its idle look.
    const InteractAction action = m_interact ? m_interact->Aim().action : InteractAction::None;
    const bool active = action != InteractAction::None;
    if (m_mark) {
        m_mark->color = active ? m_activeColor : m_idleColor;
        if (auto* rect = m_mark->GetComponent<RectTransform>()) {
            const float size = active ? m_activeSize : m_idleSize;
            rect->sizeDelta = Vec2(size);
        }
    }
    // None yields an empty string, which clears the previous name.
    if (m_label) m_label->text = InteractActionName(action);
    // SetActive is called only when the state changes, not every frame.
    if (m_labelPlate && m_labelPlate->ActiveSelf() != active) m_labelPlate->SetActive(active);
}

} // namespace dr

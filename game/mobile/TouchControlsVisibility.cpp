/*
 * Decides anew at creation and on each frame whether the controls show, and calls SetActive only
 * on those whose own state differs. Null entries in the list are skipped.
 */
#include "game/mobile/TouchControlsVisibility.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

#include "engine/Engine.h"

namespace dr {

DR_REGISTER(TouchControlsVisibility, c) {
    c.Field("m_controls", &TouchControlsVisibility::m_controls);
    c.Field("m_showAlways", &TouchControlsVisibility::m_showAlways);
}

bool TouchControlsVisibility::Wanted() const { return m_showAlways || GetEngine().Router().TouchSeen(); }

void TouchControlsVisibility::Apply() {
    const bool on = Wanted();
    for (Object* o : m_controls)
        if (o && o->ActiveSelf() != on) o->SetActive(on);
}

} // namespace dr

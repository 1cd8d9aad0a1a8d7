/*
 * Passes press and release on to the engine's virtual input. Both are registered as operations,
 * and Name must stay the same between them for the release to match.
 */
#include "game/mobile/ButtonControll.h"
#include "engine/core/Registry.h"

#include "engine/Engine.h"

namespace dr {

DR_REGISTER(ButtonControll, c) {
    c.Field("Name", &ButtonControll::Name);
    c.Operation("SetDownState", &ButtonControll::SetDownState);
    c.Operation("SetUpState", &ButtonControll::SetUpState);
}

void ButtonControll::SetDownState() { GetEngine().Input().PressButton(Name); }
void ButtonControll::SetUpState() { GetEngine().Input().ReleaseButton(Name); }

} // namespace dr

#pragma once
// Marks a security computer: using it (the interaction ray) switches the camera viewer on.
// No fields; the viewer itself is the game controller's.
#include "engine/core/Component.h"

namespace dr {

class SecurityComputer : public Component {};

} // namespace dr

#include "game/player/CatchResponder.h"
#include "engine/core/Registry.h"

namespace dr {

// Named for the messages of a scene whose player's `gameControll` names an object without one.
DR_REGISTER(CatchResponder, c) {}

} // namespace dr

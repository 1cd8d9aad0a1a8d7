/*
 * Registers the SecurityComputer component without any fields or operations.
 */
#include "game/interact/videcam/SecurityComputer.h"

#include "engine/core/Registry.h"

namespace dr {

DR_REGISTER(SecurityComputer, c) { (void)c; }

} // namespace dr

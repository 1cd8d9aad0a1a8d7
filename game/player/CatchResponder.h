#pragma once
// What the player hands over to when an enemy catches it: the run's side of the catch. The game
// controller is the one in every level (PlayerController's `gameControll`); the player knows it
// only through these two, so the player and the controller do not include each other.
#include "engine/core/Component.h"
#include "game/general/RunModes.h"

namespace dr {

class CatchResponder : public Component {
public:
    // Stage 1 of the catch, before the player is locked for the kill: any view through other
    // eyes (an enemy's, a security camera's) closes, so the kill is seen as the player.
    virtual void ResetPlayerStates() = 0;
    // Stage 2, once the kill has started: FadeMode::Death fades to the game-over panel.
    virtual void ScreenFade(FadeMode mode) = 0;
};

} // namespace dr

#pragma once
// A floor that sounds different underfoot: on a trigger volume (a collider with isTrigger on the
// same object), it hands its step sounds to the player while the player is inside, and the
// player's own `footSteps` come back once it has left. The list follows the player's rule: the
// first clip is the landing sound, the others are drawn for the steps.
//
// A level without any surface keeps the player's own steps everywhere. Where two boxes overlap,
// the one entered last sounds. Surfaces are meant to stay on: one switched off while the player
// is inside sounds on until the player steps into another.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class FootstepSurface : public Component {
public:
    std::vector<AudioClipPtr> m_footSteps;

    void OnTriggerEnter(const Contact& contact) override;
    void OnTriggerLeave(const Contact& contact) override;
};

} // namespace dr

#pragma once
// Removes its object, with its children, destroyDelay seconds of game time after start.
#include "engine/core/Component.h"

namespace dr {

class DestroyDelay : public Component {
public:
    float destroyDelay = 0.f; // seconds, scaled game time

    void OnStart() override;

private:
    Sequence DestroySequence();
};

} // namespace dr

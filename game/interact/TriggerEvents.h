#pragma once
// A one-shot trigger volume (a collider with isTrigger on the same object): the first time the
// player (tag "Player") enters it, interactEvent fires and it stays `activated`. A saved game
// restores `activated`; LoadState then fires OnSaveEvent to put the world back as the event
// left it.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

namespace dr {

class TriggerEvents : public Component {
public:
    EventList interactEvent;
    bool activated = false;
    EventList OnSaveEvent;

    void OnTriggerEnter(const Contact& contact) override;
    void LoadState();
};

} // namespace dr

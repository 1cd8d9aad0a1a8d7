#pragma once
// Fires its event list when called (from an animation event, a button, another event list).
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

namespace dr {

class InteractCallEvent : public Component {
public:
    EventList interactEvent;

    void InteractCall();
};

} // namespace dr

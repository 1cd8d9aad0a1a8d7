#pragma once
// Lets an animation clip's event make calls wired up in the scene: the clip names
// MyNewAnimationEvent, which invokes m_Event in the order set in the scene.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

namespace dr {

class AnimationEvent : public Component {
public:
    EventList m_Event;

    void MyNewAnimationEvent() { m_Event.Invoke(); }
};

} // namespace dr

#pragma once
// Something the player can use (tap or the interact button): Interact fires Interact_Event,
// once only when m_useOneTime is set. m_itemToInteractId names the inventory item it needs
// (-1: none) and m_removeItemAfterUse whether using it spends the item; the player's
// interaction code reads both.
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

namespace dr {

class InteractObject : public Component {
public:
    EventList Interact_Event;
    int m_itemToInteractId = -1;
    bool m_useOneTime = false;
    bool m_removeItemAfterUse = false;
    bool m_used = false;

    void Interact();
};

} // namespace dr

#pragma once
// The draggable icon inside an inventory slot: while dragged it follows the finger (touch builds:
// the first finger on the screen) or the pointer above the rest of the HUD; let go, it asks the
// interaction ray to use the slot's item on whatever lies under the release point, and snaps back
// into its slot exactly as it was (parent, order among its siblings, placement).
//
// Lifetimes: the slot, the controller and the interaction ray outlive the icon (the icon is part
// of the slot object, and a slot emptied by the drop is destroyed at the end of that frame, after
// the icon has returned).
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class GameControll;
class Interact;
class Slot;

class ItemDrag : public Component {
public:
    Object* m_newParent = nullptr; // where the icon hangs while dragged: the controller's HUD panel
    GameControll* m_gameControll = nullptr;
    Interact* m_interact = nullptr;
    Slot* m_slot = nullptr;
    Object* m_homeParent = nullptr;

    void OnCreate() override;
    bool WantsPointerEvents() const override { return true; }
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;

    bool IsDragged() const { return m_dragged; }

private:
    // Where the icon is shown for this drag event (screen pixels, origin bottom-left).
    Vec2 DragPoint(const PointerEvent& e) const;
    void PlaceAt(Vec2 screenPoint);
    void ReturnHome();

    Vec2 m_homePosition{0.f};  // the icon's anchored position in its slot
    size_t m_homeIndex = 0;    // its place among the slot's children
    bool m_dragged = false;
};

} // namespace dr

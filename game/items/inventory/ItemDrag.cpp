/*
 * Moves an icon between its slot and a HUD panel during a drag. OnCreate records the home parent,
 * sibling index and anchored position once; each drag event hangs the icon under the panel if
 * needed and places it at the drag point. The end of the drag reports the item and release point,
 * then restores the recorded home.
 */
#include "game/items/inventory/ItemDrag.h"

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/items/Inventory.h"

namespace dr {

DR_REGISTER(ItemDrag, c) { c.Field("m_newParent", &ItemDrag::m_newParent); }

void ItemDrag::OnCreate() {
    Object& self = GetObject();
    m_homeParent = self.Parent();
    m_homeIndex = self.SiblingIndex();
    if (auto* rect = GetComponent<RectTransform>()) m_homePosition = rect->anchoredPosition;
    m_interact = GetScene().FindFirst<Interact>();
    m_slot = GetComponentInParent<Slot>();
    m_gameControll = GetScene().FindFirst<GameControll>();
    // The controller's panel replaces a registered m_newParent, which only serves when there is no
    // such panel.
    if (m_gameControll && m_gameControll->gameControllPanel) m_newParent = m_gameControll->gameControllPanel;
}

Vec2 ItemDrag::DragPoint(const PointerEvent& e) const {
    // Touch builds follow the first finger on the screen; elsewhere the pointer that drags
    // (the mouse, or a finger on a desktop touch screen).
    if (m_gameControll && m_gameControll->m_mobileTouchInput) {
        const auto& touches = GetEngine().Router().Touches();
        const Vec2* first = nullptr;
        int lowest = 0;
        // The lowest id wins, whatever the order of the entries, and -1 is passed over: ids 4, -1
        // and 2 give finger 2. With none left, the event's own position is used.
        for (const auto& [id, position] : touches)
            if (id != -1 && (!first || id < lowest)) {
                first = &position;
                lowest = id;
            }
        if (first) return *first;
    }
    return e.position;
}

void ItemDrag::PlaceAt(Vec2 screenPoint) {
    auto* rect = GetComponent<RectTransform>();
    auto* parentRect = GetObject().Parent() ? GetObject().Parent()->GetComponent<RectTransform>() : nullptr;
    if (!rect || !parentRect) return;
    // Worked for x: a parent 200 wide with pivot 0.5 and an icon anchored at 0 turn a local 30
    // into 30 + 200 * 0.5 = 130.
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(*parentRect, screenPoint, nullptr, local)) return;
    // From the parent's pivot to the icon's anchor point, so the icon's pivot lands on the point.
    rect->anchoredPosition = local + parentRect->Size() * (parentRect->pivot - rect->anchorMin);
}

void ItemDrag::OnDrag(const PointerEvent& e) {
    Object& self = GetObject();
    // Must come before PlaceAt, which measures against the current parent's rectangle.
    if (m_newParent && self.Parent() != m_newParent) self.SetParent(m_newParent, true);
    m_dragged = true;
    PlaceAt(DragPoint(e));
}

void ItemDrag::OnEndDrag(const PointerEvent& e) {
    // The release point follows the same rule as the drag, so the item is used where the icon was
    // shown.
    if (m_interact && m_slot) m_interact->DropItemCheck(m_slot->m_itemID, DragPoint(e));
    ReturnHome();
    m_dragged = false;
}

void ItemDrag::ReturnHome() {
    Object& self = GetObject();
    if (m_homeParent && self.Parent() != m_homeParent) self.SetParent(m_homeParent, false);
    // The index counts among the home parent's children, so it is set only after the icon is back
    // under that parent.
    self.SetSiblingIndex(m_homeIndex);
    self.SetLocalPosition(Vec3(0.f));
    if (auto* rect = GetComponent<RectTransform>()) rect->anchoredPosition = m_homePosition;
}

} // namespace dr

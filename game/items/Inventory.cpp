/*
 * Keeps a row of slot objects in step with the items held. m_slots is the shared state: its order
 * is the order in which kinds were first added, and it fixes where each slot sits. Adding finds
 * the slot by id and makes one from the template only when there is none; removing drops the slot
 * once its count runs out. UpdateSlot then writes what a slot shows, and LayOutRow runs only when
 * slots come or go.
 */
#include "game/items/Inventory.h"

#include "engine/audio/AudioClipField.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Registry.h"
#include "engine/data/FieldCodec.h" // AssetName
#include "engine/data/TemplateField.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/items/ItemsDatabase.h"

namespace dr {

DR_REGISTER(Item, c) {
    c.Field("itemID", &Item::itemID);
    c.Field("itemCount", &Item::itemCount);
    c.Field("itemName", &Item::itemName);
    c.Field("pickupSound", &Item::pickupSound);
}

DR_REGISTER(Slot, c) {
    c.Field("m_icon", &Slot::m_icon);
    c.Field("m_countText", &Slot::m_countText);
    c.Field("m_itemID", &Slot::m_itemID);
    c.Field("m_itemCount", &Slot::m_itemCount);
}

DR_REGISTER(Inventory, c) {
    c.Field("m_slotsContent", &Inventory::m_slotsContent);
    c.Field("m_slotPrefab", &Inventory::m_slotPrefab);
    c.Field("m_emptySprite", &Inventory::m_emptySprite, AssetName{AssetKind::Sprite, true});
    c.Field("m_slotSpacing", &Inventory::m_slotSpacing);
}

void Slot::OnCreate() { m_inventory = GetScene().FindFirst<Inventory>(); }

void Inventory::OnCreate() {
    // Both are looked up on this same object and may stay null, so later uses test them first.
    m_gameControll = GetComponent<GameControll>();
    m_itemsDatabase = GetComponent<ItemsDatabase>();
}

int Inventory::GetSlotWithSameItem(int id) const {
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i]->m_itemID == id) return static_cast<int>(i);
    return -1;
}

void Inventory::AddItem(int id, int count) {
    if (id == 0) {
        // Eye pills count on the controller, one per pick-up whatever the pick-up says.
        if (m_gameControll) m_gameControll->AddEyePills(1);
        return;
    }
    Slot* slot = nullptr;
    int index = GetSlotWithSameItem(id);
    if (index == -1) {
        Object* o = Instantiate(GetScene(), m_slotPrefab, Vec3(0.f), Quat(1.f, 0.f, 0.f, 0.f), m_slotsContent);
        slot = o ? o->GetComponent<Slot>() : nullptr;
        if (!slot) {
            // Without a slot the item would vanish from the row unseen: say why and keep nothing half-made.
            Log::Error("Inventory: the slot template '" + m_slotPrefab.path + "' makes no object with a Slot");
            if (o) GetScene().DestroyNow(o);
            return;
        }
        o->SetAsLastSibling();
        // The id must be set before UpdateSlot below, because a new slot starts at -1 and would be
        // drawn as empty.
        slot->m_itemID = id;
        slot->m_itemCount = count;
        m_slots.push_back(slot);
        LayOutRow();
    } else {
        slot = m_slots[static_cast<size_t>(index)];
        // A kind already held grows in place: 2 held plus 3 added shows 5, and the row does not
        // move.
        slot->m_itemCount += count;
    }
    UpdateSlot(*slot);
}

void Inventory::RemoveItem(int id, int count) {
    int index = GetSlotWithSameItem(id);
    if (index == -1) return;
    Slot* slot = m_slots[static_cast<size_t>(index)];
    slot->m_itemCount -= count;
    // Told before the count is judged, so using up the last unit shows the tip too; an id not held
    // has already returned without one.
    if (m_gameControll) m_gameControll->ShowTip(id, TipKind::UsedItem);
    if (slot->m_itemCount > 0) {
        UpdateSlot(*slot);
        return;
    }
    // Out of m_slots before the object is destroyed, so no later search or layout meets a dying
    // slot. A count that went below zero ends here as well: 1 held, 2 removed gives -1.
    m_slots.erase(m_slots.begin() + index);
    GetScene().Destroy(&slot->GetObject());
    LayOutRow();
}

void Inventory::UpdateSlot(Slot& slot) {
    if (slot.m_itemID == -1) {
        slot.m_itemCount = 0;
        if (slot.m_countText) slot.m_countText->text.clear();
        if (slot.m_icon) slot.m_icon->sprite = m_emptySprite;
        return;
    }
    int position = m_itemsDatabase ? m_itemsDatabase->GetItemInDatabaseByID(slot.m_itemID) : -1;
    // An id the catalogue does not know leaves the icon and the text as they were.
    if (position == -1) return;
    if (slot.m_icon) slot.m_icon->sprite = m_itemsDatabase->Items[static_cast<size_t>(position)].m_itemIcon;
    if (slot.m_countText) slot.m_countText->text = std::to_string(slot.m_itemCount);
}

// The row has no layout of its own: each slot sits m_slotSpacing further along than the one
// before, so the row closes up when a slot in the middle goes.
void Inventory::LayOutRow() {
    // With a spacing of 110 three slots sit at 0, 110 and 220; when the middle one goes, the last
    // moves from 220 to 110. Only x is written.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (auto* rect = m_slots[i]->GetComponent<RectTransform>())
            rect->anchoredPosition.x = static_cast<float>(i) * m_slotSpacing;
}

} // namespace dr

#pragma once
// The inventory: a HUD row of slots, one per item kind held, each with the kind's icon and the
// units held. Eye pills (item id 0) never take a slot; they go to the controller's pill counter.
// Sits on the game controller's object together with the catalogue.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/data/SceneFile.h"

namespace dr {

class GameControll;
class ItemsDatabase;
class Image;
class Text;
class Inventory;

// A pick-up placed in the world; the interaction ray hands its id and count to AddItem.
class Item : public Component {
public:
    int itemID = 0;
    int itemCount = 1;
    std::string itemName; // a designer's label
    AudioClipPtr pickupSound;
};

// One slot of the row, on the root of each slot object made from the slot template.
class Slot : public Component {
public:
    Image* m_icon = nullptr;
    Text* m_countText = nullptr;
    int m_itemID = -1; // -1: empty
    int m_itemCount = 0;
    Inventory* m_inventory = nullptr;

    void OnCreate() override;
};

class Inventory : public Component {
public:
    ItemsDatabase* m_itemsDatabase = nullptr;
    Object* m_slotsContent = nullptr;
    Template m_slotPrefab;
    std::vector<Slot*> m_slots;
    std::string m_emptySprite;
    float m_slotSpacing = 110.f; // pixels from one slot to the next along the row
    GameControll* m_gameControll = nullptr;

    void OnCreate() override;

    // Position of the first slot holding `id`, scanning from the first; -1 when none.
    int GetSlotWithSameItem(int id) const;
    void AddItem(int id, int count);
    void RemoveItem(int id, int count);
    void UpdateSlot(Slot& slot);

private:
    void LayOutRow();
};

} // namespace dr

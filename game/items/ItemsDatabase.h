#pragma once
// The item catalogue: one record per item kind, its display name and inventory icon. A record's
// id equals its position in Items (the HUD tips name an item by position); id 0 is the eye pills.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace dr {

template <class T> class RecordFields;

struct Database {
    std::string name;
    std::string m_description;
    int id = 0;
    std::string m_itemIcon; // sprite name
    static void Fields(RecordFields<Database>& f);
};

class ItemsDatabase : public Component {
public:
    std::vector<Database> Items;

    // Position of the first record whose id is `id`, scanning from the first; -1 when none.
    int GetItemInDatabaseByID(int id) const;
};

} // namespace dr

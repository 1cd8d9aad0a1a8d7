/*
 * Registers the catalogue and its record fields, and turns an item id into a position by a linear
 * scan. Callers must test for -1 before indexing Items with the result.
 */
#include "game/items/ItemsDatabase.h"

#include "engine/core/Registry.h"

namespace dr {

void Database::Fields(RecordFields<Database>& f) {
    f.Add("name", &Database::name);
    f.Add("m_description", &Database::m_description);
    f.Add("id", &Database::id);
    f.Add("m_itemIcon", &Database::m_itemIcon);
}

DR_REGISTER(ItemsDatabase, c) { c.Field("Items", &ItemsDatabase::Items); }

int ItemsDatabase::GetItemInDatabaseByID(int id) const {
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i].id == id) return static_cast<int>(i);
    return -1;
}

} // namespace dr

// The item catalogue, the inventory row and the item spawner on real scene objects: a controller
// object with the catalogue, inventory and spawner, a HUD row, and slot, picture and pill
// templates written to a folder of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/items/Inventory.h"
#include "game/items/ItemsDatabase.h"
#include "game/items/ItemsSpawner.h"
#include "game/items/PicturePaper.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {

// On every spawned item: notes the order in which items come into being.
class SpawnProbe : public Component {
public:
    // Static, so the probes of all engines in the process write to one list, and it keeps growing
    // until it is cleared. ItemsTest::SetUp empties it before each test; a test that reads it must
    // run a single level, or the names of several runs follow each other.
    static inline std::vector<std::string> created;
    void OnCreate() override { created.push_back(GetObject().Name()); }
};

} // namespace dr::test

namespace dr {
using test::SpawnProbe;
// Makes the class name usable in the template files. The probe has no fields to read from them, so
// the parameter is only marked as used.
DR_REGISTER(SpawnProbe, c) { (void)c; }
} // namespace dr

namespace dr::test {
namespace {

// Upper limit for LevelJson's pictureTemplates: a larger number would name template files that
// were not written.
constexpr int kPictureTemplates = 5;

// Has to run before a LevelRun is built, because the levels refer to these files by path. The slot
// template's count text starts as "?", which is how a test can tell a slot whose look was left
// alone.
void WriteTemplates(const TempAssets& assets) {
    assets.CopyShipped("text/tips.json"); // a level's controller reads its tip sentences
    assets.Write("templates/Slot.json", R"({"object": {"name": "Slot", "components": [
        {"class": "RectTransform", "fields": {"sizeDelta": [100, 100]}},
        {"class": "Slot", "fields": {"m_icon": "Icon", "m_countText": "Count"}} ],
      "children": [
        {"name": "Icon", "components": [ {"class": "RectTransform"}, {"class": "Image"} ]},
        {"name": "Count", "components": [ {"class": "RectTransform"}, {"class": "Text", "fields": {"text": "?"}} ]} ]}})");
    // Each object is named after its file, Picture0 to Picture4. Counting by the prefix "Picture"
    // and telling the pictures apart in a layout both depend on these names.
    for (int i = 0; i < kPictureTemplates; ++i)
        assets.Write("templates/Picture" + std::to_string(i) + ".json",
                     R"({"object": {"name": "Picture)" + std::to_string(i) + R"(", "components": [ {"class": "SpawnProbe"} ]}})");
    // The item id 0 is the one the level's catalogue lists as "Eye pills". The name must not begin
    // with "Picture", or the pills would be counted as pictures.
    assets.Write("templates/Pills.json", R"({"object": {"name": "Pills", "components": [
        {"class": "Item", "fields": {"itemID": 0, "itemCount": 1}}, {"class": "SpawnProbe"} ]}})");
}

// Both flags may be set at once; such a place is expected to take pictures and no pills.
struct PlaceSpec {
    bool paper = false;
    bool pills = false;
};

// A level: the controller object, a HUD row and tip, and one spawn place per entry (Place0 at
// x 0, Place1 at x 10, ...).
std::string LevelJson(const std::vector<PlaceSpec>& places, int pictures, int pictureTemplates, int maxPills) {
    // A comma goes before each entry but the first. Two templates give "templates/Picture0.json",
    // "templates/Picture1.json"; none leaves the list as [], the exact text RefusedEffects
    // searches for.
    std::string templates;
    for (int i = 0; i < pictureTemplates; ++i)
        templates += (i ? ", " : "") + std::string("\"templates/Picture") + std::to_string(i) + ".json\"";
    // The objects array is left open here so that places can be appended. Id 2 is listed twice in
    // the catalogue on purpose, at index 2 and at index 5, for the look-up test.
    std::string json = R"({"objects": [
      {"name": "Game", "components": [
        {"class": "GameControll", "fields": {"m_needPicturesCount": )" + std::to_string(pictures) + R"(,
          "m_TipText": "Canvas/Tip", "m_TipShowTime": 3}},
        {"class": "ItemsDatabase", "fields": {"Items": [
          {"name": "Eye pills", "id": 0, "m_itemIcon": "pills"},
          {"name": "Fuse", "id": 1, "m_itemIcon": "fuse"},
          {"name": "Key", "id": 2, "m_itemIcon": "key"},
          {"name": "Card", "id": 3, "m_itemIcon": "card"},
          {"name": "Crowbar", "id": 4, "m_itemIcon": "crowbar"},
          {"name": "Spare key", "id": 2, "m_itemIcon": "spare"} ]}},
        {"class": "Inventory", "fields": {"m_slotsContent": "Canvas/Row", "m_slotPrefab": "templates/Slot.json",
          "m_slotSpacing": 110}},
        {"class": "ItemsSpawner", "fields": {"m_maxPillsCount": )" + std::to_string(maxPills) + R"(,
          "m_picturesPrefabs": [)" + templates + R"(], "m_eyePillsPrefab": "templates/Pills.json"}} ]},
      {"name": "Canvas", "components": [ {"class": "RectTransform"} ], "children": [
        {"name": "Row", "components": [ {"class": "RectTransform"} ]},
        {"name": "Tip", "components": [ {"class": "RectTransform"}, {"class": "Text"} ]} ]})";
    // Two objects already stand in the array, so each place can begin with a comma. Place2, for
    // example, lies at x 20 with a y rotation of 60, so that no two places share a position.
    for (size_t i = 0; i < places.size(); ++i)
        json += R"(, {"name": "Place)" + std::to_string(i) + R"(", "position": [)" + std::to_string(10 * i) +
                R"(, 1, 0], "rotation": [0, )" + std::to_string(30 * i) + R"(, 0], "components": [
                  {"class": "ItemSpawnPlace", "fields": {"m_paperSpawnPoint": )" + (places[i].paper ? "true" : "false") +
                R"(, "m_eyePillsSpawnPoint": )" + (places[i].pills ? "true" : "false") + "}} ]}";
    // RefusedEffects strips exactly these two closing characters to add its own places, so the
    // text must end with them and nothing after.
    return json + "]}";
}

// One run of a level with its own engine (and so its own seed).
class LevelRun {
public:
    // The builder captures its own copy of the json, so it does not depend on the caller's string
    // staying alive. The order matters: the scene can be opened only once its builder is
    // registered, and one frame must pass before items can be looked for.
    LevelRun(const std::string& json, uint64_t seed) {
        EngineConfig config;
        config.prefsPath = "";
        config.seed = seed;
        m_engine = std::make_unique<Engine>(config);
        m_engine->Scenes().RegisterBuilder("Level", [json](Scene& s, std::string& error) {
            return LoadSceneText(s, json, "Level.json", error);
        });
        // A fatal ASSERT cannot be used in a constructor, so a failed load is recorded together
        // with the log and construction goes on.
        EXPECT_TRUE(m_engine->Scenes().OpenNow("Level")) << testing::PrintToString(Log::History());
        m_engine->Frame(1.f / 60.f); // starts: the controller has the spawner place the items
    }
    Scene& scene() { return *m_engine->ActiveScene(); }
    // dt is the length of each single frame in seconds, not of the whole stretch: Frames(4, 1.f)
    // moves the level on by four seconds.
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) m_engine->Frame(dt);
    }
    // Needs a "Game" object that carries the controller. The levels from PaperJson have none, so
    // neither this nor inventory() may be called on them.
    GameControll& game() { return *scene().FindPath("Game")->GetComponent<GameControll>(); }
    Inventory& inventory() { return *scene().FindPath("Game")->GetComponent<Inventory>(); }
    // What each place holds: place name -> names of its spawned children.
    std::map<std::string, std::vector<std::string>> Layout() {
        // An entry comes into being only when a child is found, so empty places are missing from
        // the map. Its size is therefore the number of occupied places, and each list in it has at
        // least one name.
        std::map<std::string, std::vector<std::string>> out;
        for (ItemSpawnPlace* p : scene().FindAll<ItemSpawnPlace>())
            for (auto& child : p->GetObject().Children()) out[p->GetObject().Name()].push_back(child->Name());
        return out;
    }

private:
    std::unique_ptr<Engine> m_engine;
};

// Gives each test its own asset folder and clears the state that outlives an engine, the probe's
// list and the log history. Without that, a warning or a spawn from an earlier test could satisfy
// or break a later one.
class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTemplates(m_assets);
        SpawnProbe::created.clear();
        Log::ClearHistory();
    }
    TempAssets m_assets{"darkroom-items"};
};

// --- the catalogue and the inventory ---

TEST_F(ItemsTest, CatalogueLookUpTakesTheFirstRecordWithTheId) {
    // No places, pictures or pills are asked for, which leaves just the catalogue, the inventory
    // and the controller at work.
    LevelRun run(LevelJson({}, 0, 0, 0), 1);
    ItemsDatabase& db = *run.scene().FindPath("Game")->GetComponent<ItemsDatabase>();
    // The results are positions in the list, not ids. The two agree for ids 0 to 4 here, and only
    // the repeated id 2 shows which record a search stops at.
    EXPECT_EQ(db.GetItemInDatabaseByID(0), 0);
    EXPECT_EQ(db.GetItemInDatabaseByID(2), 2); // not the "Spare key" that repeats id 2 at 5
    EXPECT_EQ(db.GetItemInDatabaseByID(4), 4);
    EXPECT_EQ(db.GetItemInDatabaseByID(7), -1);
    EXPECT_EQ(db.GetItemInDatabaseByID(-1), -1);
    Inventory& inv = run.inventory();
    // The level's json sets none of these three links. The components have found each other by the
    // end of the run's first frame.
    EXPECT_EQ(inv.m_itemsDatabase, &db);
    EXPECT_EQ(inv.m_gameControll, &run.game());
    EXPECT_EQ(run.game().inventory, &inv);
    // With an empty row there is no slot to find, and the answer is -1, as for an unknown id in
    // the catalogue.
    EXPECT_EQ(inv.GetSlotWithSameItem(2), -1);
}

// One step of a table row: add picks AddItem or RemoveItem, both called with the same id and
// count.
struct Op {
    bool add;
    int id;
    int count;
};
// What a slot holds next to what it displays. Keeping the count and its text apart lets a row
// state that they differ, as for an unknown id.
struct ShownSlot {
    int id;
    int count;
    std::string countText;
    std::string icon;
    // Compares all four fields; EXPECT_EQ on the two vectors needs it.
    bool operator==(const ShownSlot&) const = default;
};
// GoogleTest finds this by its name and argument type, and prints a readable slot instead of raw
// bytes when a comparison fails.
void PrintTo(const ShownSlot& s, std::ostream* os) {
    *os << "{id " << s.id << ", " << s.count << ", '" << s.countText << "', '" << s.icon << "'}";
}

// Expectations hold for the end of the whole list of operations, not after each one. The tip is
// thus the one left by the last use that took something.
struct InventoryRow {
    const char* name;
    std::vector<Op> ops;
    std::vector<ShownSlot> slots; // the row, left to right
    int eyePills;
    std::string tip;
};
void PrintTo(const InventoryRow& r, std::ostream* os) { *os << r.name; }

// Two rows traced: adding 5 and then 1 of id 0 gives 2 pills, since each call counts once whatever
// its count says. Adding 2 and then 1 of the unknown id 9 gives a held count of 3, while the text
// stays at the template's "?" and no icon is set.
const InventoryRow kInventoryRows[] = {
    {"same kind stacks in one slot", {{true, 4, 1}, {true, 4, 2}}, {{4, 3, "3", "crowbar"}}, 0, ""},
    {"one slot per kind in pick-up order", {{true, 3, 1}, {true, 1, 2}, {true, 3, 1}},
     {{3, 2, "2", "card"}, {1, 2, "2", "fuse"}}, 0, ""},
    {"eye pills add exactly one pill and no slot", {{true, 0, 5}, {true, 0, 1}}, {}, 2, ""},
    {"count 0 makes a slot showing 0", {{true, 2, 0}}, {{2, 0, "0", "key"}}, 0, ""},
    {"unknown id gets a slot that keeps the template's look", {{true, 9, 2}, {true, 9, 1}}, {{9, 3, "?", ""}}, 0, ""},
    {"using one of several keeps the slot", {{true, 4, 3}, {false, 4, 1}}, {{4, 2, "2", "crowbar"}}, 0, "Used a Crowbar"},
    {"using the last unit closes the row up", {{true, 1, 1}, {true, 2, 1}, {true, 3, 1}, {false, 2, 1}},
     {{1, 1, "1", "fuse"}, {3, 1, "1", "card"}}, 0, "Used a Key"},
    {"using more than held removes the slot", {{true, 1, 1}, {false, 1, 3}}, {}, 0, "Used a Fuse"},
    {"using what is not held does nothing", {{true, 1, 1}, {false, 3, 1}}, {{1, 1, "1", "fuse"}}, 0, ""},
    {"taking a used-up item again puts it at the end", {{true, 1, 1}, {true, 2, 1}, {false, 1, 1}, {true, 1, 4}},
     {{2, 1, "1", "key"}, {1, 4, "4", "fuse"}}, 0, "Used a Fuse"},
};

// Inherits the set-up of ItemsTest, so each table row starts with fresh templates and a cleared
// log.
class InventoryTable : public ItemsTest, public ::testing::WithParamInterface<InventoryRow> {};

TEST_P(InventoryTable, RowShowsTheHeldItems) {
    const InventoryRow& row = GetParam();
    LevelRun run(LevelJson({}, 0, 0, 0), 1);
    Inventory& inv = run.inventory();
    // Operations run one frame apart. In the row that takes a used-up item again, the emptied fuse
    // slot is gone before the next four fuses arrive, so they open a new slot behind the key.
    for (const Op& op : row.ops) {
        if (op.add) inv.AddItem(op.id, op.count);
        else inv.RemoveItem(op.id, op.count);
        run.Frames(1); // emptied slots go at the end of the frame
    }
    std::vector<ShownSlot> shown;
    // Reads the text and sprite from the slot's own components, so the comparison covers what is
    // displayed as well as the stored numbers.
    for (Slot* s : inv.m_slots) shown.push_back({s->m_itemID, s->m_itemCount, s->m_countText->text, s->m_icon->sprite});
    EXPECT_EQ(shown, row.slots);

    // The row's objects are exactly the slots, in order, each one spacing further along.
    Object* content = run.scene().FindPath("Canvas/Row");
    // Fatal, because the loop below asks for a child by each slot's index and must not run past
    // the children.
    ASSERT_EQ(content->ChildCount(), row.slots.size());
    for (size_t i = 0; i < inv.m_slots.size(); ++i) {
        EXPECT_EQ(content->Child(i), &inv.m_slots[i]->GetObject()) << "slot " << i;
        // 110 is the m_slotSpacing written by LevelJson. After fuse, key and card lose the key,
        // the card must have moved from x 220 to x 110.
        EXPECT_FLOAT_EQ(content->Child(i)->GetComponent<RectTransform>()->anchoredPosition.x, 110.f * static_cast<float>(i))
            << "slot " << i;
        // A kind has one slot at most, so searching for a slot's id must lead back to that slot's
        // own index.
        EXPECT_EQ(inv.GetSlotWithSameItem(inv.m_slots[i]->m_itemID), static_cast<int>(i));
    }
    EXPECT_EQ(run.game().m_eyesCount, row.eyePills);
    // Checked in rows without a successful use too, where the tip must have stayed empty: trying
    // to use an item that is not held says nothing.
    EXPECT_EQ(run.scene().FindPath("Canvas/Tip")->GetComponent<Text>()->text, row.tip);
}

INSTANTIATE_TEST_SUITE_P(Table, InventoryTable, ::testing::ValuesIn(kInventoryRows), RowName());

// Runs the tip through its whole life: shown by the use, still there a frame later, then switched
// off with its text emptied.
TEST_F(ItemsTest, UsedTipVanishesAfterItsShowTime) {
    LevelRun run(LevelJson({}, 0, 0, 0), 1);
    run.inventory().AddItem(2, 1);
    run.inventory().RemoveItem(2, 1);
    Object* tip = run.scene().FindPath("Canvas/Tip");
    run.Frames(1);
    EXPECT_TRUE(tip->ActiveSelf());
    EXPECT_EQ(tip->GetComponent<Text>()->text, "Used a Key");
    // Four frames of one second are more than the 3 set as m_TipShowTime, so the end of the show
    // time lies inside the stretch and not on its edge.
    run.Frames(4, 1.f); // 3 seconds of show time
    EXPECT_FALSE(tip->ActiveSelf());
    EXPECT_EQ(tip->GetComponent<Text>()->text, "");
}

// --- the spawner ---

std::vector<PlaceSpec> Places(int papers, int pills, int both = 0) {
    // The order fixes the place names: Places(0, 1, 2) makes Place0 for pills only, and Place1 and
    // Place2 for both kinds.
    std::vector<PlaceSpec> out;
    for (int i = 0; i < papers; ++i) out.push_back({true, false});
    for (int i = 0; i < pills; ++i) out.push_back({false, true});
    for (int i = 0; i < both; ++i) out.push_back({true, true});
    return out;
}

// Counts items whose name starts with the prefix and, if asked, the places holding at least one of
// them. Two items in one place give 2 and 1, so comparing both numbers shows a doubled place.
int CountNamed(const std::map<std::string, std::vector<std::string>>& layout, const std::string& prefix, int* places = nullptr) {
    int n = 0, p = 0;
    for (auto& [place, items] : layout) {
        bool any = false;
        for (auto& item : items)
            if (item.rfind(prefix, 0) == 0) ++n, any = true;
        p += any;
    }
    if (places) *places = p;
    return n;
}

TEST_F(ItemsTest, EveryPlaceHoldsOnePictureAndEveryPictureIsPlacedOnce) {
    // Five places, five templates and five pictures asked for: everything must be used up, so one
    // repeated picture or one empty place shows at once.
    LevelRun run(LevelJson(Places(5, 0), 5, 5, 0), 7);
    auto layout = run.Layout();
    ASSERT_EQ(layout.size(), 5u);
    std::map<std::string, int> pictures;
    for (auto& [place, items] : layout) {
        ASSERT_EQ(items.size(), 1u) << place;
        // The key is the picture's name. Five items under five different keys means none was
        // placed twice.
        ++pictures[items[0]];
    }
    EXPECT_EQ(pictures.size(), 5u); // five different pictures
    // A template leaves the spawner's list when it is placed, which is what keeps a picture from
    // being drawn again.
    EXPECT_TRUE(run.scene().FindPath("Game")->GetComponent<ItemsSpawner>()->m_picturesPrefabs.empty());
}

// The level's numbers on one side and the expected result on the other; the seed is fixed by the
// test.
struct SpawnRow {
    const char* name;
    std::vector<PlaceSpec> places;
    int pictures;
    int templates;
    // A ceiling and not a promise: fewer pills are placed when fewer pill places exist.
    int maxPills;
    int expectPictures;
    int expectPills;
    bool warned; // too many pictures asked for
};
void PrintTo(const SpawnRow& r, std::ostream* os) { *os << r.name; }

// In the first row 4 pills meet 2 places, so 2 are placed and no warning is expected. In the
// second the two shared places refuse pills, so just 1 of 3 fits. With 2 templates for 4 pictures,
// 2 are placed and the shortfall is logged; only missing pictures cause that warning.
const SpawnRow kSpawnRows[] = {
    {"more pill passes than pill places", Places(2, 2), 2, 5, 4, 2, 2, false},
    {"a place for both kinds only takes pictures", Places(0, 1, 2), 2, 5, 3, 2, 1, false},
    {"no pills asked", Places(2, 3), 1, 5, 0, 1, 0, false},
    {"fewer picture places than pictures", Places(2, 1), 4, 5, 1, 2, 1, true},
    {"fewer picture templates than pictures", Places(4, 0), 4, 2, 0, 2, 0, true},
    {"no places at all", {}, 3, 5, 2, 0, 0, true},
};

class SpawnTable : public ItemsTest, public ::testing::WithParamInterface<SpawnRow> {};

TEST_P(SpawnTable, PlacesWhatThePlacesAllow) {
    const SpawnRow& row = GetParam();
    LevelRun run(LevelJson(row.places, row.pictures, row.templates, row.maxPills), 3);
    auto layout = run.Layout();
    int picturePlaces = 0, pillPlaces = 0;
    EXPECT_EQ(CountNamed(layout, "Picture", &picturePlaces), row.expectPictures);
    EXPECT_EQ(CountNamed(layout, "Pills", &pillPlaces), row.expectPills);
    // As many places with a picture as there are pictures. The same comparison follows for pills.
    EXPECT_EQ(picturePlaces, row.expectPictures); // no place holds two
    EXPECT_EQ(pillPlaces, row.expectPills);
    for (auto& [place, items] : layout) {
        EXPECT_EQ(items.size(), 1u) << place;
        // "Place" has five letters, so the rest of the name is the index into row.places: "Place3"
        // gives 3.
        const PlaceSpec& spec = row.places[static_cast<size_t>(std::stoi(place.substr(5)))];
        // A picture needs a paper place. Anything else here is a pill, which needs a place that
        // takes pills and is not also a paper place.
        for (auto& item : items)
            EXPECT_TRUE(item.rfind("Picture", 0) == 0 ? spec.paper : spec.pills && !spec.paper) << place << " " << item;
    }
    bool warned = false;
    // The history was cleared in SetUp, so a matching line comes from this run.
    for (auto& line : Log::History()) warned |= line.find("pictures not placed") != std::string::npos;
    EXPECT_EQ(warned, row.warned);
}

INSTANTIATE_TEST_SUITE_P(Table, SpawnTable, ::testing::ValuesIn(kSpawnRows), RowName());

TEST_F(ItemsTest, PicturesArePlacedBeforePills) {
    // Three places of each kind with three pictures and three pills fill every place, giving the
    // six creations checked next.
    LevelRun run(LevelJson(Places(3, 3), 3, 5, 3), 5);
    ASSERT_EQ(SpawnProbe::created.size(), 6u);
    // The first three creations must be pictures and the last three pills. The layout alone could
    // not show this, since it does not record when an item was made.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(SpawnProbe::created[i].rfind(i < 3 ? "Picture" : "Pills", 0), 0u) << i << " " << SpawnProbe::created[i];
}

TEST_F(ItemsTest, TheSeedDecidesTheLayout) {
    const std::string level = LevelJson(Places(6, 4), 3, 5, 2);
    // The layout is a map of copied names, so it stays usable after the temporary run and its
    // engine are gone at the end of the statement.
    auto first = LevelRun(level, 11).Layout();
    EXPECT_EQ(LevelRun(level, 11).Layout(), first);
    int differing = 0;
    for (uint64_t seed : {12u, 13u, 14u}) differing += LevelRun(level, seed).Layout() != first;
    EXPECT_GE(differing, 2); // with 5 * 4 * 3 placements of 6 * 5 * 4 * ... layouts, seeds rarely agree
}

// A place may refuse picture effects: the picture that carries one goes to a place that takes
// it, drawn from those, and every place still holds at most one; where none takes it, it stays.
struct RefusalRow {
    const char* name;
    std::vector<const char*> refusing; // the places that refuse effect 2 ("always sees")
    // Places are numbered from 0, so 4 means Place0 to Place3; the names in refusing must lie in
    // that range.
    int places;
    bool allowedAnywhere; // some place takes the dark picture
};
void PrintTo(const RefusalRow& r, std::ostream* os) { *os << r.name; }

class RefusedEffects : public ItemsTest, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(RefusedEffects, APictureNeverLiesWhereItsEffectIsRefused) {
    const RefusalRow& row = GetParam();
    // Effect 2 is in the refused list written below and effect 3 is not, so Dark is bound to the
    // willing places while Calm may lie anywhere.
    m_assets.Write("templates/Dark.json", R"({"object": {"name": "Dark", "components": [
        {"class": "PicturePaper", "fields": {"m_pictureEffectType": 2}}, {"class": "SpawnProbe"} ]}})");
    m_assets.Write("templates/Calm.json", R"({"object": {"name": "Calm", "components": [
        {"class": "PicturePaper", "fields": {"m_pictureEffectType": 3}}, {"class": "SpawnProbe"} ]}})");
    // Two pictures but no templates, which leaves an empty list to be swapped for Dark and Calm.
    // The searched text must match LevelJson's output to the letter; if it is not found, replace
    // throws.
    std::string json = LevelJson({}, 2, 0, 0);
    json.replace(json.find(R"("m_picturesPrefabs": [])"), std::string(R"("m_picturesPrefabs": [])").size(),
                 R"("m_picturesPrefabs": ["templates/Dark.json", "templates/Calm.json"])");
    json.pop_back();
    json.pop_back(); // "]}"
    for (int i = 0; i < row.places; ++i) {
        const std::string name = "Place" + std::to_string(i);
        bool refuses = false;
        for (const char* r : row.refusing) refuses |= name == r;
        // These places are written here because PlaceSpec has no way to name refused effects.
        json += R"(, {"name": ")" + name + R"(", "position": [)" + std::to_string(10 * i) + R"(, 1, 0], "components": [
            {"class": "ItemSpawnPlace", "fields": {"m_paperSpawnPoint": true)" +
                (refuses ? std::string(R"(, "m_refusedPictureEffects": [2, 5, 6])") : "") + "}} ]}";
    }
    json += "]}";
    bool stayedSomewhereRefused = false;
    // One seed could miss a refusing place by luck. If refusals were ignored, Dark would avoid the
    // single refusing place of three in all 24 runs with a chance of about (2/3)^24, or 0.00006.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Clearing for each seed means that the warning looked for after the loop has to come from
        // the last run.
        Log::ClearHistory();
        LevelRun run(json, seed);
        int pictures = 0;
        for (auto& [place, items] : run.Layout()) {
            // Stops the test at a doubled place, because the check on items[0] below looks at one
            // item only.
            ASSERT_LE(items.size(), 1u) << place << " holds two";
            pictures += static_cast<int>(items.size());
            Object* at = run.scene().FindPath(place);
            // Being the place's child is not enough: a picture must also lie at that place's
            // position in the world.
            for (auto& child : at->Children())
                EXPECT_NEAR(glm::distance(child->Position(), at->Position()), 0.f, 1e-5f) << child->Name() << " sits at " << place;
            const bool refuses = std::find_if(row.refusing.begin(), row.refusing.end(),
                                              [&](const char* r) { return place == r; }) != row.refusing.end();
            if (refuses && items[0] == "Dark") {
                // A failure only when some place would have taken the picture. With every place
                // refusing, lying at one of them is the expected outcome.
                if (row.allowedAnywhere) ADD_FAILURE() << "the dark picture lies at " << place;
                stayedSomewhereRefused = true;
            }
        }
        // A refused picture must not be dropped, so both are counted for each seed, even where no
        // place takes Dark.
        EXPECT_EQ(pictures, 2) << "nothing is lost";
    }
    if (!row.allowedAnywhere) {
        EXPECT_TRUE(stayedSomewhereRefused);
        bool warned = false;
        for (auto& line : Log::History()) warned |= line.find("no picture place left takes") != std::string::npos;
        EXPECT_TRUE(warned);
    }
}

// In the first row Dark can only end up at Place2 or Place3, in the second at Place0 or Place2.
// The last row leaves it nowhere to go and so tests the fallback and its warning.
INSTANTIATE_TEST_SUITE_P(Table, RefusedEffects,
                         ::testing::Values(RefusalRow{"TwoOfFourRefuse", {"Place0", "Place1"}, 4, true},
                                           RefusalRow{"OneOfThreeRefuses", {"Place1"}, 3, true},
                                           RefusalRow{"EveryPlaceRefuses", {"Place0", "Place1"}, 2, false}),
                         RowName());

TEST_F(ItemsTest, SpawnedItemSitsAtItsPlaceAndMovesWithIt) {
    LevelRun run(LevelJson(Places(1, 0), 1, 1, 0), 1);
    Object* place = run.scene().FindPath("Place0");
    ASSERT_EQ(place->ChildCount(), 1u);
    Object* picture = place->Child(0);
    EXPECT_NEAR(glm::distance(picture->Position(), place->Position()), 0.f, 1e-5f);
    // A quaternion and its negative describe the same turn, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(std::abs(glm::dot(picture->Rotation(), place->Rotation())), 1.f, 1e-5f);
    // Only the place is moved. The picture has to follow as its child, with no frame run in
    // between.
    place->SetPosition(Vec3(3.f, 2.f, 1.f));
    EXPECT_NEAR(glm::distance(picture->Position(), Vec3(3.f, 2.f, 1.f)), 0.f, 1e-5f);
}

TEST_F(ItemsTest, ControllerFindsTheSpawnerOnItsObject) {
    LevelRun run(LevelJson(Places(4, 0), 2, 5, 0), 1);
    // The json does not link the two; the controller finds the spawner by itself during the first
    // frame.
    EXPECT_EQ(run.game().m_spawner, run.scene().FindPath("Game")->GetComponent<ItemsSpawner>());
    EXPECT_EQ(CountNamed(run.Layout(), "Picture"), 2); // m_needPicturesCount
}

// --- picture papers ---

class PaperTest : public ItemsTest {
protected:
    // Runs the base set-up first, then adds the clips and sounds that PaperJson names. The silent
    // device is put in place before a test builds its engine, and its records are what the sound
    // tests read.
    void SetUp() override {
        ItemsTest::SetUp();
        for (const char* n : {"Idle", "Show", "Read"})
            m_assets.Write(std::string("clips/") + n + ".json", std::string(R"({"name": ")") + n + R"(", "length": 1})");
        for (const char* n : {"sounds/key1.wav", "sounds/key2.wav", "sounds/key3.wav", "sounds/step1.wav"})
            m_assets.CopyShipped(n);
        Audio::UseDevice(std::make_unique<SilentAudioDevice>());
    }
    // A paper at (2, 1, 3): root -> Paper -> {Front -> Ink, Back}.
    std::string PaperJson(const std::string& sounds) {
        // Each object has a layer of its own, Paper 3, Holder 4, Front 5, Ink 6 and Back 7, so a
        // test can tell exactly which ones were moved. With playAutomatically off, a playing clip
        // must have been started by the paper. The sounds argument is pasted into a json array and
        // needs its own quotes.
        return R"({"objects": [ {"name": "Paper", "position": [2, 1, 3], "layer": 3, "components": [
            {"class": "ClipPlayer", "fields": {"clips": ["clips/Idle.json", "clips/Show.json", "clips/Read.json"],
              "playAutomatically": false}},
            {"class": "PicturePaper", "fields": {"m_showAnimationName": "Show", "m_readAnimationName": "Read",
              "m_idleAnimationName": "Idle", "m_pickupSound": "sounds/step1.wav", "m_readSound": [)" + sounds + R"(]}} ],
          "children": [ {"name": "Holder", "layer": 4, "children": [
            {"name": "Front", "layer": 5, "children": [ {"name": "Ink", "layer": 6} ]},
            {"name": "Back", "layer": 7} ]} ]} ]})";
    }
    // Keeps only clips starting with "sounds/key", in the order recorded. The pick-up sound,
    // step1, is therefore never taken for a read sound.
    std::vector<std::string> ReadSounds() {
        std::vector<std::string> out;
        for (auto& r : Audio::Silent()->Records())
            if (r.clip.rfind("sounds/key", 0) == 0) out.push_back(r.clip);
        return out;
    }
};

TEST_F(PaperTest, ShowingMovesOnlyThePictureOwnPartsToThePictureLayer) {
    LevelRun run(PaperJson(R"("sounds/key1.wav")"), 1);
    Object* paper = run.scene().FindPath("Paper");
    PicturePaper& pp = *paper->GetComponent<PicturePaper>();
    EXPECT_EQ(pp.m_pictureEffectType, PictureEffectType::Null);
    // The field is not set in the json; the paper picks up the clip player on its own object.
    EXPECT_EQ(pp.m_animation, paper->GetComponent<ClipPlayer>());
    pp.ShowPaper();
    // Front and Back, two levels below the paper, go to layer 12. The paper and Holder above them
    // and Ink below them keep theirs, so the change neither starts higher up nor passes on to
    // children.
    EXPECT_EQ(paper->Layer(), 3);
    EXPECT_EQ(run.scene().FindPath("Paper/Holder")->Layer(), 4);
    EXPECT_EQ(run.scene().FindPath("Paper/Holder/Front")->Layer(), 12);
    EXPECT_EQ(run.scene().FindPath("Paper/Holder/Back")->Layer(), 12);
    EXPECT_EQ(run.scene().FindPath("Paper/Holder/Front/Ink")->Layer(), 6);
    EXPECT_TRUE(pp.m_animation->IsPlaying("Show"));
}

TEST_F(PaperTest, ReadingPlaysTheReadClipAndOneReadSoundWhereThePaperIs) {
    LevelRun run(PaperJson(R"("sounds/key1.wav")"), 1);
    PicturePaper& pp = *run.scene().FindPath("Paper")->GetComponent<PicturePaper>();
    // Drops whatever was recorded while the level started, so that the counts below cover the
    // reads alone.
    Audio::Silent()->ClearRecords();
    // Each call plays a sound of its own, even with no frame in between, so three reads leave
    // three records.
    for (int i = 0; i < 3; ++i) pp.ReadPaper();
    run.Frames(1);
    EXPECT_TRUE(pp.m_animation->IsPlaying("Read"));
    EXPECT_EQ(ReadSounds(), std::vector<std::string>(3, "sounds/key1.wav")); // a single sound is always the one
    for (auto& r : Audio::Silent()->Records())
        if (r.clip == "sounds/key1.wav") {
            EXPECT_NEAR(glm::distance(r.position, Vec3(2.f, 1.f, 3.f)), 0.f, 1e-4f);
            EXPECT_EQ(r.source, ""); // a free-standing sound, not the paper's own
        }
}

TEST_F(PaperTest, ReadSoundsAreDrawnFromTheWholeList) {
    LevelRun run(PaperJson(R"("sounds/key1.wav", "sounds/key2.wav", "sounds/key3.wav")"), 4);
    PicturePaper& pp = *run.scene().FindPath("Paper")->GetComponent<PicturePaper>();
    Audio::Silent()->ClearRecords();
    // Each of the three sounds would be missed by 24 even draws with a chance of about (2/3)^24,
    // or 0.00006. The seed is fixed, so the outcome is the same on each run.
    for (int i = 0; i < 24; ++i) pp.ReadPaper();
    run.Frames(1);
    auto sounds = ReadSounds();
    EXPECT_EQ(sounds.size(), 24u);
    for (const char* s : {"sounds/key1.wav", "sounds/key2.wav", "sounds/key3.wav"})
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), s), sounds.end()) << s;
}

TEST_F(PaperTest, PaperWithoutReadSoundsIsReadInSilence) {
    // The empty argument makes m_readSound an empty list. There is nothing to draw from, yet the
    // read clip must still play.
    LevelRun run(PaperJson(""), 1);
    PicturePaper& pp = *run.scene().FindPath("Paper")->GetComponent<PicturePaper>();
    pp.ReadPaper();
    run.Frames(1);
    EXPECT_TRUE(pp.m_animation->IsPlaying("Read"));
    EXPECT_TRUE(ReadSounds().empty());
}

// The shipped level: its pictures and pills land on its spawn places, and the seed picks which.
std::map<std::string, std::vector<std::string>> ShippedLayout(uint64_t seed) {
    EngineConfig config;
    config.prefsPath = "";
    config.seed = seed;
    Engine engine(config);
    EXPECT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    engine.Frame(1.f / 60.f);
    std::map<std::string, std::vector<std::string>> out;
    for (ItemSpawnPlace* p : engine.ActiveScene()->FindAll<ItemSpawnPlace>())
        for (auto& child : p->GetObject().Children()) out[p->GetObject().Name()].push_back(child->Name());
    return out;
}

// Uses no fixture, and so no temporary folder: the level and its templates are the shipped ones.
// The counts 6 and 3 belong to that level's data and have to change along with it.
TEST(ShippedLevelItems, SeedPlacesTheNeededPicturesAndThePills) {
    auto first = ShippedLayout(1);
    EXPECT_EQ(CountNamed(first, "Picture"), 6);
    EXPECT_EQ(CountNamed(first, "EyePills"), 3);
    EXPECT_EQ(ShippedLayout(1), first);
    // Compares a single pair of seeds, so it relies on 1 and 2 drawing different layouts. A change
    // in how the spawner draws could make them agree by chance.
    EXPECT_NE(ShippedLayout(2), first);
}

} // namespace
} // namespace dr::test

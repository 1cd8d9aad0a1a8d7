// The Ward, the second building: its scene loads with nothing missing, its navigation mesh joins
// its two floors over both staircases, its three locks each have the item that opens them, and
// the menu sells it with mode records the level knows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <map>
#include <set>

#include "engine/core/Object.h"
#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

nlohmann::json Asset(const std::string& path) {
    std::string text, error;
    EXPECT_TRUE(Assets::ReadText(path, text, error)) << error;
    return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
}

const nlohmann::json* Fields(const nlohmann::json& objects, const std::string& object, const std::string& cls) {
    for (const auto& o : objects)
        if (o["name"] == object)
            for (const auto& c : o["components"])
                if (c["class"] == cls) return &c["fields"];
    return nullptr;
}

class WardScene : public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().OpenNow("Ward")) << testing::PrintToString(Log::History());
        level = scene().FindFirst<LevelGeometry>();
        ASSERT_NE(level, nullptr);
        ASSERT_TRUE(level->IsLoaded());
    }
    Vec3 Cell(int floor, int column, int row) const { return level->Plan().CellCentre(column, row) + Vec3(0.f, level->Plan().FloorY(floor), 0.f); }
    float PathLength(const std::vector<Vec3>& path) const {
        float n = 0.f;
        for (size_t i = 1; i < path.size(); ++i) n += glm::length(path[i] - path[i - 1]);
        return n;
    }
    LevelGeometry* level = nullptr;
};

TEST_F(WardScene, LoadsWithEveryObjectInPlace) {
    Frames(2);
    for (const std::string& line : Log::History())
        EXPECT_EQ(line.find("Error"), std::string::npos) << line;
    const LevelPlan& plan = level->Plan();
    ASSERT_EQ(plan.floors.size(), 2u);
    EXPECT_EQ(plan.stairs.size(), 2u) << "two staircases";
    // The player starts in the reception, on the ground floor.
    const LevelRoom* reception = plan.FindRoom("reception");
    ASSERT_NE(reception, nullptr);
    const Vec3 at = scene().FindPath("Player")->Position();
    EXPECT_GE(at.x, reception->boundsMin.x);
    EXPECT_LE(at.x, reception->boundsMax.x);
    EXPECT_GE(at.z, reception->boundsMin.z);
    EXPECT_LE(at.z, reception->boundsMax.z);
    EXPECT_NEAR(at.y, 1.f, 0.2f);
    // Picture spawn places on both floors, more of them than pictures.
    std::set<int> floors;
    int papers = 0;
    for (const LevelMarker* m : plan.NumberedMarkers("spawn_")) {
        floors.insert(m->floor);
        ++papers;
    }
    EXPECT_EQ(floors.size(), 2u);
    EXPECT_GT(papers, 8);
    // The rooms of a hospital, on their floors.
    for (const char* room : {"patient_room_1", "nurses_station", "operating_room", "pharmacy", "exit_hall"})
        EXPECT_EQ(plan.FindRoom(room) ? plan.FindRoom(room)->floor : -1, 0) << room;
    for (const char* room : {"morgue", "boiler_room", "laundry"}) EXPECT_EQ(plan.FindRoom(room) ? plan.FindRoom(room)->floor : -1, 1) << room;
}

TEST_F(WardScene, ItsNavigationJoinsTheFloorsOverBothStaircases) {
    NavMesh& nav = scene().System<NavSystem>().Mesh();
    ASSERT_TRUE(nav.IsValid());
    const LevelPlan& plan = level->Plan();
    // Each staircase: from the ground corridor at its head to the basement corridor at its foot,
    // the way is down that flight (about its length, not round by the other).
    for (const LevelStair& st : plan.stairs) {
        const Vec3 up = glm::normalize(Vec3(st.head.x - st.foot.x, 0.f, st.head.z - st.foot.z));
        const std::vector<Vec3> path = nav.FindPath(st.head + up, st.foot - up);
        ASSERT_GE(path.size(), 2u) << "stair at column " << st.column0;
        EXPECT_NEAR(path.back().y, -4.f, 0.3f);
        EXPECT_LT(PathLength(path), glm::length(st.head - st.foot) + 4.f) << "stair at column " << st.column0;
    }
    // The whole way, every door open (a shut plain door keeps enemies out until someone opens
    // it): from the reception to each step of the way out, on both floors.
    for (size_t i = 0; i < plan.doors.size(); ++i) nav.SetDoorOpen(int(i), true);
    const Vec3 start = plan.FindMarker("player_start")->position;
    for (const char* goal : {"fuse", "fuse_box", "keycard", "code_note", "exit"}) {
        const LevelMarker* m = plan.FindMarker(goal);
        ASSERT_NE(m, nullptr) << goal;
        const Vec3 ground(m->position.x, plan.FloorY(m->floor), m->position.z);
        const auto near = nav.FindNearest(ground, Vec3(1.5f, 0.5f, 1.5f));
        ASSERT_TRUE(near.has_value()) << goal;
        const std::vector<Vec3> path = nav.FindPath(start, *near);
        ASSERT_FALSE(path.empty()) << goal;
        EXPECT_LT(glm::length(path.back() - *near), 0.3f) << goal;
    }
}

TEST_F(WardScene, AnAgentWalksUpEachStaircaseAndDownAgain) {
    const LevelPlan& plan = level->Plan();
    for (const LevelStair& st : plan.stairs) {
        const Vec3 up = glm::normalize(Vec3(st.head.x - st.foot.x, 0.f, st.head.z - st.foot.z));
        const Vec3 below = st.foot - up * 1.5f, above = st.head + up * 1.f;
        Object* o = scene().CreateObject("Walker");
        o->SetPosition(below);
        auto* agent = o->AddComponent<NavAgent>();
        agent->speed = 2.f;
        Frames(2);
        ASSERT_TRUE(agent->IsOnNavMesh());
        for (const auto& [from, to] : {std::pair{below, above}, std::pair{above, below}}) {
            EXPECT_LT(glm::length(o->Position() - from), 0.5f);
            ASSERT_TRUE(agent->SetDestination(to));
            for (int i = 0; i < 600 && glm::length(o->Position() - to) > 0.5f; ++i) Frames(1);
            EXPECT_LT(glm::length(o->Position() - to), 0.5f)
                << "stair at column " << st.column0 << " from y " << from.y << ": stopped at " << o->Position().x << ", "
                << o->Position().y << ", " << o->Position().z;
        }
        scene().DestroyNow(o);
    }
}

TEST(WardContent, EachLockHasItsItemAndTheMenuSellsTheWard) {
    std::string error;
    ASSERT_TRUE(Assets::Locate(error)) << error;
    const nlohmann::json ward = Asset("scenes/Ward.json")["objects"];
    const nlohmann::json menu = Asset("scenes/MainMenu.json")["objects"];
    // The three steps out: the code note opens the pharmacy, the keycard the staff corridor, the
    // fuse (into the fuse box) the staff exit's power.
    std::map<int, std::string> items;
    for (const char* o : {"CodeNote", "Keycard", "Fuse"}) {
        const nlohmann::json* f = Fields(ward, o, "Item");
        ASSERT_NE(f, nullptr) << o;
        items[(*f)["itemID"].get<int>()] = o;
    }
    std::map<std::string, nlohmann::json> doors;
    for (const auto& o : ward)
        if (o["name"] == "Doors")
            for (const auto& d : o["children"]) doors[d["name"]] = d["overrides"][""];
    EXPECT_EQ(items[doors["door_pharmacy"]["AutomaticDoor"]["m_keyId"].get<int>()], "CodeNote");
    EXPECT_EQ(items[doors["door_staff"]["AutomaticDoor"]["m_keyId"].get<int>()], "Keycard");
    EXPECT_TRUE(doors["door_exit"]["AutomaticDoor"]["m_needPower"].get<bool>());
    const nlohmann::json* box = Fields(ward, "FuseBox", "InteractObject");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(items[(*box)["m_itemToInteractId"].get<int>()], "Fuse");
    EXPECT_EQ((*box)["Interact_Event"][0]["target"], "Doors/door_exit");
    EXPECT_EQ((*box)["Interact_Event"][0]["operation"], "SetPower");

    // The menu's records: the Ward with a price, and every enemy set and difficulty of the
    // menu a mode the Ward has.
    const nlohmann::json* m = Fields(menu, "Menu", "MainMenu");
    ASSERT_NE(m, nullptr);
    const nlohmann::json* gc = Fields(ward, "GameController", "GameControll");
    ASSERT_NE(gc, nullptr);
    bool sold = false;
    for (const auto& l : (*m)["m_levels"])
        if (l["m_sceneName"] == "Ward") {
            sold = true;
            EXPECT_GT(l["m_price"].get<int>(), 500) << "dearer than the Archive at night";
            EXPECT_TRUE(l["m_lockByDefault"].get<bool>());
        }
    EXPECT_TRUE(sold);
    std::set<int> enemyModes, difficulties;
    for (const auto& e : (*gc)["m_enemyModes"]) enemyModes.insert(e["m_enemyModeId"].get<int>());
    for (const auto& d : (*gc)["m_difficultyModes"]) difficulties.insert(d["m_DifficultyModeId"].get<int>());
    for (const auto& e : (*m)["m_enemys"]) EXPECT_TRUE(enemyModes.count(e["m_enemyModeId"].get<int>())) << e["name"];
    for (const auto& d : (*m)["m_difficults"]) EXPECT_TRUE(difficulties.count(d["m_difficultId"].get<int>())) << d["name"];
}

} // namespace
} // namespace dr::test

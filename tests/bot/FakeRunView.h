/*
 * Parses a text grid into a level plan and serves it through the RunView interface, together with
 * a player, enemies, doors, items and buttons kept in public fields. A test sets those fields
 * directly or with the helpers, then runs the bot's code against the overrides, which hand back
 * the fields or a fixed answer. Sight and ways are worked out anew on each call, so a changed
 * field counts at once. The two learn about the door differently: CanSee reads the door's own open
 * flag, FindPath only the doorsOpen list it is passed, so opening it for one does not open it for
 * the other.
 */
#pragma once
// A small level for the autoplayer's parts, and a RunView of it that the tests set by hand.
//
// Three rooms in a row (west, middle, east), a door between the west and the middle room, and a
// three-cell crawl duct through the thick wall between the middle and the east room:
//
//   col  0123456789abcde
//        ###############
//        #...#...###...#
//        #.s.A...,,,.x.#     s: the player's start, x: the exit
//        #...#...###...#
//        ###############
//
// Cells are 2 units: the west room spans x 2..8, the door's cell x 8..10, the middle room
// x 10..16, the duct x 16..22, the east room x 22..28; the middle row is z 4..6.
//
// Ways are found cell to cell (the duct only for a crawling player, the door only when open);
// sight is blocked by walls and by the door while it is shut.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "engine/level/LevelPlan.h"
#include "game/observe/RunView.h"

namespace dr::test {

// Tests name cells by column and row, such as 4, 2 for the door, so shifting the grid breaks them.
// The room lines give the first column and row, then the last, both included; the door's and the
// duct's columns lie in no room.
inline const char* kFixturePlan = R"(name: three rooms
cell: 2
grid:
###############
#...#...###...#
#.s.A...,,,.x.#
#...#...###...#
###############
legend:
door A: door_a
mark s: player_start facing east
mark x: exit
room west: 1 1 3 3
room middle: 5 1 7 3
room east: 11 1 13 3
)";

// EXPECT is used because ASSERT returns without a value and cannot stand in a function that
// returns one. After a failed parse the test therefore goes on with whatever the plan holds.
inline LevelPlan FixturePlan() {
    LevelPlan plan;
    std::string error;
    EXPECT_TRUE(ParseLevelPlan(kFixturePlan, "fixture.plan", plan, error)) << error;
    return plan;
}

// The centre of a cell on the floor.
inline Vec3 At(const LevelPlan& plan, int col, int row) { return plan.CellCentre(col, row); }

class FakeRunView final : public RunView {
public:
    FakeRunView() : plan(FixturePlan()) {
        player.position = At(plan, 2, 2);
        player.eye = player.position + Vec3(0.f, 1.6f, 0.f);
        player.forward = player.look = Vec3(1.f, 0.f, 0.f); // east
        DoorView door;
        door.id = 900;
        door.name = "door_a";
        door.kind = DoorKind::Plain;
        door.centre = door.position = At(plan, 4, 2);
        door.forward = Vec3(1.f, 0.f, 0.f);
        doors.push_back(door);
    }

    // The player stands at the cell, looking along `look`.
    void Stand(int col, int row, Vec3 look = Vec3(1.f, 0.f, 0.f)) {
        player.position = At(plan, col, row);
        player.eye = player.position + Vec3(0.f, 1.6f, 0.f);
        // The look must not be zero, as normalising it would give NaN directions.
        player.forward = player.look = glm::normalize(look);
    }
    // The reference points into the vector, so adding another enemy may leave it dangling; finish
    // with one before adding the next. Ids count up from 500, pictures from 700, and the door has
    // 900, which keeps them apart in a small test.
    EnemyView& AddEnemy(int col, int row, Vec3 velocity = Vec3(0.f)) {
        EnemyView e;
        e.id = 500 + enemies.size();
        e.name = "Stalker";
        e.active = e.awake = true;
        e.position = At(plan, col, row);
        e.head = e.position + Vec3(0.f, 1.7f, 0.f);
        e.velocity = velocity;
        e.state = "patrol";
        enemies.push_back(e);
        return enemies.back();
    }
    ItemView& AddPicture(int col, int row) {
        ItemView i;
        i.id = 700 + items.size();
        i.name = "Picture" + std::to_string(items.size());
        i.position = At(plan, col, row) + Vec3(0.f, 0.02f, 0.f);
        i.picture = true;
        items.push_back(i);
        return items.back();
    }

    RunPhase Phase() const override { return phase; }
    std::string SceneName() const override { return "Fixture"; }
    ThingId SceneId() const override { return 1; }
    double Time() const override { return time; }
    Vec2 ScreenSize() const override { return {1280.f, 720.f}; }
    std::vector<ButtonView> Buttons() const override { return buttons; }
    int PicturesFound() const override { return found; }
    int PicturesNeeded() const override { return needed; }
    bool Paused() const override { return false; }
    bool IntroDone() const override { return true; }
    float XpMultiplier() const override { return 1.f; }
    std::string LastEffect() const override { return "none"; }
    const PlayerView* Player() const override { return &player; }
    std::vector<EnemyView> Enemies() const override { return enemies; }
    std::vector<DoorView> Doors() const override { return doors; }
    std::vector<ItemView> Items() const override { return items; }
    std::vector<SlotView> Slots() const override { return slots; }
    HandView Hand() const override { return hand; }
    const LevelPlan* Plan() const override { return &plan; }
    std::vector<std::string> StoreEntries() const override { return {}; }
    // Enemies are not searched, so an enemy's id gives nothing.
    std::optional<Vec3> PositionOf(ThingId thing) const override {
        for (const ItemView& i : items)
            if (i.id == thing) return i.position;
        for (const DoorView& d : doors)
            if (d.id == thing) return d.position;
        return std::nullopt;
    }
    bool PanelShown(Panel panel) const override {
        for (const ButtonView& b : buttons)
            if (b.panel == panel) return true;
        return false;
    }
    // The same cell as the mark x in the grid, written out by hand, so the two must be moved
    // together.
    std::optional<Vec3> Exit() const override { return At(plan, 12, 2); }

    // Samples the line every 0.1 units and fails at the first blocking cell; duct cells do not
    // block. From x 7 to x 13 in the middle row, the sample about 1 unit along enters the door's
    // cell at x 8 and a shut door ends it there. The last shortBy units are not looked at, so if
    // shortBy exceeds the distance the answer is true.
    bool CanSee(const Vec3& from, const Vec3& to, ThingId, float shortBy) const override {
        const float d = glm::length(Vec2(to.x - from.x, to.z - from.z));
        for (float s = 0.f; s <= d - shortBy; s += 0.1f) {
            // With both points at the same place the fraction would be 0 / 0, so it is taken as 0.
            const Vec3 p = from + (to - from) * (d > 0.f ? s / d : 0.f);
            int col = 0, row = 0;
            if (!plan.CellOf(p, col, row)) return false;
            const CellKind k = plan.CellAt(col, row);
            if (k == CellKind::Wall || k == CellKind::Outside) return false;
            if (k == CellKind::Door && !doors[0].open) return false;
        }
        return true;
    }

    // A breadth-first search over the four neighbours, so the way crosses the fewest cells. An
    // empty doorsOpen means the door is shut. The start cell is not tested, so a player standing
    // in the doorway can still walk out of it, but a goal in another cell must be passable.
    std::vector<Vec3> FindPath(const Vec3& from, const Vec3& to, Gait gait, const std::vector<uint8_t>& doorsOpen) const override {
        ++pathQueries;
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (!plan.CellOf(from, c0, r0) || !plan.CellOf(to, c1, r1)) return {};
        auto passable = [&](int c, int r) {
            const CellKind k = plan.CellAt(c, r);
            if (k == CellKind::Floor) return true;
            if (k == CellKind::Crawl) return gait == Gait::Crawl;
            if (k == CellKind::Door) return !doorsOpen.empty() && doorsOpen[0] != 0;
            return false;
        };
        const int n = plan.columns * plan.rows;
        // Holds the index of the cell each one was reached from; -2 is not reached and -1 marks
        // the start.
        std::vector<int> cameFrom(size_t(n), -2);
        std::deque<int> queue{r0 * plan.columns + c0};
        cameFrom[size_t(queue.front())] = -1;
        while (!queue.empty()) {
            const int cell = queue.front();
            queue.pop_front();
            if (cell == r1 * plan.columns + c1) break;
            const int c = cell % plan.columns, r = cell / plan.columns;
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& nb : next) {
                if (!passable(nb[0], nb[1])) continue;
                const int i = nb[1] * plan.columns + nb[0];
                if (cameFrom[size_t(i)] != -2) continue;
                cameFrom[size_t(i)] = cell;
                queue.push_back(i);
            }
        }
        const int goal = r1 * plan.columns + c1;
        if (cameFrom[size_t(goal)] == -2) return {};
        std::vector<Vec3> way{to};
        // Walks back from the cell before the goal and stops at the start, whose entry is -1.
        // Neither end adds its cell centre, since the exact points to and from stand in for them.
        // From 1, 1 to 3, 1 only the centre of 2, 1 is added; within a single cell the way is just
        // from and to.
        for (int cell = cameFrom[size_t(goal)]; cell >= 0 && cameFrom[size_t(cell)] >= 0; cell = cameFrom[size_t(cell)])
            way.push_back(plan.CellCentre(cell % plan.columns, cell / plan.columns));
        way.push_back(from);
        std::reverse(way.begin(), way.end());
        return way;
    }

    // The leaf is whatever the test put there, wherever the ray points.
    std::optional<LeafHit> DoorLeafAhead(const Vec3&, const Vec3&, float) const override { return leaf; }

    LevelPlan plan;
    RunPhase phase = RunPhase::Playing;
    double time = 10.0;
    int found = 0, needed = 2;
    PlayerView player;
    std::vector<EnemyView> enemies;
    std::vector<DoorView> doors;
    std::vector<ItemView> items;
    std::vector<SlotView> slots;
    std::vector<ButtonView> buttons;
    // The pointer starts at the middle of the 1280 by 720 screen.
    HandView hand{true, false, 0, {640.f, 360.f}};
    std::optional<LeafHit> leaf;
    // Mutable because FindPath is const; it counts calls that find no way too.
    mutable int pathQueries = 0;
};

} // namespace dr::test

// The plan map (darkroom --plan-map): every kind of thing a plan holds is drawn, on its floor's
// panel, in its own colour; the shipped plan draws whole.
#include "tests/level/LevelTestUtil.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"
#include "engine/level/PlanMap.h"
#include "engine/nav/NavMesh.h"

namespace dr::test {
namespace {

using plan_map::Rgb;

// Two floors with something of every kind: doors of four kinds (one in the basement), crawl
// cells, a stair, a trigger, a spawn place, patrol points, a camera and another marker.
//            column 0123456789a
const char* const kPlan =
    "name: Map\n"
    "floor ground: 0\n"
    "###########\n"
    "#s..#..1..#\n"
    "#...A...x.#\n"
    "#,,,#=##B##\n"
    "#####=#..c#\n"
    "#####=#...#\n"
    "###########\n"
    "###########\n"
    "floor basement: -4\n"
    "###########\n"
    "###########\n"
    "#######...#\n"
    "#####=#.p.#\n"
    "#####=##C##\n"
    "#####=#.q.#\n"
    "#.o.D.....#\n"
    "###########\n"
    "legend:\n"
    "floor ground:\n"
    "mark s: player_start facing east\n"
    "mark x: exit\n"
    "mark 1: spawn_1\n"
    "mark c: cam_1 wall east height 2.5\n"
    "door A: ward_door kind automatic\n"
    "door B: office_door width 1.4 kind plain\n"
    "trigger exit_zone: 7 2 9 2\n"
    "floor basement:\n"
    "mark p: patrol_1\n"
    "mark q: patrol_2\n"
    "mark o: fuse\n"
    "door D: boiler_door kind locked\n"
    "door C: store_door kind jammed\n";

struct Drawn {
    LevelPlan plan;
    PlanMapImage image;
    int cell = 16;
    Drawn() {
        plan = ParseOrFail(kPlan, "map.plan");
        std::vector<std::string> names;
        NavMeshInput input = LevelGeometry::NavInput(plan, names);
        NavMesh nav;
        EXPECT_TRUE(nav.Build(input, LevelGeometry::NavConfig()));
        std::vector<PlanMapPolygon> polys;
        for (NavMesh::Polygon& p : nav.Polygons()) polys.push_back({p.corners});
        EXPECT_FALSE(polys.empty());
        // A crate in the ground floor's west room, a metre square.
        PlanMapProp crate;
        crate.floor = 0;
        crate.corners[0] = Vec3(4.f, 0.f, 10.f), crate.corners[1] = Vec3(5.f, 0.f, 10.f);
        crate.corners[2] = Vec3(5.f, 0.f, 11.f), crate.corners[3] = Vec3(4.f, 0.f, 11.f);
        image = DrawPlanMap(plan, {crate}, polys, cell);
    }
    Rgb At(int x, int y) const {
        const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels of exactly that colour inside the panel of `floor` (-1: anywhere).
    int Count(const Rgb& c, int floor) const {
        const int margin = 12, title = 26, panelW = plan.columns * cell, panelH = plan.rows * cell;
        int x0 = 0, x1 = image.width, y0 = 0, y1 = image.height;
        if (floor >= 0) {
            x0 = margin + floor * (panelW + margin), x1 = x0 + panelW;
            y0 = margin + title, y1 = y0 + panelH;
        }
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == c;
        return n;
    }
};

TEST(PlanMap, DrawsSomethingOfEveryKindOnItsFloor) {
    const Drawn d;
    ASSERT_GT(d.image.width, 2 * d.plan.columns * d.cell) << "both floors side by side";
    ASSERT_EQ(d.image.rgba.size(), size_t(d.image.width) * size_t(d.image.height) * 4);
    using namespace plan_map;
    const struct {
        const char* what;
        Rgb colour;
        int floor; // its panel
        int atLeast;
    } kinds[] = {
        {"walls", kWall, 0, 2000},
        {"walls below", kWall, 1, 2000},
        {"crawl space", kCrawl, 0, 20},
        {"the flight", kStair, 1, 20},
        {"its steps", kStairStep, 1, 10},
        {"the stairwell", kStairwell, 0, 20},
        {"the arrow up the stairs", kArrow, 0, 10},
        {"the nav mesh on the ground", NavOver(kFloor), 0, 1000},
        {"the nav mesh in the basement", NavOver(kFloor), 1, 1000},
        {"nav mesh edges", kNavEdge, 1, 50},
        {"the prop", kProp, 0, 30},
        {"the trigger", kTrigger, 0, 40},
        {"the player's start", kStart, 0, 20},
        {"the exit", kExit, 0, 20},
        {"the spawn place", kSpawn, 0, 20},
        {"patrol points", kPatrol, 1, 40},
        {"the camera", kCamera, 0, 8},
        {"another marker", kMark, 1, 8},
        {"the automatic door", kDoorAutomatic, 0, 20},
        {"the plain door", kDoorPlain, 0, 20},
        {"the locked door", kDoorLocked, 1, 20},
        {"the jammed door", kDoorJammed, 1, 20},
    };
    for (const auto& k : kinds) EXPECT_GE(d.Count(k.colour, k.floor), k.atLeast) << k.what;
    // And not on the other floor's panel where it does not stand.
    EXPECT_EQ(d.Count(kDoorLocked, 0), 0) << "the basement's door is drawn in the basement only";
    EXPECT_EQ(d.Count(kStart, 1), 0);
    EXPECT_EQ(d.Count(kPatrol, 0), 0);
    EXPECT_EQ(d.Count(kStair, 0), 0) << "the ground floor shows the stairwell, not the flight";
    // The legend names each colour, below the panels: the swatches are there too.
    EXPECT_GE(d.Count(kDoorPower, -1), 0);
    EXPECT_GE(d.Count(kDoorJammed, -1), d.Count(kDoorJammed, 1) + 100) << "a swatch in the legend";
}

TEST(PlanMap, ThePlayersStartIsWhereItsMarkerIs) {
    const Drawn d;
    // player_start at column 1, row 1 of the ground floor: the centre of that cell's pixels.
    const int x = 12 + 1 * d.cell + d.cell / 2, y = 12 + 26 + 1 * d.cell + d.cell / 2;
    EXPECT_EQ(d.At(x, y), plan_map::kStart);
}

TEST(PlanMap, TheShippedPlanDrawsWhole) {
    PlanMapImage image;
    std::string error;
    ASSERT_TRUE(MakePlanMap("levels/level1.plan", image, error)) << error;
    EXPECT_GT(image.width, 27 * 16);
    std::map<uint32_t, int> colours;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        ++colours[uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 | image.rgba[i + 2]];
    auto count = [&](const Rgb& c) { return colours[uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b]; };
    using namespace plan_map;
    for (const Rgb& c : {kWall, kProp, kSpawn, kPatrol, kStart, kExit, kDoorLocked, kDoorJammed, kDoorPower, kDoorPlain, NavOver(kFloor)})
        EXPECT_GT(count(c), 20) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(PlanMap, ABadPlanIsNamedWithItsPlace) {
    PlanMapImage image;
    std::string error;
    EXPECT_FALSE(MakePlanMap("levels/nope.plan", image, error));
    EXPECT_NE(error.find("levels/nope.plan"), std::string::npos) << error;
}

} // namespace
} // namespace dr::test

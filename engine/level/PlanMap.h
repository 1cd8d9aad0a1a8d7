#pragma once
// A top-down map of a level plan for review, without playing it: every floor side by side, each
// with its walls, floors, crawl spaces, stairs, the enemies' navigation mesh, doors coloured by
// their kind, props, trigger boxes, markers (the player's start, the exit, picture and pill
// spawn places, patrol points, cameras, other markers) and a legend naming each
// colour. Drawn on the CPU into an RGBA picture (row 0 at the top, north up), so it needs no
// window or GL context. `darkroom --plan-map PLAN --screenshot PNG` writes one.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/level/LevelPlan.h"

namespace dr {

struct PlanMapImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows top to bottom
};

// A prop's footprint on the map: the four corners of its turned model bounds (x, z).
struct PlanMapProp {
    int floor = 0;
    Vec3 corners[4];
};

// A polygon of the navigation mesh (NavMesh::Polygons).
struct PlanMapPolygon {
    std::vector<Vec3> corners;
};

// The colours of the map, one per kind of thing, so a test can find each on it.
namespace plan_map {
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kBackground{14, 14, 18};
inline constexpr Rgb kOutside{28, 28, 34};
inline constexpr Rgb kWall{92, 92, 100};
inline constexpr Rgb kFloor{200, 190, 170};
inline constexpr Rgb kCrawl{160, 138, 104};
inline constexpr Rgb kStair{150, 172, 214};
inline constexpr Rgb kStairStep{96, 116, 170};
inline constexpr Rgb kStairwell{104, 124, 176};
inline constexpr Rgb kNav{60, 172, 84};     // blended over the floor
inline constexpr Rgb kNavEdge{26, 104, 48};
inline constexpr Rgb kProp{128, 84, 48};
inline constexpr Rgb kPropEdge{70, 44, 24};
inline constexpr Rgb kTrigger{236, 140, 36};
inline constexpr Rgb kStart{40, 230, 96};
inline constexpr Rgb kExit{236, 36, 36};
inline constexpr Rgb kSpawn{252, 222, 36};
inline constexpr Rgb kPatrol{36, 204, 236};
inline constexpr Rgb kArrow{24, 130, 160}; // up a flight of stairs
inline constexpr Rgb kCamera{220, 80, 220};
inline constexpr Rgb kMark{250, 250, 250};
inline constexpr Rgb kText{230, 230, 230};
// Doors by the kind their plan line gives ("kind K"); no kind: kDoor.
inline constexpr Rgb kDoor{170, 110, 60};
inline constexpr Rgb kDoorPlain{196, 132, 72};
inline constexpr Rgb kDoorAutomatic{120, 200, 255};
inline constexpr Rgb kDoorLocked{255, 150, 40};
inline constexpr Rgb kDoorJammed{160, 60, 40};
inline constexpr Rgb kDoorPower{255, 255, 120};
inline constexpr Rgb kDoorCode{190, 120, 255};
inline constexpr Rgb kDoorExit{255, 80, 140};
// The colour of a door of that kind.
Rgb DoorColour(const std::string& kind);
// The navigation mesh drawn over a cell of colour `under`.
Rgb NavOver(const Rgb& under);
} // namespace plan_map

// Draws the map at `cellPixels` per grid cell.
PlanMapImage DrawPlanMap(const LevelPlan& plan, const std::vector<PlanMapProp>& props, const std::vector<PlanMapPolygon>& nav,
                         int cellPixels = 16);

// The whole job for a plan file: reads it (Assets::ResolveAsset, as a scene reads it), its props'
// models and builds its navigation mesh as a level does, then draws. False with one message
// ("<plan>:<line>:<column>: <what>" for a bad plan or prop).
bool MakePlanMap(const std::string& planAssetPath, PlanMapImage& out, std::string& error, int cellPixels = 16);

} // namespace dr

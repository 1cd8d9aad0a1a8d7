#pragma once
// Level plans: a building written as readable text, turned into plain data (meshes, collider and
// navigation sources, doors, markers, trigger boxes, rooms). Nothing here creates scene objects
// or talks to physics or navigation; the caller feeds the data to them.
//
// ---------------------------------------------------------------------------------------------
// The plan format (see also assets/levels/README.md)
// ---------------------------------------------------------------------------------------------
// A plan is UTF-8/ASCII text in three parts, in this order:
//
//   ; comments start with ';' anywhere on a line and run to its end
//   name: Level 1            settings, one "key: value" a line (all optional)
//   cell: 2                  edge of one grid cell in scene units      [0.5, 10], default 2
//   floor: 0                 world Y of the floor                       default 0
//   ceiling: 3               ceiling height above the floor             [1, 100], default 3
//   crawl_ceiling: 1.2       ceiling height over ',' cells              (0.5, ceiling), default 1.2
//   door_height: 2.2         opening height of doors (lintel)           (0, ceiling], default 2.2
//
//   grid:                    the floor plan, one text row per cell row
//   #########
//   #..s..K.#
//   #########
//
//   legend:                  what the letters and digits of the grid mean, and named regions
//   door K: door_key width 1.4 height 2.2
//   mark s: player_start facing east
//   room hall: 1 1 7 1
//   trigger hall_enter: 1 1 2 1 height 2
//
// Grid characters (one character = one cell; rows may differ in length, missing cells are
// outside; blank and comment-only lines inside the grid are skipped, not rows):
//   '#'        wall, solid from floor to ceiling
//   '.'        floor under the full ceiling
//   ','        crawl floor under the low crawl ceiling (a crouching player fits, a standing
//              one does not)
//   ' '        outside the building (no geometry)
//   'A'..'Z'   a door opening, named by a `door` legend line; it must have walls on two
//              opposite sides and walkable cells on the other two
//   'a'..'z', '0'..'9'   a marker standing on a floor cell, named by a `mark` legend line
//   '='        a stair cell (plans with floors only, see below)
// Every walkable cell must be closed: a floor at the grid's edge or next to ' ' is an error.
// Each door and marker character appears exactly once in the grid.
//
// World placement: columns run along +X (east), rows along Z with the FIRST row the NORTH edge
// (largest Z), as on a map. The grid's south-west corner is at (0, floor, 0), so cell
// (column c, row r) of a grid with R rows covers x in [c, c+1] * cell and
// z in [R-1-r, R-r] * cell. Yaw is in degrees about +Y: 0 faces north (+Z), 90 east (+X),
// 180 south, 270 west.
//
// Legend lines ("<kind> <key>: <values>"; names are letters, digits, '_', '-', '.', and
// every name is unique across doors, markers, rooms, triggers and props):
//   door <A-Z>: <name> [width W] [height H] [kind K]
//       W: opening width across the passage, (0, cell], default cell; narrower openings get
//          door jambs. H: lintel height above the floor, (0, ceiling], default door_height.
//       K: what opens it, one of kLevelDoorKinds, for the designer's map (the scene's door
//          object decides how it behaves); default none.
//   mark <a-z|0-9>: <name> [height H] [facing F] [wall SIDE]
//       H: height above the floor, [0, ceiling], default 0. F: yaw in degrees or
//       north/east/south/west. SIDE (north/east/south/west): the marker sits on that edge of
//       its cell, against a wall that must be there, and faces away from it unless F is given.
//   room <name>: <col0> <row0> <col1> <row1>
//       An inclusive rectangle of cells (0-based column and row, row 0 the first grid row)
//       holding at least one walkable cell. Rooms may overlap.
//   trigger <name>: <col0> <row0> <col1> <row1> [height H]
//       A box over the rectangle of cells, from the floor up to H (default ceiling).
//   prop <name>: <Model> <col> <row> [dx D] [dz D] [height H] [facing F] [wall SIDE]
//       A piece of furniture: the model assets/models/<Model>.glb (letters, digits and '_')
//       standing in the walkable cell (col, row), its origin at the cell's centre moved D
//       units east (dx) and north (dz), each within half a cell, and H above the floor
//       ([0, ceiling), default 0: on the floor; a monitor on a desk is lifted by the desk's
//       height). F: the yaw its front (the model's +Z) faces, as for markers, default north.
//       SIDE: it stands with its back against that wall of its cell (which must be there),
//       facing away from it unless F is given; the model's bounds decide how far from the
//       wall its origin ends up (PropPosition). LevelGeometry makes an object per prop with a
//       collider and cuts it out of the navigation mesh; LevelRenderer draws its model.
//
// Floors: a plan may hold several grids instead of one 'grid:' section, each after a line
//   floor <name>: <height> [ceiling H] [crawl_ceiling H] [door_height H]
// (height: the world Y of that floor; the options default to the plan's settings). Every floor's
// grid has the same columns and rows. In the legend, "floor <name>:" says which floor the lines
// after it are for: door and marker keys are the floor's own, names stay unique in the plan, and
// room, trigger and prop cells are that floor's. A rectangle of '=' cells is a flight of stairs:
// drawn on the floor it rises from and, on the same cells, on the next floor up (its
// stairwell). Its foot is its one side open to its own floor, its head the opposite side, open
// to the floor above; its other sides are walls on both floors, and it is at most
// kMaxStairSlope steep. Floors do not overlap (each stands at least its ceiling above
// the one below). A plan without floors is a plan of one floor named "".
//
// A plan without a marker named player_start is refused. A grid has at most kMaxPlanCells
// columns and rows (a real level is a few dozen; building a 1024 x 1024 grid takes half a
// minute and a gigabyte). A plan holds at most kMaxPlanProps props, at most kMaxPropsPerCell in
// one cell (Level1 has 101, up to 4 in a cell: a desk, its chair, a monitor and a lamp); its
// navigation mesh then builds in well under a second however they stand.
//
// Errors: loading stops at the first fault and gives one message
// "<file>:<line>:<column>: <what>" (column left out where no single place is at fault, line
// too for whole-plan faults); the output plan is left untouched. The message is also written
// to dr::Log with the prefix "Level: ".
#include "engine/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dr {

inline constexpr int kMaxPlanCells = 256;
inline constexpr int kMaxPlanProps = 512;
inline constexpr int kMaxPropsPerCell = 8;
inline constexpr int kMaxPlanFloors = 8;
// The kinds a door's plan line may name: a door opened by hand, one that opens as someone
// comes near, one that needs a key or card, a jammed one, one that needs power, one that
// opens to a code, the way out.
inline constexpr const char* kLevelDoorKinds[] = {"plain", "automatic", "locked", "jammed", "power", "code", "exit"};
// The steepest flight of stairs a plan may have, degrees (agents and the player walk up to 45).
inline constexpr float kMaxStairSlope = 40.f;

// Stair: a cell of a flight of stairs on the floor it rises from (walkable, its floor a ramp).
// Stairwell: the same cell on the floor above, open down to the flight (not walkable there).
enum class CellKind : uint8_t { Outside, Wall, Floor, Crawl, Door, Stair, Stairwell };

// An indexed triangle list. Triangles are wound so that cross(b - a, c - a) points along the
// face normal, which points into the open space of the building (up for floors, down for
// ceilings, away from the solid for walls). UVs are world-scaled: one UV unit per scene unit,
// continuous across merged faces (floors and ceilings use (x, z); walls use the horizontal
// coordinate that runs to the viewer's right, and y).
struct LevelMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices; // three per triangle

    size_t TriangleCount() const { return indices.size() / 3; }
};

// Positions and triangle indices only, for colliders and navigation.
struct TriangleSoup {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices; // three per triangle

    size_t TriangleCount() const { return indices.size() / 3; }
};

// Direction in which one walks through a door: a door with walls east and west of it has
// axis Z (its leaf faces along Z).
enum class DoorAxis : uint8_t { X, Z };

struct DoorOpening {
    std::string name;
    int floor = 0; // index into LevelPlan::floors
    char key = 0;        // its grid character
    int column = 0;      // its grid cell
    int row = 0;
    Vec3 centre{0.f};    // middle of the opening, on the floor
    float width = 0.f;   // across the passage, scene units
    float height = 0.f;  // floor to lintel, scene units
    DoorAxis axis = DoorAxis::Z;
    std::string kind;    // what opens it, as the plan says (kLevelDoorKinds), for maps; empty when unsaid
    Vec3 boundsMin{0.f}; // the whole door cell from floor to lintel (for a navigation door area)
    Vec3 boundsMax{0.f};
};

struct LevelMarker {
    std::string name;
    int floor = 0; // index into LevelPlan::floors
    char key = 0;
    int column = 0;
    int row = 0;
    Vec3 position{0.f}; // y = floor + the marker's height
    float yaw = 0.f;    // degrees, [0, 360), 0 = +Z
};

struct TriggerBox {
    std::string name;
    int floor = 0; // index into LevelPlan::floors
    Vec3 centre{0.f};
    Vec3 halfExtents{0.f};
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0; // inclusive cell rectangle

    bool Contains(const Vec3& p) const;
};

struct LevelProp {
    std::string name;
    int floor = 0; // index into LevelPlan::floors
    std::string model;    // asset path: "models/<Model>.glb"
    int column = 0;
    int row = 0;
    Vec3 position{0.f};   // cell centre moved by dx, dz; y = floor + the prop's height
    float yaw = 0.f;      // degrees, [0, 360), 0 = the front faces +Z
    Vec3 wall{0.f};       // unit step toward the wall it stands against; zero when none
    float wallPlane = 0.f; // that wall's world X (east/west) or Z (north/south) when `wall` is set
    int line = 0;         // the legend line and the column of the model's name, for messages
    int modelColumn = 0;

    // Where the prop's origin goes when its model spans [localMin, localMax] (model space,
    // before the yaw): `position`, pushed back until the turned bounds touch the wall.
    Vec3 PropPosition(const Vec3& localMin, const Vec3& localMax) const;
};

struct LevelRoom {
    std::string name;
    int floor = 0; // index into LevelPlan::floors
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0; // inclusive cell rectangle
    Vec3 boundsMin{0.f}; // floor to full ceiling over the rectangle
    Vec3 boundsMax{0.f};

    bool ContainsCell(int column, int row) const {
        return column >= column0 && column <= column1 && row >= row0 && row <= row1;
    }
    Vec3 Centre() const { return (boundsMin + boundsMax) * 0.5f; }
};

// One floor of a plan: its height, ceilings and grid (every floor's grid has the plan's size).
struct LevelFloor {
    std::string name; // empty for the one floor of a plan without floors
    float floorY = 0.f;
    float ceilingHeight = 3.f;
    float crawlCeilingHeight = 1.2f;
    float doorHeight = 2.2f;
    std::vector<CellKind> cells; // row-major, rows * columns
};

// A flight of stairs: a rectangle of cells rising from `lowerFloor` (its foot on that floor's
// side `footSide`'s walkable cells) to `upperFloor` (its head), a ramp from the lower floor's
// height to the upper one's.
struct LevelStair {
    int lowerFloor = 0, upperFloor = 0;
    int column0 = 0, row0 = 0, column1 = 0, row1 = 0; // inclusive cell rectangle
    int stepColumn = 0, stepRow = 0; // grid step from the foot toward the head
    float bottomY = 0.f, topY = 0.f;
    Vec3 foot{0.f}, head{0.f}; // the middle of its bottom and top edges, on the ramp

    bool ContainsCell(int column, int row) const {
        return column >= column0 && column <= column1 && row >= row0 && row <= row1;
    }
    // The ramp's height over a point inside its rectangle.
    float HeightAt(const Vec3& p) const;
};

// What a navigation mesh builder needs: every floor, wall and ceiling triangle (ceilings limit
// the clearance, so standing agents stay out of crawl spaces), which of them are walkable
// floor, and the door openings to mark as their own area.
struct NavSource {
    TriangleSoup geometry;
    std::vector<uint8_t> walkable; // one per triangle: 1 for floor, 0 for walls and ceilings
    std::vector<DoorOpening> doors;
};

struct LevelPlan {
    std::string source; // the file (or name) it was read from
    std::string name;
    float cellSize = 2.f;
    float floorY = 0.f;
    float ceilingHeight = 3.f;      // above the floor
    float crawlCeilingHeight = 1.2f; // above the floor
    float doorHeight = 2.2f;        // default lintel height above the floor

    int columns = 0;
    int rows = 0;
    std::vector<CellKind> cells; // row-major, rows * columns

    LevelMesh floor;
    LevelMesh walls; // walls, the room sides of door jambs and lintels, the steps between ceiling heights
    LevelMesh ceiling;
    // The frames of doors narrower than their cell: the jambs' faces toward the opening and the
    // lintel's underside (a door as wide as its cell has none: its sides are the walls').
    LevelMesh doorFrames;

    std::vector<DoorOpening> doors;    // in grid order (row by row)
    std::vector<LevelMarker> markers;  // in grid order
    std::vector<TriggerBox> triggers;  // in legend order
    std::vector<LevelRoom> rooms;      // in legend order
    std::vector<LevelProp> props;      // in legend order

    // Every floor, in the file's order (one for a plan without floors). The fields above
    // (floorY, ceilingHeight, ..., cells) are the first floor's, and the methods without a floor
    // argument look at it; doors, markers, triggers, rooms and props name their floor.
    std::vector<LevelFloor> floors;
    std::vector<LevelStair> stairs;

    // Outside for cells off the grid.
    CellKind CellAt(int column, int row) const;
    CellKind CellAt(int floor, int column, int row) const;
    bool IsWalkable(int column, int row) const;
    bool IsWalkable(int floor, int column, int row) const;
    // World Y of the ceiling over a walkable cell (a door's lintel); floorY for solid cells.
    float CeilingAt(int column, int row) const;
    // World Y of a floor (floorY for a floor index out of range).
    float FloorY(int floor) const;
    // The floor a world position stands on: the highest whose floor is at most half a unit
    // above it (0 when there is only one, or it is below them all).
    int FloorOf(const Vec3& position) const;
    // The stair whose rectangle holds the cell, rising from `floor` or opening on it; null if none.
    const LevelStair* StairAt(int floor, int column, int row) const;
    // Centre of a cell, on the floor.
    Vec3 CellCentre(int column, int row) const;
    // The cell under a world position; false when it lies off the grid.
    bool CellOf(const Vec3& position, int& column, int& row) const;
    // World extent of the grid, the lowest floor to the highest floor's full ceiling.
    Vec3 BoundsMin() const;
    Vec3 BoundsMax() const;

    const DoorOpening* FindDoor(std::string_view doorName) const;
    const LevelMarker* FindMarker(std::string_view markerName) const;
    const TriggerBox* FindTrigger(std::string_view triggerName) const;
    const LevelRoom* FindRoom(std::string_view roomName) const;
    const LevelProp* FindProp(std::string_view propName) const;
    // Markers named <prefix><number> (e.g. "spawn_" gives spawn_1, spawn_2, ...), by number.
    std::vector<const LevelMarker*> NumberedMarkers(std::string_view prefix) const;

    // Floor, wall, ceiling and door-frame triangles in one soup, for a static collider.
    TriangleSoup ColliderSoup() const;
    NavSource BuildNavSource() const;
};

// Reads a plan from text; sourceName is used in messages. On failure `out` is unchanged and
// `error` holds the message.
bool ParseLevelPlan(std::string_view text, const std::string& sourceName, LevelPlan& out,
                    std::string& error);
// Reads the plan file at path (Assets::ResolveIn turns a name inside the assets folder into one).
// Only a regular file of at most kMaxDataFileBytes is read: a folder, FIFO or device is refused
// without blocking.
bool LoadLevelPlan(const std::string& path, LevelPlan& out, std::string& error);
// The same without the log message, naming the plan `sourceName` in messages (a scene reading
// its plan reports the fault in its own message).
bool ReadLevelPlan(const std::string& path, const std::string& sourceName, LevelPlan& out, std::string& error);

} // namespace dr

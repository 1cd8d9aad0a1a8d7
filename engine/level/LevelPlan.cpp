/*
 * Answers geometry questions about a level plan that is already filled in: which cell or floor a
 * point is in, how high the ground or ceiling is there, and where props and named items are. The
 * grid starts at x = 0, z = 0, and row 0 has the largest z, so conversions between rows and z flip
 * the direction. The plan's separate meshes are also joined here into one triangle list, whose
 * floor-first order the navigation source relies on. Lookups return pointers into the plan's own
 * vectors, valid only while those vectors are unchanged.
 */
#include "engine/level/LevelPlan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace dr {

namespace {

void AppendSoup(TriangleSoup& soup, const LevelMesh& mesh) {
    // Taken before the insert: each mesh counts its indices from 0, so they must be shifted by the
    // vertices already in the soup.
    auto base = static_cast<uint32_t>(soup.vertices.size());
    soup.vertices.insert(soup.vertices.end(), mesh.positions.begin(), mesh.positions.end());
    for (uint32_t i : mesh.indices) soup.indices.push_back(base + i);
}

} // namespace

// ---- LevelPlan -----------------------------------------------------------------------------

bool TriggerBox::Contains(const Vec3& p) const {
    // Folding the offset to absolute values tests both sides at once; a point exactly on a face
    // counts as inside.
    Vec3 d = glm::abs(p - centre);
    return d.x <= halfExtents.x && d.y <= halfExtents.y && d.z <= halfExtents.z;
}

// Ground height from the horizontal position alone; p.y is ignored. With foot x = 0, head x = 4
// and heights 0 to 3, a point at x = 1 gives t = 0.25 and height 0.75. Points before the foot or
// past the head get the end heights.
float LevelStair::HeightAt(const Vec3& p) const {
    const float length = glm::length(head - foot);
    if (length <= 0.f) return bottomY;
    Vec3 along = head - foot;
    along.y = 0.f;
    const float run = glm::length(along);
    // A flight with no horizontal run has no direction to project on, and the division below would
    // be by zero.
    if (run <= 0.f) return bottomY;
    const float t = std::clamp(glm::dot(Vec3(p.x - foot.x, 0.f, p.z - foot.z), along / run) / run, 0.f, 1.f);
    return bottomY + (topY - bottomY) * t;
}

CellKind LevelPlan::CellAt(int floor, int column, int row) const {
    // When the floor list is empty, floor 0 still answers from the plan's single cell grid; other
    // bad floor numbers count as outside.
    if (floor < 0 || floor >= static_cast<int>(floors.size())) return floor == 0 ? CellAt(column, row) : CellKind::Outside;
    if (column < 0 || row < 0 || column >= columns || row >= rows) return CellKind::Outside;
    return floors[size_t(floor)].cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

bool LevelPlan::IsWalkable(int floor, int column, int row) const {
    CellKind k = CellAt(floor, column, row);
    // A stairwell is open space but has no ground of its own, so it is not walkable.
    return k == CellKind::Floor || k == CellKind::Crawl || k == CellKind::Door || k == CellKind::Stair;
}

float LevelPlan::FloorY(int floor) const {
    if (floor < 0 || floor >= static_cast<int>(floors.size())) return floorY;
    return floors[size_t(floor)].floorY;
}

int LevelPlan::FloorOf(const Vec3& position) const {
    int best = 0;
    float bestY = -std::numeric_limits<float>::max();
    for (size_t i = 0; i < floors.size(); ++i)
        if (floors[i].floorY <= position.y + 0.5f && floors[i].floorY > bestY) {
            bestY = floors[i].floorY;
            best = int(i);
        }
    // The position is below every floor, so the lowest floor is taken.
    if (bestY == -std::numeric_limits<float>::max())
        for (size_t i = 0; i < floors.size(); ++i)
            if (floors[i].floorY < FloorY(best)) best = int(i);
    return best;
}

const LevelStair* LevelPlan::StairAt(int floor, int column, int row) const {
    // A flight belongs to both floors it joins, so either floor number finds it.
    for (const LevelStair& s : stairs)
        if ((s.lowerFloor == floor || s.upperFloor == floor) && s.ContainsCell(column, row)) return &s;
    return nullptr;
}

CellKind LevelPlan::CellAt(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return CellKind::Outside;
    return cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)];
}

bool LevelPlan::IsWalkable(int column, int row) const {
    CellKind k = CellAt(column, row);
    return k == CellKind::Floor || k == CellKind::Crawl || k == CellKind::Door || k == CellKind::Stair;
}

// World height, not height above the floor. Solid and outside cells return floorY, which leaves
// them no open height.
float LevelPlan::CeilingAt(int column, int row) const {
    switch (CellAt(column, row)) {
    case CellKind::Floor: return floorY + ceilingHeight;
    case CellKind::Crawl: return floorY + crawlCeilingHeight;
    case CellKind::Door:
        for (const DoorOpening& d : doors)
            if (d.floor == 0 && d.column == column && d.row == row) return floorY + d.height;
        return floorY + doorHeight;
    case CellKind::Stairwell: return floorY + ceilingHeight;
    case CellKind::Stair:
        // Open up to the floor above: the well's walls go on from there.
        for (const LevelStair& s : stairs)
            if (s.ContainsCell(column, row) && s.bottomY == floorY) return s.topY;
        return floorY + ceilingHeight;
    default: return floorY;
    }
}

Vec3 LevelPlan::CellCentre(int column, int row) const {
    return Vec3((static_cast<float>(column) + 0.5f) * cellSize, floorY,
                (static_cast<float>(rows - row) - 0.5f) * cellSize);
}

bool LevelPlan::CellOf(const Vec3& position, int& column, int& row) const {
    float fc = std::floor(position.x / cellSize);
    // Counts rows down from the largest z, the inverse of CellCentre: with 10 rows of size 1, z =
    // 9.5 is row 0.
    float fr = std::floor(static_cast<float>(rows) - position.z / cellSize);
    // Checked as floats before the casts, and written as a negated test so that NaN is refused
    // too; column and row stay untouched on failure.
    if (!(fc >= 0.f && fr >= 0.f && fc < static_cast<float>(columns) && fr < static_cast<float>(rows))) return false;
    column = static_cast<int>(fc);
    row = static_cast<int>(fr);
    return true;
}

Vec3 LevelPlan::BoundsMin() const {
    float low = floorY;
    for (const LevelFloor& f : floors) low = std::min(low, f.floorY);
    return Vec3(0.f, low, 0.f);
}
Vec3 LevelPlan::BoundsMax() const {
    float high = floorY + ceilingHeight;
    for (const LevelFloor& f : floors) high = std::max(high, f.floorY + f.ceilingHeight);
    return Vec3(static_cast<float>(columns) * cellSize, high, static_cast<float>(rows) * cellSize);
}

namespace {
template <class T>
const T* FindByName(const std::vector<T>& items, std::string_view name) {
    for (const T& item : items)
        if (item.name == name) return &item;
    return nullptr;
}
} // namespace

const DoorOpening* LevelPlan::FindDoor(std::string_view n) const { return FindByName(doors, n); }
const LevelMarker* LevelPlan::FindMarker(std::string_view n) const { return FindByName(markers, n); }
const TriggerBox* LevelPlan::FindTrigger(std::string_view n) const { return FindByName(triggers, n); }
const LevelRoom* LevelPlan::FindRoom(std::string_view n) const { return FindByName(rooms, n); }
const LevelProp* LevelPlan::FindProp(std::string_view n) const { return FindByName(props, n); }

Vec3 LevelProp::PropPosition(const Vec3& localMin, const Vec3& localMax) const {
    if (wall == Vec3(0.f)) return position;
    // How far the turned bounds reach toward the wall from the origin; a hair's gap keeps the
    // back off the wall's face (no flicker where both are drawn).
    const Quat turn = AngleAxis(yaw, kUp);
    float reach = -1e9f;
    // The farthest of the eight turned corners along the wall direction, so any yaw is covered.
    for (int i = 0; i < 8; ++i) reach = std::max(reach, glm::dot(turn * BoxCorner(localMin, localMax, i), wall));
    constexpr float kGap = 0.01f;
    // Signed coordinates along `wall`: the wall's face, and where the origin must sit so the
    // bounds' far side stops a gap short of it.
    const float face = wallPlane * (wall.x + wall.z);
    const float along = face - reach - kGap;
    const Vec3 placed = position + wall * (along - glm::dot(position, wall));
    return placed;
}

std::vector<const LevelMarker*> LevelPlan::NumberedMarkers(std::string_view prefix) const {
    std::vector<std::pair<long, const LevelMarker*>> found;
    for (const LevelMarker& m : markers) {
        std::string_view n = m.name;
        // A name equal to the prefix has no number and is skipped.
        if (n.size() <= prefix.size() || n.substr(0, prefix.size()) != prefix) continue;
        std::string_view digits = n.substr(prefix.size());
        long number = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole rest of the name must be a number that fits a long, so "spawn2b" does not
        // match the prefix "spawn".
        if (ec == std::errc() && ptr == digits.data() + digits.size()) found.push_back({number, &m});
    }
    // Sorted by value, so 10 follows 9; equal numbers such as "1" and "01" keep plan order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const LevelMarker*> result;
    for (const auto& f : found) result.push_back(f.second);
    return result;
}

TriangleSoup LevelPlan::ColliderSoup() const {
    TriangleSoup soup;
    // The floor must stay first: BuildNavSource marks walkable triangles by their position in this
    // list.
    AppendSoup(soup, floor);
    AppendSoup(soup, walls);
    AppendSoup(soup, ceiling);
    AppendSoup(soup, doorFrames);
    return soup;
}

NavSource LevelPlan::BuildNavSource() const {
    NavSource nav;
    nav.geometry = ColliderSoup();
    nav.walkable.assign(nav.geometry.TriangleCount(), 0);
    // Only the leading floor triangles, ramps included, can be walked on; walls, ceilings and door
    // frames keep 0.
    std::fill(nav.walkable.begin(), nav.walkable.begin() + static_cast<std::ptrdiff_t>(floor.TriangleCount()), uint8_t{1});
    nav.doors = doors;
    return nav;
}

} // namespace dr

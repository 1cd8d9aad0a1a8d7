#pragma once
// The autoplayer's reading of a level's plan and of ways on its floor: plain geometry on the
// floor (y left out), the plan's cells and rooms, and how each room opens to the rest.
#include <algorithm>
#include <vector>

#include "engine/level/LevelPlan.h"
#include "engine/math/Math.h"

namespace dr::bot {

float Yaw(const Vec3& v);          // degrees about +Y, 0 along +Z
float WrapAngle(float degrees);    // into [-180, 180]
float Flat(const Vec3& a, const Vec3& b);
float PathLength(const std::vector<Vec3>& path);
// The distance from p to the segment a-b, on the floor.
float FlatSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b);
// The nearest a way comes to p, on the floor (a one-point way: that point's distance).
float PathClearance(const std::vector<Vec3>& path, const Vec3& p);
// The point `at` along a way on the floor (its end when the way is shorter).
Vec3 PointAlong(const std::vector<Vec3>& path, float at);

// The plan as the bot walks it.
class FloorPlan {
public:
    explicit FloorPlan(const LevelPlan& plan);
    const LevelPlan& Plan() const { return m_plan; }
    int Columns() const { return m_plan.columns; }
    // Cells are numbered floor by floor (a plan of one floor has only the first): floor f's cell
    // (col, row) is f * PerFloor() + row * Columns() + col.
    int Floors() const { return std::max<int>(1, int(m_plan.floors.size())); }
    int PerFloor() const { return m_plan.columns * m_plan.rows; }
    int CellCount() const { return PerFloor() * Floors(); }
    int Index(int col, int row) const { return row * m_plan.columns + col; }
    int Index(int floor, int col, int row) const { return floor * PerFloor() + row * m_plan.columns + col; }
    int FloorOfCell(int cell) const { return cell / PerFloor(); }
    int ColumnOf(int cell) const { return (cell % PerFloor()) % m_plan.columns; }
    int RowOf(int cell) const { return (cell % PerFloor()) / m_plan.columns; }
    CellKind KindOf(int cell) const { return m_plan.CellAt(FloorOfCell(cell), ColumnOf(cell), RowOf(cell)); }
    // The floor a position stands on (0 in a plan of one floor).
    int FloorOf(const Vec3& p) const { return m_plan.FloorOf(p); }
    // A cell's centre on its floor.
    Vec3 CellCentre(int cell) const {
        const int floor = FloorOfCell(cell);
        Vec3 c = m_plan.CellCentre(ColumnOf(cell), RowOf(cell));
        if (floor > 0) c.y = m_plan.FloorY(floor);
        return c;
    }
    // The cell of a position, on its floor; -1 off the grid.
    int CellOf(const Vec3& p) const;
    bool IsCrawl(const Vec3& p) const;
    bool NearCrawl(int cell) const; // it or one of its eight neighbours is a crawl cell
    // The room a cell lies in: the smallest that holds it (the spine crosses the corridor); -1.
    int RoomOf(int cell) const;
    // Per room: how many ways lead out of it (walkable cells along its edges outside it, crawl
    // spaces aside: a crawl space is no way out from an enemy, who waits at the mouth), and the
    // cell of one of them.
    int Exits(int room) const { return m_exits[size_t(room)]; }
    int ExitCell(int room) const { return m_exitCell[size_t(room)]; }
    // How far along a way it first comes into a crawl space (-1: it never does).
    float CrawlEntry(const std::vector<Vec3>& path) const;

private:
    const LevelPlan& m_plan;
    std::vector<int> m_exits, m_exitCell;
};

} // namespace dr::bot

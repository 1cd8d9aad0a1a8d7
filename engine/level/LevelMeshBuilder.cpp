// Turns a parsed level plan into its floor, ceiling and wall meshes: merged rectangles per
// height, wall faces where a walkable cell meets something solid, and door jambs.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "engine/level/LevelPlanDetail.h"

namespace dr::level_detail {

namespace {

Vec2 WorldUv(const Vec3& p, const Vec3& n) {
    if (std::abs(n.y) > 0.5f) return {p.x, p.z};
    // Horizontal coordinate that runs to the right of someone looking at the wall.
    if (std::abs(n.z) > 0.5f) return {n.z < 0.f ? p.x : -p.x, p.y};
    return {n.x > 0.f ? p.z : -p.z, p.y};
}

// A rectangle from `origin` spanned by u and v, facing `normal`; winding fixed to the normal.
void AddQuad(LevelMesh& mesh, const Vec3& origin, Vec3 u, Vec3 v, const Vec3& normal) {
    if (glm::dot(glm::cross(u, v), normal) < 0.f) std::swap(u, v);
    if (glm::length(glm::cross(u, v)) <= 1e-8f) return; // degenerate: nothing to see
    auto base = static_cast<uint32_t>(mesh.positions.size());
    const Vec3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
    for (const Vec3& c : corners) {
        mesh.positions.push_back(c);
        mesh.normals.push_back(normal);
        mesh.uvs.push_back(WorldUv(c, normal));
    }
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

class LevelMeshBuilder {
public:
    explicit LevelMeshBuilder(LevelPlan& plan) : m_plan(plan) {}

    void Build() {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const float rows = static_cast<float>(m_plan.rows);
        auto rectOrigin = [&](int c0, int r1) { return Vec3(static_cast<float>(c0) * cs, 0.f, (rows - 1.f - static_cast<float>(r1)) * cs); };

        // Floors: one height everywhere; door cells with jambs are drawn with their door, stairs
        // as ramps below.
        MergeRects([&](int c, int r) -> std::optional<float> {
            if (!m_plan.IsWalkable(c, r) || JambDoor(c, r) || m_plan.CellAt(c, r) == CellKind::Stair) return std::nullopt;
            return 0.f;
        }, [&](int c0, int r0, int c1, int r1, float) {
            Vec3 o = rectOrigin(c0, r1) + Vec3(0.f, fy, 0.f);
            AddQuad(m_plan.floor, o, Vec3(static_cast<float>(c1 - c0 + 1) * cs, 0, 0), Vec3(0, 0, static_cast<float>(r1 - r0 + 1) * cs), kUp);
        });
        // Ceilings: merged per height. A flight is open up to the floor above (its stairwell has
        // that floor's ceiling).
        MergeRects([&](int c, int r) -> std::optional<float> {
            if (!Open(c, r) || JambDoor(c, r) || m_plan.CellAt(c, r) == CellKind::Stair) return std::nullopt;
            return CeilHeight(c, r);
        }, [&](int c0, int r0, int c1, int r1, float h) {
            Vec3 o = rectOrigin(c0, r1) + Vec3(0.f, fy + h, 0.f);
            AddQuad(m_plan.ceiling, o, Vec3(static_cast<float>(c1 - c0 + 1) * cs, 0, 0), Vec3(0, 0, static_cast<float>(r1 - r0 + 1) * cs), -kUp);
        });

        BuildWallFaces();
        for (const DoorOpening& d : m_plan.doors)
            if (JambDoor(d.column, d.row)) BuildJambDoor(d);
        for (const LevelStair& stair : m_plan.stairs)
            if (stair.bottomY == m_plan.floorY) BuildRamp(stair);
    }

private:
    // Open space on this floor: walkable cells and stairwells (the opening over a flight).
    bool Open(int c, int r) const { return m_plan.IsWalkable(c, r) || m_plan.CellAt(c, r) == CellKind::Stairwell; }

    // A flight's floor: one sloped rectangle from the foot (this floor) to the head (the floor above).
    void BuildRamp(const LevelStair& stair) {
        const float cs = m_plan.cellSize;
        const float rows = static_cast<float>(m_plan.rows);
        const float x0 = static_cast<float>(stair.column0) * cs, x1 = static_cast<float>(stair.column1 + 1) * cs;
        const float z0 = (rows - 1.f - static_cast<float>(stair.row1)) * cs, z1 = (rows - static_cast<float>(stair.row0)) * cs;
        auto corner = [&](float x, float z) {
            Vec3 p(x, 0.f, z);
            p.y = stair.HeightAt(p);
            return p;
        };
        const Vec3 a = corner(x0, z0), b = corner(x1, z0), d = corner(x0, z1);
        const Vec3 u = b - a, v = d - a;
        Vec3 n = glm::normalize(glm::cross(u, v));
        if (n.y < 0.f) n = -n;
        AddQuad(m_plan.floor, a, u, v, n);
    }

    size_t Index(int c, int r) const { return static_cast<size_t>(r) * static_cast<size_t>(m_plan.columns) + static_cast<size_t>(c); }

    // A door narrower than its cell: jambs fill the sides, so its cell is drawn on its own.
    const DoorOpening* JambDoor(int c, int r) const {
        if (m_plan.CellAt(c, r) != CellKind::Door) return nullptr;
        for (const DoorOpening& d : m_plan.doors)
            if (d.column == c && d.row == r) return d.width < m_plan.cellSize - 1e-4f ? &d : nullptr;
        return nullptr;
    }

    // Ceiling height over a walkable cell, above the floor.
    float CeilHeight(int c, int r) const { return m_plan.CeilingAt(c, r) - m_plan.floorY; }

    // Covers cells for which key() gives a value with as few rectangles as the greedy sweep finds.
    template <class Key, class Emit>
    void MergeRects(Key key, Emit emit) const {
        const int cols = m_plan.columns, rows = m_plan.rows;
        std::vector<char> used(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                auto k = key(c, r);
                if (!k || used[Index(c, r)]) continue;
                int c1 = c;
                while (c1 + 1 < cols && !used[Index(c1 + 1, r)] && key(c1 + 1, r) == k) ++c1;
                int r1 = r;
                for (;;) {
                    if (r1 + 1 >= rows) break;
                    bool rowOk = true;
                    for (int x = c; x <= c1 && rowOk; ++x) rowOk = !used[Index(x, r1 + 1)] && key(x, r1 + 1) == k;
                    if (!rowOk) break;
                    ++r1;
                }
                for (int y = r; y <= r1; ++y)
                    for (int x = c; x <= c1; ++x) used[Index(x, y)] = 1;
                emit(c, r, c1, r1, *k);
            }
    }

    // The vertical face on side s of walkable cell (c, r), seen from inside the cell, as a
    // height span above the floor; none when nothing solid is there.
    std::optional<std::pair<float, float>> FaceSpan(int c, int r, Side s) const {
        if (!Open(c, r) || JambDoor(c, r)) return std::nullopt;
        int nc = c + SideDc(s), nr = r + SideDr(s);
        float top = CeilHeight(c, r);
        CellKind n = m_plan.CellAt(nc, nr);
        if (n == CellKind::Wall || n == CellKind::Outside) return std::pair{0.f, top};
        float nTop = CeilHeight(nc, nr);
        if (nTop < top - 1e-5f) return std::pair{nTop, top}; // the step down to a lower ceiling
        return std::nullopt;
    }

    void BuildWallFaces() {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const float rows = static_cast<float>(m_plan.rows);
        // Faces on north/south edges run along a grid row; east/west ones along a column.
        for (Side s : kSides) {
            bool alongRow = s == Side::North || s == Side::South;
            int lines = alongRow ? m_plan.rows : m_plan.columns;
            int length = alongRow ? m_plan.columns : m_plan.rows;
            Vec3 normal = -SideDir(s);
            for (int line = 0; line < lines; ++line) {
                int i = 0;
                while (i < length) {
                    auto cellOf = [&](int k) { return alongRow ? std::pair{k, line} : std::pair{line, k}; };
                    auto [c, r] = cellOf(i);
                    auto span = FaceSpan(c, r, s);
                    if (!span) {
                        ++i;
                        continue;
                    }
                    int j = i;
                    while (j + 1 < length) {
                        auto [c2, r2] = cellOf(j + 1);
                        if (FaceSpan(c2, r2, s) != span) break;
                        ++j;
                    }
                    float bottom = fy + span->first, height = span->second - span->first;
                    if (alongRow) {
                        // Edge z of this row's north or south side; x from cell i to j.
                        float z = (rows - static_cast<float>(line) - (s == Side::North ? 0.f : 1.f)) * cs;
                        AddQuad(m_plan.walls, Vec3(static_cast<float>(i) * cs, bottom, z),
                                Vec3(static_cast<float>(j - i + 1) * cs, 0, 0), Vec3(0, height, 0), normal);
                    } else {
                        float x = (static_cast<float>(line) + (s == Side::East ? 1.f : 0.f)) * cs;
                        // Rows i..j run southward: z from the south edge of row j up.
                        float z0 = (rows - 1.f - static_cast<float>(j)) * cs;
                        AddQuad(m_plan.walls, Vec3(x, bottom, z0), Vec3(0, 0, static_cast<float>(j - i + 1) * cs),
                                Vec3(0, height, 0), normal);
                    }
                    i = j + 1;
                }
            }
        }
    }

    void BuildJambDoor(const DoorOpening& d) {
        const float cs = m_plan.cellSize;
        const float fy = m_plan.floorY;
        const bool alongZ = d.axis == DoorAxis::Z;
        const Vec3 acrossDir = alongZ ? kRight : kForward;
        const Vec3 alongDir = alongZ ? kForward : kRight;
        const float acrossCentre = alongZ ? d.centre.x : d.centre.z;
        const float alongCentre = alongZ ? d.centre.z : d.centre.x;
        // Local (across, along, y) to world.
        auto P = [&](float a, float l, float y) { return acrossDir * a + alongDir * l + Vec3(0, y, 0); };
        const float a0 = acrossCentre - cs * 0.5f, a1 = acrossCentre + cs * 0.5f;
        const float oa = acrossCentre - d.width * 0.5f, ob = acrossCentre + d.width * 0.5f;
        const float l0 = alongCentre - cs * 0.5f, l1 = alongCentre + cs * 0.5f;
        const float top = fy + d.height;

        AddQuad(m_plan.floor, P(oa, l0, fy), acrossDir * (ob - oa), alongDir * cs, kUp);
        // The frame: the lintel's underside and the inner faces of the jambs, facing the opening.
        AddQuad(m_plan.doorFrames, P(oa, l0, top), acrossDir * (ob - oa), alongDir * cs, -kUp);
        AddQuad(m_plan.doorFrames, P(oa, l0, fy), alongDir * cs, Vec3(0, d.height, 0), acrossDir);
        AddQuad(m_plan.doorFrames, P(ob, l0, fy), alongDir * cs, Vec3(0, d.height, 0), -acrossDir);

        for (int sign : {-1, 1}) {
            // The walkable neighbour on this side of the passage.
            int nc = d.column, nr = d.row;
            if (alongZ) nr -= sign; // +Z is the previous row
            else nc += sign;
            float neighbourTop = CeilHeight(nc, nr);
            float edge = sign > 0 ? l1 : l0;
            Vec3 outward = alongDir * static_cast<float>(sign);
            float jambTop = std::min(d.height, neighbourTop);
            AddQuad(m_plan.walls, P(a0, edge, fy), acrossDir * (oa - a0), Vec3(0, jambTop, 0), outward);
            AddQuad(m_plan.walls, P(ob, edge, fy), acrossDir * (a1 - ob), Vec3(0, jambTop, 0), outward);
            if (neighbourTop < d.height - 1e-5f)
                AddQuad(m_plan.walls, P(oa, edge, fy + neighbourTop), acrossDir * (ob - oa),
                        Vec3(0, d.height - neighbourTop, 0), -outward);
        }
    }

    LevelPlan& m_plan;
};

} // namespace

void BuildLevelMeshes(LevelPlan& plan) { LevelMeshBuilder(plan).Build(); }

} // namespace dr::level_detail

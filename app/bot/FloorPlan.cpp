/*
 * Works on the floor plane, x and z, except PathLength, which also counts climbs. The free
 * functions measure points and paths. The class turns positions into cell numbers and looks those
 * up in the plan it was built on. Its constructor walks round each room once, so that later exit
 * lookups are plain array reads indexed like plan.rooms.
 */
#include "app/bot/FloorPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dr::bot {

float Yaw(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

// Both ends stay as they are: 540 becomes 180, and -180 is not turned into 180.
float WrapAngle(float a) {
    while (a > 180.f) a -= 360.f;
    while (a < -180.f) a += 360.f;
    return a;
}

float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

float PathLength(const std::vector<Vec3>& path) {
    float sum = 0.f;
    for (size_t i = 1; i < path.size(); ++i) sum += glm::length(path[i] - path[i - 1]);
    return sum;
}

float FlatSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec2 P(p.x, p.z), A(a.x, a.z), B(b.x, b.z);
    const Vec2 ab = B - A;
    const float len2 = glm::dot(ab, ab);
    // Share of the segment at which p's foot falls, held to its ends. With a (0, 0), b (4, 0) and
    // p (7, 4), 28 / 16 is cut to 1, so the distance is 5, to b. A segment of no length counts as
    // the point a.
    const float t = len2 > 1e-8f ? std::clamp(glm::dot(P - A, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(P - (A + ab * t));
}

float PathClearance(const std::vector<Vec3>& path, const Vec3& p) {
    // An empty path keeps this value, so it counts as clear of everything.
    float best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < path.size(); ++i) best = std::min(best, FlatSegmentDistance(p, path[i - 1], path[i]));
    if (path.size() == 1) best = Flat(path[0], p);
    return best;
}

Vec3 PointAlong(const std::vector<Vec3>& p, float at) {
    for (size_t i = 1; i < p.size(); ++i) {
        const float len = Flat(p[i], p[i - 1]);
        // With legs of 3 and 4 and `at` 5, the first leg takes off 3 and the point lies 2 / 4
        // along the second. Height is blended too.
        if (at <= len) return p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? at / len : 0.f);
        at -= len;
    }
    return p.empty() ? Vec3(0.f) : p.back();
}

// The plan is held by reference and must outlive this object.
FloorPlan::FloorPlan(const LevelPlan& plan) : m_plan(plan) {
    for (const LevelRoom& r : plan.rooms) {
        int exits = 0, exitCell = 0;
        for (int row = r.row0 - 1; row <= r.row1 + 1; ++row)
            for (int col = r.column0 - 1; col <= r.column1 + 1; ++col) {
                if (r.ContainsCell(col, row) || !plan.IsWalkable(r.floor, col, row) || plan.CellAt(r.floor, col, row) == CellKind::Crawl)
                    continue;
                // Corners touch no room cell along an edge.
                const bool side = (col >= r.column0 && col <= r.column1) || (row >= r.row0 && row <= r.row1);
                // The last cell in row order wins. A room without exits keeps cell 0, a real cell
                // number, so check Exits first.
                if (side) ++exits, exitCell = Index(r.floor, col, row);
            }
        m_exits.push_back(exits);
        m_exitCell.push_back(exitCell);
    }
}

int FloorPlan::CellOf(const Vec3& p) const {
    int col = 0, row = 0;
    return m_plan.CellOf(p, col, row) ? Index(FloorOf(p), col, row) : -1;
}

bool FloorPlan::IsCrawl(const Vec3& p) const {
    int col = 0, row = 0;
    return m_plan.CellOf(p, col, row) && m_plan.CellAt(FloorOf(p), col, row) == CellKind::Crawl;
}

bool FloorPlan::NearCrawl(int cell) const {
    if (cell < 0) return false;
    const int floor = FloorOfCell(cell), col = ColumnOf(cell), row = RowOf(cell);
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (m_plan.CellAt(floor, col + dc, row + dr) == CellKind::Crawl) return true;
    return false;
}

int FloorPlan::RoomOf(int cell) const {
    if (cell < 0) return -1;
    const int floor = FloorOfCell(cell), col = ColumnOf(cell), row = RowOf(cell);
    int best = -1, bestArea = std::numeric_limits<int>::max();
    for (size_t i = 0; i < m_plan.rooms.size(); ++i) {
        const LevelRoom& r = m_plan.rooms[i];
        const int area = (r.column1 - r.column0 + 1) * (r.row1 - r.row0 + 1);
        // On equal areas the earlier room stays.
        if (r.floor == floor && r.ContainsCell(col, row) && area < bestArea) best = int(i), bestArea = area;
    }
    return best;
}

float FloorPlan::CrawlEntry(const std::vector<Vec3>& p) const {
    float along = 0.f;
    for (size_t i = 1; i < p.size(); ++i) {
        const float len = Flat(p[i], p[i - 1]);
        // Sampled in steps, so the result can lie up to 0.25 past the mouth.
        for (float t = 0.f; t <= len; t += 0.25f) {
            const Vec3 q = p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? t / len : 0.f);
            if (IsCrawl(q)) return along + t;
        }
        along += len;
    }
    return -1.f;
}

} // namespace dr::bot

/*
 * Turns level triangles into a single-tile Detour navigation mesh, or reads that tile back from a
 * cache file, and answers path, ray and nearest-point queries on it. A build checks its config and
 * input, then takes tile bytes from the cache when hashes and structure agree, else from the
 * Recast pipeline; both routes end in the same adoption step, which swaps in mesh, query and door
 * table together. Queries share one filter that demands the walk flag and refuses the closed flag,
 * so shutting a door only changes polygon flags. Two version counters let users of the mesh notice
 * door changes and rebuilds.
 */
#include "engine/nav/NavMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "DetourAlloc.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "Recast.h"
#include "engine/core/Log.h"
#include "engine/core/TextFile.h"

namespace dr {

namespace {

// Recast areas 1..62 are free for doors (0 is unwalkable, 63 is plain floor). Doors beyond 62
// reuse area numbers; door polygons of one area are told apart by their footprints.
constexpr unsigned char kFirstDoorArea = 1;
constexpr int kDoorAreaCount = RC_WALKABLE_AREA - kFirstDoorArea;
// This is also Detour's own limit, DT_VERTS_PER_POLYGON; dtCreateNavMeshData refuses polygon
// meshes with more corners per polygon.
constexpr int kVertsPerPoly = 6;
constexpr int kMaxGridSide = 4096; // cells; keeps one tile's memory bounded
// Size of the query's search node pool. A search that uses it up ends with the best partial path
// so far, which FindPath handles like an unreachable goal.
constexpr int kQueryNodes = 4096;
// Contours with more corners than this are cut into monotone regions instead (BuildTileData).
constexpr int kMaxContourCorners = 256;
// Corridors of this length live on the stack in FindPath and Raycast. Detour keeps the first part
// of a longer path, so its last polygon is not the goal's and FindPath takes it for a partial one.
constexpr int kMaxPathPolys = 1024;
// A straight path with more corners is cut off here, and the points found up to then are returned.
constexpr int kMaxStraightPath = 256;
constexpr char kCacheMagic[4] = {'D', 'R', 'N', 'M'};
// Goes into both the file header and InputHash. Raise it when the layout or the meaning of the
// data changes, so that ReadCache turns older files down.
constexpr uint32_t kCacheVersion = 1;
// magic, version, input hash, data hash, data size
constexpr uintmax_t kCacheHeaderSize = 4 + sizeof(uint32_t) + 2 * sizeof(uint64_t) + sizeof(uint32_t);

// Door 0 gets area 1, door 61 gets area 62, and door 62 wraps round to area 1 again. The number
// depends on the door's place in the input list, not on its id.
unsigned char DoorArea(size_t doorIndex) {
    return static_cast<unsigned char>(kFirstDoorArea + doorIndex % kDoorAreaCount);
}

bool IsDoorArea(unsigned char area) { return area >= kFirstDoorArea && area < RC_WALKABLE_AREA; }

std::string Fmt(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Sends Recast's own warnings and errors to our log.
class RecastLog : public rcContext {
public:
    RecastLog() : rcContext(true) { enableTimer(false); }

protected:
    // A negative length counts as zero, since cast to size_t it would become a huge string size.
    // Progress messages are dropped before any text is built.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_PROGRESS) return;
        std::string text = "NavMesh: Recast: " + std::string(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR) Log::Error(text);
        else Log::Warning(text);
    }
};

// Running 64-bit hash: each byte is xored in and then multiplied through, so the order of the
// bytes counts. Its results are stored in cache files, so a change to either constant makes
// existing caches fail to match.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the raw memory of the value, so T must have no padding bytes: their content is not
    // fixed and equal values could then hash differently.
    template <class T> void Pod(const T& v) { Bytes(&v, sizeof v); }
};

// Returns the first reason to refuse the config, or nothing when it can be used. BuildTileData
// divides by the cell sizes and relies on this having run.
std::optional<std::string> CheckConfig(const NavBuildConfig& c) {
    const float values[] = {c.cellSize, c.cellHeight, c.agentRadius, c.agentHeight, c.agentMaxClimb, c.agentMaxSlope,
                            c.regionMinSize, c.regionMergeSize, c.edgeMaxLength, c.edgeMaxError,
                            c.detailSampleDistance, c.detailSampleMaxError};
    // This has to come before the range checks: a NaN compares false with everything, so it would
    // pass each of the tests below.
    for (float v : values)
        if (!std::isfinite(v)) return "config has a non-finite value";
    if (c.cellSize <= 0.f || c.cellHeight <= 0.f) return "cell size and cell height must be > 0";
    if (c.agentHeight <= 0.f) return "agent height must be > 0";
    if (c.agentRadius < 0.f || c.agentMaxClimb < 0.f) return "agent radius and climb must be >= 0";
    if (c.agentMaxSlope < 0.f || c.agentMaxSlope > 90.f) return "agent max slope must be within 0..90 degrees";
    // detailSampleDistance is left out on purpose of this list of limits: BuildTileData turns
    // anything below 0.9, negatives included, into 0.
    if (c.regionMinSize < 0.f || c.regionMergeSize < 0.f || c.edgeMaxLength < 0.f || c.edgeMaxError < 0.f ||
        c.detailSampleMaxError < 0.f)
        return "region sizes, edge limits and detail error must be >= 0";
    return std::nullopt;
}

// Returns the first fault found, or nothing. Later steps index and cast without checks of their
// own: BuildTileData reads the first vertex directly and turns counts and indices into int.
std::optional<std::string> CheckInput(const NavMeshInput& in) {
    if (in.vertices.empty() || in.indices.empty()) return "no triangles in the input";
    if (in.indices.size() % 3 != 0)
        return "index count " + std::to_string(in.indices.size()) + " is not a multiple of 3";
    // Recast takes its counts as int. As every index is also below the vertex count, this makes
    // the indices fit an int too.
    if (in.vertices.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        in.indices.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return "too many vertices or indices";
    for (size_t i = 0; i < in.vertices.size(); ++i)
        if (!Finite(in.vertices[i])) return "vertex " + std::to_string(i) + " is not finite";
    for (size_t i = 0; i < in.indices.size(); ++i)
        if (in.indices[i] >= in.vertices.size())
            return "index " + std::to_string(i) + " (" + std::to_string(in.indices[i]) + ") is out of range (" +
                   std::to_string(in.vertices.size()) + " vertices)";
    for (size_t i = 0; i < in.obstacles.size(); ++i) {
        const NavObstacleBox& b = in.obstacles[i];
        if (!Finite(b.min) || !Finite(b.max) || b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z)
            return "obstacle " + std::to_string(i) + " needs finite corners with min <= max";
    }
    // Ids must be unique because Adopt keys its door table by id; two doors with one id would
    // share a single entry and open and shut together.
    std::unordered_set<int> ids;
    for (const NavDoorArea& d : in.doors) {
        const std::string name = "door " + std::to_string(d.id);
        // Adopt uses -1 for "no door found", so a negative id could not be told apart from it.
        if (d.id < 0) return name + ": id must be >= 0";
        if (!ids.insert(d.id).second) return name + ": id used twice";
        if (d.footprint.size() < 3) return name + ": footprint needs at least 3 points";
        for (const Vec3& p : d.footprint)
            if (!Finite(p)) return name + ": footprint point is not finite";
        if (!std::isfinite(d.minY) || !std::isfinite(d.maxY) || d.maxY < d.minY)
            return name + ": needs finite minY <= maxY";
    }
    return std::nullopt;
}

// 2D (XZ) point-in-convex-polygon test that accepts either winding, and a distance for
// points outside (0 inside).
float DistanceToFootprint(const std::vector<Vec3>& poly, float x, float z) {
    bool inside = false;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec3& a = poly[i];
        const Vec3& b = poly[j];
        // Even-odd rule: each edge crossed by a ray towards +X flips the result. One end is
        // compared strictly and the other not, so a corner shared by two edges counts once, and
        // the division never meets a.z equal to b.z.
        if (((a.z > z) != (b.z > z)) && (x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x)) inside = !inside;
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        // Projects the point onto the edge as a fraction of its length; an edge of no length falls
        // back to its corner a. For the square from (0, 0) to (2, 2) and the point (3, 1), the
        // edge at x = 2 gives t = 0.5 and a distance of 1, which is the result.
        float t = len2 > 0.f ? ((x - a.x) * ex + (z - a.z) * ez) / len2 : 0.f;
        t = std::clamp(t, 0.f, 1.f);
        const float dx = a.x + ex * t - x, dz = a.z + ez * t - z;
        best = std::min(best, std::sqrt(dx * dx + dz * dz));
    }
    return inside ? 0.f : best;
}

// Copies the value out rather than casting the pointer, because bytes in a vector are not objects
// of type T. The caller must make sure that offset + sizeof(T) lies within the data.
template <class T> T At(const std::vector<unsigned char>& data, size_t offset) {
    T v;
    std::memcpy(&v, data.data() + offset, sizeof v);
    return v;
}

} // namespace

// Returns what is wrong with the tile, or nothing. The order matters: the counts are bounded
// first, then the section offsets are worked out and compared with the real size, and only then
// are the sections read, so each read stays inside the data.
std::optional<std::string> NavMesh::CheckTileData(const std::vector<unsigned char>& data, const Vec3& boundsMin,
                                                  const Vec3& boundsMax) {
    // The tile layout dtCreateNavMeshData writes. Detour trusts everything in it (counts,
    // indices, coordinates), so data read back from a file is checked here before Detour sees it.
    if (data.size() < sizeof(dtMeshHeader)) return "is shorter than a mesh header";
    const dtMeshHeader h = At<dtMeshHeader>(data, 0);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return "holds no Detour mesh of this version";
    if (h.x != 0 || h.y != 0 || h.layer != 0) return "holds a tile other than the level's one";
    // The ceiling also keeps the arithmetic below in range: 2^24 polygons times 6 links is about
    // 100 million, which still fits an int.
    const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                          h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    for (int n : counts)
        if (n < 0 || n > (1 << 24)) return "has a count out of range";
    if (h.polyCount == 0 || h.vertCount < 3) return "has no polygons";
    // We build no off-mesh connections; their polygons come after the ground ones.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount) return "has off-mesh connections";
    // Detour rebuilds the links itself, but needs room for at least one.
    if (h.maxLinkCount < 1 || h.maxLinkCount > h.polyCount * DT_VERTS_PER_POLYGON)
        return "has a link count that does not fit its polygons";
    if (h.detailMeshCount != h.polyCount) return "has a detail mesh count other than its polygon count";
    // Detour reserves two nodes per polygon when the tree is built, so 10 polygons go with exactly
    // 20 nodes; 0 means that there is no tree.
    if (h.bvNodeCount != 0 && h.bvNodeCount != 2 * h.polyCount) return "has a bounding-volume tree of the wrong size";

    // Detour pads each section to a multiple of four bytes: 5 becomes 8, while 8 stays 8.
    auto align4 = [](uint64_t x) { return (x + 3) & ~uint64_t(3); };
    // The sections follow one another in this fixed order, each starting where the padded one
    // before it ends. The sums are 64-bit so that large counts cannot wrap round and match the
    // real size by accident.
    const uint64_t vertsAt = align4(sizeof(dtMeshHeader));
    const uint64_t polysAt = vertsAt + align4(sizeof(float) * 3 * uint64_t(h.vertCount));
    const uint64_t linksAt = polysAt + align4(sizeof(dtPoly) * uint64_t(h.polyCount));
    const uint64_t detailMeshesAt = linksAt + align4(sizeof(dtLink) * uint64_t(h.maxLinkCount));
    const uint64_t detailVertsAt = detailMeshesAt + align4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
    const uint64_t detailTrisAt = detailVertsAt + align4(sizeof(float) * 3 * uint64_t(h.detailVertCount));
    const uint64_t bvAt = detailTrisAt + align4(4 * uint64_t(h.detailTriCount));
    const uint64_t offMeshAt = bvAt + align4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
    const uint64_t size = offMeshAt + align4(sizeof(dtOffMeshConnection) * uint64_t(h.offMeshConCount));
    // Equality, not just "large enough": once it holds, any element whose index is below its
    // header count can be read from its section.
    if (size != data.size()) return "has a size that does not match its header";

    // Coordinates: finite and inside the level's box (its vertices sit on the cell grid, so up to
    // about a cell outside the input's bounds).
    auto inside = [&](const float* p) {
        // The finite test is needed besides the two comparisons, which are both false for a NaN.
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k]) || p[k] < boundsMin[k] || p[k] > boundsMax[k]) return false;
        return true;
    };
    if (!inside(h.bmin) || !inside(h.bmax) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] || h.bmin[2] > h.bmax[2])
        return "has bounds outside the level";
    // Detour finds tiles by dividing by the tile's width: a sliver of a tile over a whole level
    // makes every query walk millions of empty tile slots.
    if (h.bmax[0] - h.bmin[0] < 0.5f * (boundsMax.x - boundsMin.x) || h.bmax[2] - h.bmin[2] < 0.5f * (boundsMax.z - boundsMin.z))
        return "has bounds narrower than the level";
    const float agent[] = {h.walkableHeight, h.walkableRadius, h.walkableClimb, h.bvQuantFactor};
    for (float v : agent)
        if (!std::isfinite(v) || v < 0.f || v > 1e6f) return "has agent sizes that are not finite";
    // Vertices are three packed floats, hence the stride of 12 bytes here and in the loops below.
    for (int i = 0; i < h.vertCount; ++i) {
        const auto v = At<std::array<float, 3>>(data, size_t(vertsAt) + size_t(i) * 12);
        if (!inside(v.data())) return "has vertex " + std::to_string(i) + " outside the level or not finite";
    }
    for (int i = 0; i < h.detailVertCount; ++i) {
        const auto v = At<std::array<float, 3>>(data, size_t(detailVertsAt) + size_t(i) * 12);
        if (!inside(v.data())) return "has detail vertex " + std::to_string(i) + " outside the level or not finite";
    }
    auto polyAt = [&](int i) { return At<dtPoly>(data, size_t(polysAt) + size_t(i) * sizeof(dtPoly)); };
    auto vertAt = [&](int i) { return At<std::array<float, 3>>(data, size_t(vertsAt) + size_t(i) * 12); };
    for (int i = 0; i < h.polyCount; ++i) {
        const std::string name = "polygon " + std::to_string(i);
        const dtPoly p = polyAt(i);
        if (p.getType() != DT_POLYTYPE_GROUND) return name + " is not a ground polygon";
        if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON) return name + " has a bad corner count";
        // Checks the indices of all corners first, because the convexity and neighbour tests below
        // use them as offsets into the data.
        for (int k = 0; k < p.vertCount; ++k) {
            if (p.verts[k] >= h.vertCount) return name + " names a vertex past the tile's";
            // Neighbour entries are one-based: 0 is an outer edge, n means polygon n - 1, and
            // DT_EXT_LINK marks a link to another tile. So n may equal the polygon count.
            const unsigned short n = p.neis[k];
            if (!(n & DT_EXT_LINK) && n > h.polyCount) return name + " names a neighbour past the tile's polygons";
        }
        // Convex, seen from above (every query assumes it): no turn against the others.
        int turns = 0;
        // Compares the turn at each corner by the sign of a cross product in XZ. For (0, 0), (0,
        // 2), (2, 2) it is 0 * 0 - 2 * 2 = -4, a turn of -1, and the other corners of that square
        // must give -1 as well. Corners that are nearly straight count as 0 and agree with either
        // direction.
        for (int k = 0; k < p.vertCount; ++k) {
            const auto a = vertAt(p.verts[k]), b = vertAt(p.verts[(k + 1) % p.vertCount]),
                       c = vertAt(p.verts[(k + 2) % p.vertCount]);
            const float cross = (b[0] - a[0]) * (c[2] - b[2]) - (b[2] - a[2]) * (c[0] - b[0]);
            const int turn = cross > 1e-4f ? 1 : cross < -1e-4f ? -1 : 0;
            if (turn != 0 && turns != 0 && turn != turns) return name + " is not convex";
            if (turn != 0) turns = turn;
        }
        if (turns == 0) return name + " has no area";
        // A neighbour shares the edge, corner for corner, and names this polygon back: walks
        // from polygon to polygon (rays, paths) then always move on across the mesh.
        for (int k = 0; k < p.vertCount; ++k) {
            const unsigned short n = p.neis[k];
            if (n == 0 || (n & DT_EXT_LINK)) continue;
            const dtPoly q = polyAt(n - 1);
            // The neighbour may have a higher index and not have been checked yet, so its corner
            // count is tested here before it serves as a loop bound and as a divisor.
            if (q.vertCount < 3 || q.vertCount > DT_VERTS_PER_POLYGON)
                return name + " and its neighbour " + std::to_string(n - 1) + " do not share their edge";
            // Polygons wound the same way run along a shared edge in opposite directions. If
            // polygon 3 has the edge 7 to 9 with neighbour entry 5, polygon 4 must have the edge 9
            // to 7 with neighbour entry 4.
            const unsigned short a = p.verts[k], b = p.verts[(k + 1) % p.vertCount];
            bool back = false;
            for (int m = 0; m < q.vertCount && m < DT_VERTS_PER_POLYGON && !back; ++m)
                back = q.verts[m] == b && q.verts[(m + 1) % q.vertCount] == a && q.neis[m] == i + 1;
            if (!back) return name + " and its neighbour " + std::to_string(n - 1) + " do not share their edge";
        }
        const auto d = At<dtPolyDetail>(data, size_t(detailMeshesAt) + size_t(i) * sizeof(dtPolyDetail));
        // Detour's nearest-point query needs at least one triangle per polygon.
        if (d.triCount == 0) return name + " has no detail triangles";
        // Widened to 64 bits because the bases are 32-bit values read from the data, and a sum
        // that wrapped round would look small enough.
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return name + " has a detail mesh outside the tile's";
        bool outline = false;
        // Corner indices of a detail triangle first count the polygon's own corners, then its
        // extra detail vertices: with 4 corners and 2 extra vertices, 0 to 5 are allowed. The
        // fourth byte holds the edge flags.
        for (unsigned t = 0; t < d.triCount; ++t) {
            const size_t at = size_t(detailTrisAt) + (size_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (data[at + size_t(k)] >= p.vertCount + d.vertCount)
                    return name + " has a detail triangle corner past its vertices";
            // Edge flags, two bits an edge: DT_DETAIL_EDGE_BOUNDARY marks the polygon's outline.
            for (int e = 0; e < 3; ++e) outline = outline || ((data[at + 3] >> (2 * e)) & DT_DETAIL_EDGE_BOUNDARY) != 0;
        }
        // The nearest point off a polygon is looked for along its outline's detail edges.
        if (!outline) return name + " has no outline among its detail triangles";
    }
    // The tree is walked from the first node; leaves name polygons, other nodes skip forward.
    for (int i = 0; i < h.bvNodeCount; ++i) {
        const auto n = At<dtBVNode>(data, size_t(bvAt) + size_t(i) * sizeof(dtBVNode));
        // A leaf holds a polygon index of 0 or more. A negative value is the distance to skip when
        // the node's box is missed: node 3 with -4 goes on at node 7. Landing exactly on the node
        // count is allowed, as that ends the walk. The subtraction is 64-bit so that the lowest
        // int does not overflow.
        if (n.i >= 0 ? n.i >= h.polyCount : int64_t(i) - n.i > h.bvNodeCount)
            return "has a bounding-volume node that leads outside the tree";
    }
    return std::nullopt;
}

namespace {

// Owns one Recast object and frees it with the matching rcFree function, so each early return of
// BuildTileData cleans up. It cannot be copied, which would free the object twice; BuildTileData
// swaps the bare pointers of two of them instead.
template <class T, void (*Free)(T*)> struct RcPtr {
    T* p = nullptr;
    explicit RcPtr(T* v) : p(v) {}
    ~RcPtr() { if (p) Free(p); }
    RcPtr(const RcPtr&) = delete;
    RcPtr& operator=(const RcPtr&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

// Goes through Detour's own free function, because the mesh was created with Detour's allocator;
// this also frees tile data handed over with DT_TILE_FREE_DATA.
struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct NavQueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

} // namespace

struct NavMesh::Impl {
    // Polygon references belong to the current mesh only, so Adopt makes new entries with each
    // one. A door starts open, in step with BuildTileData, which sets no closed flag.
    struct Door {
        std::vector<dtPolyRef> polys;
        bool open = true;
    };

    // Declared before the query, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the query goes first.
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;
    dtQueryFilter filter;
    // Keyed by door id. Doors that got no polygons have an entry too, so they can still be opened,
    // shut and asked about.
    std::unordered_map<int, Door> doors;
    bool fromCache = false;
    // Goes up with each real door change and each adopted mesh, while meshVersion goes up only
    // with the latter. Comparing both with remembered values tells a door change from a rebuild.
    uint64_t flagsVersion = 0;
    uint64_t meshVersion = 0;

    // A polygon passes the filter when it has the walk flag and lacks the closed one. Shutting a
    // door thus takes effect in the next query without touching the mesh's shape.
    Impl() {
        filter.setIncludeFlags(kNavFlagWalk);
        filter.setExcludeFlags(kNavFlagClosed);
    }

    // Builds Detour tile data with Recast. Empty on failure (already logged).
    std::vector<unsigned char> BuildTileData(const NavMeshInput& in, const NavBuildConfig& c);
    // Wraps tile data (copied) in a new dtNavMesh + query and maps door polygons. On success
    // replaces the current mesh.
    bool Adopt(const std::vector<unsigned char>& data, const NavMeshInput& in);
    // Per door of the last BuildTileData: whether its footprint held walkable floor before the
    // mesh was kept an agent's radius from the walls.
    std::vector<bool> doorFloor;
};

// Runs Recast's stages in their required order: triangles to voxels, voxels to open floor spans,
// spans to regions, regions to outlines, outlines to polygons with height detail, and last the
// tile bytes. The input must have passed CheckConfig and CheckInput. It also fills doorFloor,
// which Adopt reads afterwards.
std::vector<unsigned char> NavMesh::Impl::BuildTileData(const NavMeshInput& in, const NavBuildConfig& c) {
    RecastLog ctx;
    rcConfig cfg{};
    cfg.cs = c.cellSize;
    cfg.ch = c.cellHeight;
    cfg.walkableSlopeAngle = c.agentMaxSlope;
    // Rounding goes to the strict side: height and radius up, climb down. With cells of 0.25, a
    // height of 1.8 becomes 8 cells (2.0), a climb of 0.4 becomes 1 cell (0.25) and a radius of
    // 0.35 becomes 2 cells (0.5).
    cfg.walkableHeight = static_cast<int>(std::ceil(c.agentHeight / c.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(c.agentMaxClimb / c.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(c.agentRadius / c.cellSize));
    cfg.maxEdgeLen = static_cast<int>(c.edgeMaxLength / c.cellSize);
    cfg.maxSimplificationError = c.edgeMaxError;
    // The config gives the side of a square in cells and Recast wants its area, so a side of 8
    // becomes 64 cells.
    cfg.minRegionArea = static_cast<int>(c.regionMinSize * c.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(c.regionMergeSize * c.regionMergeSize);
    cfg.maxVertsPerPoly = kVertsPerPoly;
    // A distance of 0 turns the extra height samples off. Otherwise the config value counts cells:
    // 6 with a cell size of 0.25 samples every 1.5 units.
    cfg.detailSampleDist = c.detailSampleDistance < 0.9f ? 0.f : c.cellSize * c.detailSampleDistance;
    cfg.detailSampleMaxError = c.cellHeight * c.detailSampleMaxError;

    const int nverts = static_cast<int>(in.vertices.size());
    const int ntris = static_cast<int>(in.indices.size() / 3);
    // Reads the vertices as one plain float array, which relies on Vec3 being three floats with
    // nothing between them.
    const float* verts = &in.vertices[0].x;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // Room above the highest floor so spans there get their full clearance.
    cfg.bmax[1] += c.agentHeight;
    if (cfg.bmax[0] - cfg.bmin[0] < c.cellSize || cfg.bmax[2] - cfg.bmin[2] < c.cellSize) {
        Log::Error("NavMesh: input is degenerate (its bounds are " + Fmt(Vec3(cfg.bmin[0], cfg.bmin[1], cfg.bmin[2])) +
                   " to " + Fmt(Vec3(cfg.bmax[0], cfg.bmax[1], cfg.bmax[2])) + ", narrower than one cell)");
        return {};
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The heightfield holds one column per cell, so the limit allows at most 4096 * 4096, about
    // 16.8 million columns.
    if (cfg.width > kMaxGridSide || cfg.height > kMaxGridSide) {
        Log::Error("NavMesh: level is " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                   " cells, more than " + std::to_string(kMaxGridSide) + " a side; use a larger cell size");
        return {};
    }

    std::vector<int> tris(in.indices.begin(), in.indices.end());
    // Must start out as unwalkable, since rcMarkWalkableTriangles only writes the triangles that
    // are flat enough. The steep ones keep RC_NULL_AREA but are still rasterized below, which is
    // how walls block.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    if (std::none_of(areas.begin(), areas.end(), [](unsigned char a) { return a != RC_NULL_AREA; })) {
        Log::Error("NavMesh: no triangle of the input is walkable floor (all are steeper than " +
                   std::to_string(c.agentMaxSlope) + " degrees, face down or are degenerate)");
        return {};
    }

    RcPtr<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        Log::Error("NavMesh: out of memory for the heightfield");
        return {};
    }
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *solid, cfg.walkableClimb)) {
        Log::Error("NavMesh: could not rasterize the input triangles");
        return {};
    }
    // The order of these filters matters. The first makes low obstacles such as kerbs walkable
    // when they are within climbing height, and it would undo the ledge filter's work if it ran
    // later. The last removes floor without enough headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        Log::Error("NavMesh: could not build the compact heightfield");
        return {};
    }
    // Obstacles before the erosion, so agents keep their radius from them as from walls.
    for (const NavObstacleBox& b : in.obstacles)
        rcMarkBoxArea(&ctx, &b.min.x, &b.max.x, RC_NULL_AREA, *chf);
    // Which doors stand on floor at all. One that does but gets no polygons is narrower than the
    // agent (a wider agent's map closes a narrow door): a fact of this mesh, not a fault of the
    // door. One over no floor is misplaced, and Adopt() says so.
    doorFloor.assign(in.doors.size(), false);
    for (size_t d = 0; d < in.doors.size(); ++d) {
        const NavDoorArea& door = in.doors[d];
        float x0 = std::numeric_limits<float>::max(), z0 = x0, x1 = -x0, z1 = -x0;
        for (const Vec3& p : door.footprint) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
        }
        // Turns the footprint's box into a range of cells cut to the grid; with the grid starting
        // at 0 and cells of 0.25, x = 1.1 falls into cell 4. A footprint wholly off the grid gives
        // a first cell past the last one, so the loops below do not run and the door counts as
        // having no floor.
        const int cx0 = std::max(0, int(std::floor((x0 - chf->bmin[0]) / chf->cs)));
        const int cx1 = std::min(chf->width - 1, int(std::floor((x1 - chf->bmin[0]) / chf->cs)));
        const int cz0 = std::max(0, int(std::floor((z0 - chf->bmin[2]) / chf->cs)));
        const int cz1 = std::min(chf->height - 1, int(std::floor((z1 - chf->bmin[2]) / chf->cs)));
        for (int z = cz0; z <= cz1 && !doorFloor[d]; ++z)
            for (int x = cx0; x <= cx1 && !doorFloor[d]; ++x) {
                const float px = chf->bmin[0] + (float(x) + 0.5f) * chf->cs, pz = chf->bmin[2] + (float(z) + 0.5f) * chf->cs;
                if (DistanceToFootprint(door.footprint, px, pz) > 0.f) continue;
                const rcCompactCell& cell = chf->cells[x + z * chf->width];
                // A column can hold several floors one above the other, so the door's height range
                // decides which of them counts; floor on another storey does not.
                for (unsigned i = cell.index; i < cell.index + unsigned(cell.count); ++i) {
                    const float y = chf->bmin[1] + float(chf->spans[i].y) * chf->ch;
                    if (chf->areas[i] != RC_NULL_AREA && y >= door.minY && y <= door.maxY) doorFloor[d] = true;
                }
            }
    }
    // Has to run before the doors are marked: marking skips cells that are already unwalkable, so
    // a door area cannot bring back floor that lies too close to a wall.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        Log::Error("NavMesh: could not erode the walkable area");
        return {};
    }
    // Regions never cross from one area into another, so marking before they are built gives
    // doorways polygons of their own, which SetDoorOpen can flag without closing the floor next to
    // them. Where footprints overlap, the later door takes the cells.
    for (size_t i = 0; i < in.doors.size(); ++i) {
        const NavDoorArea& d = in.doors[i];
        std::vector<float> poly;
        poly.reserve(d.footprint.size() * 3);
        for (const Vec3& p : d.footprint) poly.insert(poly.end(), {p.x, d.minY, p.z});
        rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(d.footprint.size()), d.minY, d.maxY, DoorArea(i), *chf);
    }
    // The watershed regions need the distance field. The border size is 0 because the level is one
    // tile, with no neighbours to match up with.
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        Log::Error("NavMesh: could not build regions");
        return {};
    }
    RcPtr<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        Log::Error("NavMesh: could not build contours");
        return {};
    }
    // Watershed regions make the best polygons, but a region may enclose holes (a hall full of
    // props), and Recast joins each hole into its region's outline: one contour of thousands of
    // corners, which rcBuildPolyMesh takes time cubic in to cut up (a minute for 500 crates).
    // Then the regions are made again as monotone strips, which never hold a hole.
    int mostCorners = 0;
    for (int i = 0; i < cset->nconts; ++i) mostCorners = std::max(mostCorners, cset->conts[i].nverts);
    // The second pass overwrites the region ids in the compact heightfield, so the outlines have
    // to be traced again from it as well.
    if (mostCorners > kMaxContourCorners) {
        RcPtr<rcContourSet, rcFreeContourSet> strips(rcAllocContourSet());
        if (!strips || !rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
            !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *strips)) {
            Log::Error("NavMesh: could not build contours");
            return {};
        }
        // After the swap the strips are used from here on, and the old contour set is freed as
        // `strips` goes out of scope.
        std::swap(cset.p, strips.p);
    }
    RcPtr<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        Log::Error("NavMesh: could not build polygons");
        return {};
    }
    if (pmesh->npolys == 0) {
        Log::Error("NavMesh: no walkable area is left (floors too small for an agent of radius " +
                   std::to_string(c.agentRadius) + " and height " + std::to_string(c.agentHeight) + "?)");
        return {};
    }
    RcPtr<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
        Log::Error("NavMesh: could not build the height detail");
        return {};
    }
    // The polygon mesh comes without useful flags, and the query filter passes nothing that lacks
    // the walk flag, so each polygon is given its flags here. Door polygons get the walk flag as
    // well, which makes doors start open.
    for (int i = 0; i < pmesh->npolys; ++i) {
        const unsigned char area = pmesh->areas[i];
        pmesh->flags[i] = area == RC_NULL_AREA ? 0 : IsDoorArea(area) ? (kNavFlagWalk | kNavFlagDoor) : kNavFlagWalk;
    }

    // Zeroed fields count: they leave the tile at position 0, 0, layer 0 and without off-mesh
    // connections, which is what CheckTileData asks for when the bytes come back from a cache.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these in scene units, unlike the cell counts that Recast was given above.
    params.walkableHeight = c.agentHeight;
    params.walkableRadius = c.agentRadius;
    params.walkableClimb = c.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navDataSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) {
        Log::Error("NavMesh: Detour could not create the mesh data (" + std::to_string(pmesh->npolys) + " polygons, " +
                   std::to_string(pmesh->nverts) + " vertices)");
        return {};
    }
    // Copied into a vector so that Detour's buffer can go back to dtFree at once, the counterpart
    // of the allocator it came from.
    std::vector<unsigned char> out(navData, navData + navDataSize);
    dtFree(navData);
    return out;
}

// Builds mesh, query and door table in local variables and moves them into place only at the end,
// so a failure on the way leaves the previous mesh working. A successful call starts with all
// doors open, whatever their state was before.
bool NavMesh::Impl::Adopt(const std::vector<unsigned char>& data, const NavMeshInput& in) {
    // Detour writes links into the tile data it is given, so it gets its own copy.
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
    if (!copy) {
        Log::Error("NavMesh: out of memory for the mesh data");
        return false;
    }
    std::memcpy(copy, data.data(), data.size());
    std::unique_ptr<dtNavMesh, NavMeshDeleter> newMesh(dtAllocNavMesh());
    if (!newMesh || dtStatusFailed(newMesh->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
        // A failed init leaves the data with us: dtNavMesh only frees tiles it added.
        dtFree(copy);
        Log::Error("NavMesh: Detour refused the mesh data");
        return false;
    }
    std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> newQuery(dtAllocNavMeshQuery());
    if (!newQuery || dtStatusFailed(newQuery->init(newMesh.get(), kQueryNodes))) {
        Log::Error("NavMesh: could not set up mesh queries");
        return false;
    }

    std::unordered_map<int, Door> newDoors;
    // Makes an entry for each door even if no polygon turns up for it below, so that its id is
    // known to SetDoorOpen and HasDoor.
    for (const NavDoorArea& d : in.doors) newDoors[d.id];
    // Taken as const because Detour's public getTile is the const overload. A mesh set up from a
    // single block of data has its tile at index 0.
    const dtNavMesh& m = *newMesh;
    const dtMeshTile* tile = m.getTile(0);
    const dtPolyRef base = m.getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
        const dtPoly& poly = tile->polys[i];
        const unsigned char area = poly.getArea();
        if (!IsDoorArea(area) || poly.vertCount == 0) continue;
        // The mean of the corners stands for the polygon when it is matched to a footprint; as
        // polygons are convex, it lies inside.
        float cx = 0.f, cz = 0.f;
        for (int v = 0; v < poly.vertCount; ++v) {
            cx += tile->verts[poly.verts[v] * 3 + 0];
            cz += tile->verts[poly.verts[v] * 3 + 2];
        }
        cx /= poly.vertCount;
        cz /= poly.vertCount;
        int bestId = -1;
        float best = std::numeric_limits<float>::max();
        for (size_t d = 0; d < in.doors.size(); ++d) {
            // With more than 62 doors several share an area number: doors 0 and 62 both have area
            // 1, and the polygon goes to the one whose footprint is nearest to its centre. On a
            // tie the earlier door keeps it.
            if (DoorArea(d) != area) continue;
            const float dist = DistanceToFootprint(in.doors[d].footprint, cx, cz);
            if (dist < best) {
                best = dist;
                bestId = in.doors[d].id;
            }
        }
        // A Detour polygon reference is the tile's base with the polygon index in its low bits.
        if (bestId >= 0) newDoors[bestId].polys.push_back(base | static_cast<dtPolyRef>(i));
    }
    // Told when the mesh is built (a cache file holds only what came of it).
    for (size_t d = 0; d < in.doors.size() && doorFloor.size() == in.doors.size(); ++d)
        if (newDoors[in.doors[d].id].polys.empty() && !doorFloor[d])
            Log::Warning("NavMesh: door " + std::to_string(in.doors[d].id) +
                         " covers no walkable floor (check its footprint and heights); it never blocks");
    doorFloor.clear();

    mesh = std::move(newMesh);
    query = std::move(newQuery);
    doors = std::move(newDoors);
    ++meshVersion;
    ++flagsVersion;
    return true;
}

// Rotates the half width and half depth about the up axis and adds them to the centre. At yaw 0, a
// width of 2 and depth of 0.5 around (5, 0, 3) give x from 4 to 6, z from 2.75 to 3.25 and y from
// -0.5 to 0.5, so `centre` should sit at floor height.
NavDoorArea NavDoorArea::Box(int id, const Vec3& centre, float width, float depth, float yawDegrees) {
    const Quat rot = AngleAxis(yawDegrees, kUp);
    const Vec3 hx = rot * Vec3(width * 0.5f, 0.f, 0.f);
    const Vec3 hz = rot * Vec3(0.f, 0.f, depth * 0.5f);
    NavDoorArea d;
    d.id = id;
    // The corners run round the rectangle in turn, as consecutive points are treated as edges when
    // the footprint is tested and marked.
    d.footprint = {centre - hx - hz, centre - hx + hz, centre + hx + hz, centre + hx - hz};
    d.minY = centre.y - 0.5f;
    d.maxY = centre.y + 0.5f;
    return d;
}

// Can be called repeatedly, as the new indices start after the vertices already there. Each min
// must be below its max: with just one pair swapped the floor faces down and is not marked
// walkable.
void NavMeshInput::AddFloor(float minX, float minZ, float maxX, float maxZ, float y) {
    const auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {{minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ}});
    // cross(b - a, c - a) points up for (minX,minZ) -> (minX,maxZ) -> (maxX,maxZ).
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Adds 8 corners and 12 triangles. Corner 6, binary 110, for example, has the lowest x and the
// highest y and z. The top faces up and so can become floor, whereas NavObstacleBox only marks an
// area as unwalkable.
void NavMeshInput::AddBox(const Vec3& mn, const Vec3& mx) {
    const auto b = static_cast<uint32_t>(vertices.size());
    // Corner k has x from bit 0, y from bit 1, z from bit 2.
    for (int k = 0; k < 8; ++k)
        vertices.push_back({(k & 1) ? mx.x : mn.x, (k & 2) ? mx.y : mn.y, (k & 4) ? mx.z : mn.z});
    // Each face as a quad wound so cross(b - a, c - a) points out of the box.
    const uint32_t faces[6][4] = {
        {2, 6, 7, 3}, // top (+Y)
        {0, 1, 5, 4}, // bottom (-Y)
        {1, 3, 7, 5}, // +X
        {0, 4, 6, 2}, // -X
        {4, 5, 7, 6}, // +Z
        {0, 2, 3, 1}, // -Z
    };
    for (const auto& f : faces) indices.insert(indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
}

NavMesh::NavMesh() : m_impl(std::make_unique<Impl>()) {}
// Defined here because destroying m_impl needs the complete Impl type.
NavMesh::~NavMesh() = default;

// Fingerprint of everything that shapes the mesh. Each list is preceded by its length, so moving
// an element from one list to the next changes the hash. Door order counts too, as it decides the
// area numbers.
uint64_t NavMesh::InputHash(const NavMeshInput& input, const NavBuildConfig& c) {
    Fnv f;
    f.Pod(kCacheVersion);
    // A new config field that affects the build belongs in this list; without it, ReadCache would
    // accept a mesh made with another value of that field.
    for (float v : {c.cellSize, c.cellHeight, c.agentRadius, c.agentHeight, c.agentMaxClimb, c.agentMaxSlope,
                    c.regionMinSize, c.regionMergeSize, c.edgeMaxLength, c.edgeMaxError, c.detailSampleDistance,
                    c.detailSampleMaxError})
        f.Pod(v);
    f.Pod(static_cast<uint64_t>(input.vertices.size()));
    if (!input.vertices.empty()) f.Bytes(input.vertices.data(), input.vertices.size() * sizeof(Vec3));
    f.Pod(static_cast<uint64_t>(input.indices.size()));
    if (!input.indices.empty()) f.Bytes(input.indices.data(), input.indices.size() * sizeof(uint32_t));
    f.Pod(static_cast<uint64_t>(input.doors.size()));
    for (const NavDoorArea& d : input.doors) {
        f.Pod(d.id);
        f.Pod(static_cast<uint64_t>(d.footprint.size()));
        for (const Vec3& p : d.footprint) f.Pod(p);
        f.Pod(d.minY);
        f.Pod(d.maxY);
    }
    f.Pod(static_cast<uint64_t>(input.obstacles.size()));
    for (const NavObstacleBox& b : input.obstacles) {
        f.Pod(b.min);
        f.Pod(b.max);
    }
    return f.h;
}

namespace {

uint64_t DataHash(const std::vector<unsigned char>& data) {
    Fnv f;
    f.Bytes(data.data(), data.size());
    return f.h;
}

} // namespace

// Writes the layout that ReadCache takes apart: magic at byte 0, version at 4, input hash at 8,
// data hash at 16, size at 24 and the tile data from 28, which is kCacheHeaderSize. Numbers are
// stored in the machine's own byte order.
std::string NavMesh::CacheFileBytes(uint64_t inputHash, const std::vector<unsigned char>& tileData) {
    const auto size = static_cast<uint32_t>(tileData.size());
    const uint64_t dataHash = DataHash(tileData);
    std::string out(kCacheMagic, 4);
    out.append(reinterpret_cast<const char*>(&kCacheVersion), sizeof kCacheVersion);
    out.append(reinterpret_cast<const char*>(&inputHash), sizeof inputHash);
    out.append(reinterpret_cast<const char*>(&dataHash), sizeof dataHash);
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    out.append(reinterpret_cast<const char*>(tileData.data()), tileData.size());
    return out;
}

namespace {

// Cache files are small (Level1's is about 25 KB); this bounds what a stray file can make us read.
constexpr size_t kMaxCacheBytes = size_t(256) << 20;

// The cache file's tile data when it is a cache of this version for this input, whole, and its
// data passes CheckTileData; otherwise nothing, with at most one line in the log (none when
// there is no file yet).
std::optional<std::vector<unsigned char>> ReadCache(const std::string& path, uint64_t hash, const Vec3& boundsMin,
                                                    const Vec3& boundsMax) {
    std::string bytes, why;
    // Not through a link, never blocking on a FIFO, only a regular file.
    if (!ReadRegularFile(path, kMaxCacheBytes, bytes, why, FileLinks::Refuse)) {
        // A missing file is the normal first run and stays quiet. This depends on the exact
        // wording that ReadRegularFile gives as its reason.
        if (why != "does not exist") Log::Warning("NavMesh: cache " + path + " " + why + "; rebuilding");
        return std::nullopt;
    }
    uint32_t version = 0, size = 0;
    uint64_t storedHash = 0, dataHash = 0;
    // The fields are read only if the whole header is there; a shorter file keeps the zeros and is
    // turned down by the next test, which looks at the length before it compares the magic.
    if (bytes.size() >= kCacheHeaderSize) {
        std::memcpy(&version, bytes.data() + 4, sizeof version);
        std::memcpy(&storedHash, bytes.data() + 8, sizeof storedHash);
        std::memcpy(&dataHash, bytes.data() + 16, sizeof dataHash);
        std::memcpy(&size, bytes.data() + 24, sizeof size);
    }
    if (bytes.size() < kCacheHeaderSize || std::memcmp(bytes.data(), kCacheMagic, 4) != 0 || version != kCacheVersion) {
        Log::Warning("NavMesh: cache " + path + " is not a navigation cache of this version; rebuilding");
        return std::nullopt;
    }
    // Checked before size and checksum, so a cache that is merely out of date after a level edit
    // is reported as information and not as damage.
    if (storedHash != hash) {
        Log::Info("NavMesh: cache " + path + " was built from other input; rebuilding");
        return std::nullopt;
    }
    // The size must match exactly, and the sum is done in uintmax_t so that a size near the 32-bit
    // limit cannot wrap round.
    if (size == 0 || bytes.size() != kCacheHeaderSize + uintmax_t(size)) {
        Log::Warning("NavMesh: cache " + path + " is truncated or has trailing bytes; rebuilding");
        return std::nullopt;
    }
    std::vector<unsigned char> data(bytes.begin() + kCacheHeaderSize, bytes.end());
    if (DataHash(data) != dataHash) {
        Log::Warning("NavMesh: cache " + path + " is damaged (checksum mismatch); rebuilding");
        return std::nullopt;
    }
    // A checksum proves the file is as written, not that what was written makes sense.
    if (auto bad = NavMesh::CheckTileData(data, boundsMin, boundsMax)) {
        Log::Warning("NavMesh: cache " + path + " " + *bad + "; rebuilding");
        return std::nullopt;
    }
    return data;
}

// Failing to write is only a warning, as Build has already adopted the mesh by then; the next run
// simply builds it again.
void WriteCache(const std::string& path, uint64_t hash, const std::vector<unsigned char>& data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // gives the reason.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string why;
    if (!WriteFileAtomically(path, NavMesh::CacheFileBytes(hash, data), why))
        Log::Warning("NavMesh: could not write the cache " + path + ": " + why);
}

} // namespace

// Box that cached coordinates have to lie in, worked out from the input and not from the file. It
// needs at least one vertex, since the limits start out inverted; Build calls it after CheckInput.
void NavMesh::CacheBounds(const NavMeshInput& in, const NavBuildConfig& c, Vec3& mn, Vec3& mx) {
    mn = Vec3(std::numeric_limits<float>::max());
    mx = -mn;
    for (const Vec3& v : in.vertices) {
        mn = glm::min(mn, v);
        mx = glm::max(mx, v);
    }
    // Cells of 0.3 by 0.2 give a margin of 2 * 0.3 + 0.01 = 0.61. The top gets more, because
    // BuildTileData raises its bounds by the agent's height: for a height of 2 that is 0.61 + 2 *
    // 2.2 = 5.01.
    const float margin = 2.f * std::max(c.cellSize, c.cellHeight) + 0.01f;
    mn -= Vec3(margin);
    mx += Vec3(margin, margin + 2.f * (c.agentHeight + c.cellHeight), margin);
}

namespace {

} // namespace

// Returns false without touching the current mesh when config or input is refused or the build
// fails. Cache trouble never makes it fail; it only leads to a full build.
bool NavMesh::Build(const NavMeshInput& input, const NavBuildConfig& config, const std::string& cachePath) {
    // A failed Adopt can leave entries from an earlier build behind. Cleared here, they cannot be
    // taken for this input's doors when the mesh comes from the cache.
    m_impl->doorFloor.clear();
    if (auto err = CheckConfig(config)) {
        Log::Error("NavMesh: " + *err);
        return false;
    }
    if (auto err = CheckInput(input)) {
        Log::Error("NavMesh: " + *err);
        return false;
    }
    const uint64_t hash = cachePath.empty() ? 0 : InputHash(input, config);
    if (!cachePath.empty()) {
        Vec3 boundsMin, boundsMax;
        NavMesh::CacheBounds(input, config, boundsMin, boundsMax);
        if (auto cached = ReadCache(cachePath, hash, boundsMin, boundsMax)) {
            if (m_impl->Adopt(*cached, input)) {
                m_impl->fromCache = true;
                return true;
            }
            Log::Warning("NavMesh: cache " + cachePath + " could not be used; rebuilding");
        }
    }
    std::vector<unsigned char> data = m_impl->BuildTileData(input, config);
    if (data.empty() || !m_impl->Adopt(data, input)) return false;
    m_impl->fromCache = false;
    // Written only after Detour has accepted the data. Adopt worked on its own copy, so these
    // bytes are still the ones BuildTileData returned, without the links Detour adds.
    if (!cachePath.empty()) WriteCache(cachePath, hash, data);
    return true;
}

// Stays true after a later Build that fails, because the earlier mesh is then still in place.
bool NavMesh::IsValid() const { return m_impl->mesh != nullptr; }
bool NavMesh::LoadedFromCache() const { return IsValid() && m_impl->fromCache; }

int NavMesh::PolygonCount() const {
    if (!IsValid()) return 0;
    const dtNavMesh& m = *m_impl->mesh;
    return m.getTile(0)->header->polyCount;
}

Vec3 NavMesh::BoundsMin() const {
    if (!IsValid()) return Vec3(0.f);
    const dtNavMesh& m = *m_impl->mesh;
    const float* b = m.getTile(0)->header->bmin;
    return {b[0], b[1], b[2]};
}

Vec3 NavMesh::BoundsMax() const {
    if (!IsValid()) return Vec3(0.f);
    const dtNavMesh& m = *m_impl->mesh;
    const float* b = m.getTile(0)->header->bmax;
    return {b[0], b[1], b[2]};
}

// False only for an id this mesh does not know, which includes any id before the first successful
// Build. A door without polygons still changes its state and the version, though it blocks
// nothing.
bool NavMesh::SetDoorOpen(int doorId, bool open) {
    auto it = m_impl->doors.find(doorId);
    if (it == m_impl->doors.end()) {
        Log::Warning("NavMesh: SetDoorOpen: no door " + std::to_string(doorId) + " on this mesh");
        return false;
    }
    Impl::Door& door = it->second;
    // Setting the state a door already has leaves FlagsVersion alone, so calling this every frame
    // does not make agents search their paths again.
    if (door.open == open) return true;
    door.open = open;
    for (dtPolyRef ref : door.polys) {
        // Reads the flags first and changes only the closed bit, so the polygon keeps its walk and
        // door flags for when the door opens again.
        unsigned short flags = 0;
        m_impl->mesh->getPolyFlags(ref, &flags);
        flags = open ? static_cast<unsigned short>(flags & ~kNavFlagClosed) : static_cast<unsigned short>(flags | kNavFlagClosed);
        m_impl->mesh->setPolyFlags(ref, flags);
    }
    ++m_impl->flagsVersion;
    return true;
}

// An unknown door counts as not open; HasDoor tells the two cases apart.
bool NavMesh::IsDoorOpen(int doorId) const {
    auto it = m_impl->doors.find(doorId);
    return it != m_impl->doors.end() && it->second.open;
}

bool NavMesh::HasDoor(int doorId) const { return m_impl->doors.count(doorId) != 0; }

std::vector<NavMesh::Polygon> NavMesh::Polygons() const {
    std::vector<Polygon> out;
    const dtNavMesh* mesh = DetourNavMesh();
    if (!mesh) return out;
    for (int t = 0; t < mesh->getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh->getTile(t);
        // Tile slots that are not in use have no header.
        if (!tile || !tile->header) continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            Polygon p;
            p.door = IsDoorArea(poly.getArea());
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* at = &tile->verts[poly.verts[v] * 3];
                p.corners.emplace_back(at[0], at[1], at[2]);
            }
            out.push_back(std::move(p));
        }
    }
    return out;
}

int NavMesh::DoorPolygonCount(int doorId) const {
    auto it = m_impl->doors.find(doorId);
    return it == m_impl->doors.end() ? 0 : static_cast<int>(it->second.polys.size());
}

// Looks within halfExtents to each side of the point and passes over the polygons of shut doors,
// so a point in a shut doorway snaps to floor beside it or finds nothing.
std::optional<Vec3> NavMesh::FindNearest(const Vec3& point, const Vec3& halfExtents) const {
    if (!IsValid() || !Finite(point) || !Finite(halfExtents)) return std::nullopt;
    dtPolyRef ref = 0;
    Vec3 nearest;
    const dtStatus s = m_impl->query->findNearestPoly(&point.x, &halfExtents.x, &m_impl->filter, &ref, &nearest.x);
    // Finding no polygon is a success to Detour, with a reference of 0 and no usable point, so
    // both have to be tested.
    if (dtStatusFailed(s) || ref == 0) return std::nullopt;
    return nearest;
}

// Snaps both ends to the mesh, finds the corridor of polygons between them and pulls a straight
// path through it. The result holds the snapped ends and the corners between them, so two points
// in one polygon give just start and end. It is empty when either end has no mesh near it or no
// path is found.
std::vector<Vec3> NavMesh::FindPath(const Vec3& from, const Vec3& to, bool allowPartial) const {
    if (!IsValid() || !Finite(from) || !Finite(to)) return {};
    const float ext[3] = {kDefaultSearchHalfWidth, kDefaultSearchHalfHeight, kDefaultSearchHalfWidth};
    dtNavMeshQuery& q = *m_impl->query;
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    // The status needs no check: the reference stays 0 when nothing is found, which is tested
    // below.
    q.findNearestPoly(&from.x, ext, &m_impl->filter, &startRef, &start.x);
    q.findNearestPoly(&to.x, ext, &m_impl->filter, &endRef, &end.x);
    if (!startRef || !endRef) return {};

    dtPolyRef path[kMaxPathPolys];
    int npath = 0;
    const dtStatus s = q.findPath(startRef, endRef, &start.x, &end.x, &m_impl->filter, path, &npath, kMaxPathPolys);
    if (dtStatusFailed(s) || npath == 0) return {};
    // When the goal is out of reach, Detour returns the corridor to the polygon nearest to it that
    // it got to. The end is then moved onto that last polygon, so that the straight path ends
    // inside its corridor.
    if (path[npath - 1] != endRef) {
        if (!allowPartial) return {};
        Vec3 closest;
        if (dtStatusFailed(q.closestPointOnPoly(path[npath - 1], &end.x, &closest.x, nullptr))) return {};
        end = closest;
    }
    float straight[kMaxStraightPath * 3];
    int nstraight = 0;
    if (dtStatusFailed(q.findStraightPath(&start.x, &end.x, path, npath, straight, nullptr, nullptr, &nstraight,
                                          kMaxStraightPath)))
        return {};
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(nstraight));
    for (int i = 0; i < nstraight; ++i) out.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return out;
}

// Walks the mesh surface from `from` towards `to` and reports the first edge it cannot cross, shut
// doors included. Heights of other geometry play no part.
NavRaycastHit NavMesh::Raycast(const Vec3& from, const Vec3& to) const {
    NavRaycastHit hit;
    // What stays if the mesh or the input cannot be used, or if Detour's ray fails: no hit, with
    // the point at `to`.
    hit.point = to;
    if (!IsValid() || !Finite(from) || !Finite(to)) return hit;
    const float ext[3] = {kDefaultSearchHalfWidth, kDefaultSearchHalfHeight, kDefaultSearchHalfWidth};
    dtNavMeshQuery& q = *m_impl->query;
    dtPolyRef startRef = 0;
    Vec3 start;
    q.findNearestPoly(&from.x, ext, &m_impl->filter, &startRef, &start.x);
    if (!startRef) {
        // No mesh under the start: treat it as blocked at once.
        hit.hit = true;
        hit.t = 0.f;
        hit.point = from;
        return hit;
    }
    float t = 0.f;
    Vec3 normal(0.f);
    dtPolyRef path[kMaxPathPolys];
    int npath = 0;
    if (dtStatusFailed(q.raycast(startRef, &start.x, &to.x, &m_impl->filter, &t, &normal.x, path, &npath, kMaxPathPolys)))
        return hit;
    // Detour reports a ray that reaches its end with a very large t rather than 1, so this covers
    // every clear ray.
    if (t >= 1.f) {
        hit.point = Vec3(to.x, to.y, to.z);
    } else {
        hit.hit = true;
        hit.t = t;
        hit.normal = normal;
        // t is the fraction of the way from the snapped start: from (0, 0, 0) to (10, 0, 0), t =
        // 0.3 gives (3, 0, 0).
        hit.point = start + (to - start) * t;
    }
    // The ray is followed in XZ only, so the height so far is just interpolated or taken from
    // `to`. The last polygon visited supplies the point on the surface.
    if (npath > 0) {
        Vec3 onMesh;
        if (dtStatusSucceed(q.closestPointOnPoly(path[npath - 1], &hit.point.x, &onMesh.x, nullptr))) hit.point = onMesh;
    }
    return hit;
}

uint64_t NavMesh::FlagsVersion() const { return m_impl->flagsVersion; }
uint64_t NavMesh::MeshVersion() const { return m_impl->meshVersion; }
// The mesh stays owned here. The pointer is null before the first successful Build and stops being
// valid when a later one replaces the mesh, which MeshVersion shows.
dtNavMesh* NavMesh::DetourNavMesh() const { return m_impl->mesh.get(); }

} // namespace dr

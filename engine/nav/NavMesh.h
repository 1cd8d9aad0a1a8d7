#pragma once
// The navigation mesh: where agents can walk, built once per level from its static geometry.
//
// Input is a triangle soup in scene units (Y up) plus the level's doorways. A triangle counts as
// floor when its normal cross(b - a, c - a) points up within `maxSlope` degrees; other triangles
// (walls, boxes, the undersides of things) only block. The helpers on NavMeshInput wind their
// triangles that way.
//
// Every doorway is marked as its own area while the mesh is built, so the polygons that cross it
// are separate from the rooms on either side and belong to that door alone. SetDoorOpen() flips
// those polygons between passable and shut at run time; every query here and every NavCrowd on
// this mesh leaves shut polygons out, so paths go around a shut door or end in front of it.
//
// One tile covers the whole level, up to 4096 cells a side (819 m at cell size 0.2); the 40 x 40 m
// level of bench/nav_bench.cpp builds in about 10 ms. Building can reuse a cache file: the built
// mesh is written with a hash of the input (geometry, doors and config) and read back instead of
// building when the hash matches (about 0.06 ms for that level).
//
// Not thread-safe: build, query and change doors from one thread (the main loop).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

class dtNavMesh;

namespace dr {

// Build settings. Distances are scene units, angles degrees.
struct NavBuildConfig {
    float cellSize = 0.2f;        ///< Horizontal voxel size. [Limit: > 0] Smaller = finer and slower.
    float cellHeight = 0.1f;      ///< Vertical voxel size. [Limit: > 0]
    float agentRadius = 0.35f;    ///< Walls are kept this far from the mesh edge. [Limit: >= 0]
    float agentHeight = 1.8f;     ///< Clearance an agent needs under a ceiling. [Limit: > 0]
    float agentMaxClimb = 0.4f;   ///< Highest step an agent walks up. [Limit: >= 0]
    float agentMaxSlope = 45.f;   ///< Steepest walkable floor. [Limit: 0..90]
    float regionMinSize = 8.f;    ///< Islands smaller than this many cells squared are dropped.
    float regionMergeSize = 20.f; ///< Regions smaller than this many cells squared are merged.
    float edgeMaxLength = 12.f;   ///< Longest mesh edge along a wall. 0 = no limit.
    float edgeMaxError = 1.3f;    ///< How far a simplified wall edge may stray, in cells.
    float detailSampleDistance = 6.f; ///< Height detail sampling step, in cells. < 0.9 = none.
    float detailSampleMaxError = 1.f; ///< Height detail error allowed, in cells of cellHeight.
};

// A doorway: a convex footprint on the floor plus the heights of the floor it covers.
// Every walkable cell whose centre lies inside the footprint (X and Z only) and whose floor is
// between minY and maxY belongs to the door. Make the footprint as wide as the opening and a little
// deeper than the wall, so the door's polygons join the floors on both sides.
struct NavDoorArea {
    int id = 0;                 ///< Caller's door id, unique within one input. [Limit: >= 0]
    std::vector<Vec3> footprint; ///< Convex polygon, any winding; Y is ignored. [Limit: >= 3 points]
    float minY = 0.f;           ///< Lowest floor height covered.
    float maxY = 0.f;           ///< Highest floor height covered. [Limit: >= minY]

    // A box footprint centred on `centre` (its Y is the floor height; the door covers
    // floors from Y - 0.5 to Y + 0.5), `width` along the rotated X axis, `depth` along the
    // rotated Z axis, turned `yawDegrees` about +Y.
    static NavDoorArea Box(int id, const Vec3& centre, float width, float depth, float yawDegrees = 0.f);
};

// A box of floor cut out of the mesh: no polygon covers a floor whose surface lies inside it,
// and agents keep their radius from its edge, as from a wall. Cheaper than adding the box as
// geometry (nothing is rasterized, no walkable top is made), so a level may hold hundreds.
struct NavObstacleBox {
    Vec3 min{0.f};
    Vec3 max{0.f}; ///< [Limit: >= min on every axis, finite]
};

// What a mesh is built from.
struct NavMeshInput {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices; ///< Three per triangle, each < vertices.size().
    std::vector<NavDoorArea> doors;
    std::vector<NavObstacleBox> obstacles;

    // A horizontal, upward-facing rectangle at height y (min < max on both axes).
    void AddFloor(float minX, float minZ, float maxX, float maxZ, float y);
    // A solid axis-aligned box (all six faces, outward-facing): walls, pillars, furniture.
    void AddBox(const Vec3& min, const Vec3& max);
};

// Polygon flags on the built mesh. Queries walk polygons with Walk and never enter ones with
// Closed; door polygons also carry Door.
enum NavPolyFlag : uint16_t {
    kNavFlagWalk = 1u << 0,
    kNavFlagDoor = 1u << 1,
    kNavFlagClosed = 1u << 2,
};

struct NavRaycastHit {
    bool hit = false; ///< True when a mesh edge (wall or shut door) stops the ray before `to`.
    float t = 1.f;    ///< Fraction of from->to travelled before the hit (1 when nothing is hit).
    Vec3 point{0.f};  ///< Where the ray stops, on the mesh.
    Vec3 normal{0.f}; ///< Horizontal normal of the edge hit (zero when nothing is hit).
};

class NavMesh {
public:
    // Half extents (scene units) of the box searched around a point to find the mesh under it.
    static constexpr float kDefaultSearchHalfWidth = 1.f;
    static constexpr float kDefaultSearchHalfHeight = 2.f;

    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds the mesh, replacing any previous one (all doors start open). False, with one
    // "NavMesh:" error in the log, for bad input (no triangles, an index out of range, a
    // non-finite vertex, a bad config or door) or when nothing walkable comes out; the
    // previous mesh is then kept.
    //
    // With a cachePath, a file there whose hash matches the input is loaded instead of building;
    // otherwise the mesh is built and written there (a write failure is only a warning). A cache
    // file is only read when it is a regular file (not a link, FIFO or device) and its data
    // passes CheckTileData; anything else is rebuilt, with one line in the log. It is written
    // through a temporary file of its own, then renamed (WriteFileAtomically).
    bool Build(const NavMeshInput& input, const NavBuildConfig& config = {}, const std::string& cachePath = {});

    bool IsValid() const;
    // True when the last successful Build() read the cache file instead of building.
    bool LoadedFromCache() const;
    int PolygonCount() const;
    // World box the mesh was built in: the input's bounds, raised by the agent height on top
    // (zero when there is none).
    Vec3 BoundsMin() const;
    Vec3 BoundsMax() const;
    // Hash of an input (geometry, doors and config): the key a cache file is stored under.
    static uint64_t InputHash(const NavMeshInput& input, const NavBuildConfig& config);
    // What a cache file holds for Detour tile data built from an input of that hash: a header
    // (magic, version, the input hash, a checksum and the size of the data), then the data.
    static std::string CacheFileBytes(uint64_t inputHash, const std::vector<unsigned char>& tileData);
    // Checks tile data read back from a cache before Detour sees it (Detour trusts all of it):
    // the layout against the header's counts, every vertex and detail vertex finite and inside
    // [boundsMin, boundsMax], every index inside its tile (polygon corners and neighbours,
    // detail meshes and triangles, the bounding-volume tree), no off-mesh connections. The
    // reason it is refused, or nothing when it can be used.
    // The box CheckTileData is given for a cache of this input: the input's bounds, a cell or
    // two wider, and above them the clearance Recast adds over the highest floor.
    static void CacheBounds(const NavMeshInput& input, const NavBuildConfig& config, Vec3& min, Vec3& max);
    static std::optional<std::string> CheckTileData(const std::vector<unsigned char>& data, const Vec3& boundsMin,
                                                    const Vec3& boundsMax);

    // Opens or shuts every polygon of one door. Unknown ids are logged and ignored; false then.
    bool SetDoorOpen(int doorId, bool open);
    bool IsDoorOpen(int doorId) const;
    bool HasDoor(int doorId) const;
    // Number of polygons the door got: 0 when the door's footprint covered no walkable floor
    // (Build() reports that as a warning), or when the opening is narrower than the agent, so
    // that no way leads through it (no warning: a map for a wider agent may close a narrow door;
    // the caller says whether that matters).
    int DoorPolygonCount(int doorId) const;

    // The nearest point on passable mesh within the half extents around `point`, if any.
    std::optional<Vec3> FindNearest(const Vec3& point, const Vec3& halfExtents = {kDefaultSearchHalfWidth, kDefaultSearchHalfHeight, kDefaultSearchHalfWidth}) const;
    // The straight path (corner points, both ends included, ends snapped onto the mesh) from
    // `from` to `to` through passable polygons. Empty when either end is off the mesh or `to`
    // cannot be reached; with allowPartial it instead ends at the reachable point nearest `to`.
    std::vector<Vec3> FindPath(const Vec3& from, const Vec3& to, bool allowPartial = false) const;
    // Walks a straight line from `from` (snapped onto the mesh) toward `to` over the mesh
    // surface, seen from above, and reports the first wall or shut door in the way.
    NavRaycastHit Raycast(const Vec3& from, const Vec3& to) const;

    // Counts every change to the polygons (a new build, a door opened or shut): a NavCrowd
    // compares it to know when to replan or rebind.
    uint64_t FlagsVersion() const;
    // Counts successful builds: the dtNavMesh below is replaced each time.
    uint64_t MeshVersion() const;

    // Every polygon of the mesh as its corner points (in order around it), for maps and
    // checks; `door` is set on a door's polygons. Empty when there is no mesh.
    struct Polygon {
        std::vector<Vec3> corners;
        bool door = false;
    };
    std::vector<Polygon> Polygons() const;

    // The Detour mesh, for debug drawing and benchmarks; nullptr when there is none.
    // Valid until the next successful Build() or the destruction of this object.
    dtNavMesh* DetourNavMesh() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr

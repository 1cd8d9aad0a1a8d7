// What a navigation cache file can hold that it should not: tile data that passes its checksum
// but makes no sense (Detour trusts every count, index and coordinate in it), and special files
// or links where the cache or its temporary file should be. Each is refused with one line in the
// log and the mesh is built instead; nothing blocks, nothing is written through a link.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sys/stat.h>

#include "DetourNavMesh.h"
#include "NavFixture.h"
#include "engine/core/Log.h"
#include "tests/support/TempAssets.h"

namespace dr {
namespace {

namespace fs = std::filesystem;
using namespace navtest;
using test::TempFolder;

// An empty string comes back when the file can't be opened, so callers that cut bytes off the
// front need a size check first.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parts of real tile data a case damages, found from its header as Detour lays them out.
struct Tile {
    // Raw bytes of one tile. Each accessor below works by copying in or out of them, so there is
    // no parsed state that could fall out of step.
    std::vector<unsigned char> data;
    // Returns a copy: a changed field has no effect until setHeader() writes it back.
    dtMeshHeader header() const {
        dtMeshHeader h;
        std::memcpy(&h, data.data(), sizeof h);
        return h;
    }
    void setHeader(const dtMeshHeader& h) { std::memcpy(data.data(), &h, sizeof h); }
    // Rounds up to a multiple of four, as Detour pads each section: 5 gives 8, 8 stays 8.
    static size_t A4(size_t x) { return (x + 3) & ~size_t(3); }
    size_t verts() const { return A4(sizeof(dtMeshHeader)); }
    // A vertex is three floats, 12 bytes. Each section's offset is summed from the counts in the
    // current header, so a case that changes a count also moves the offsets of the sections after
    // it.
    size_t polys() const { return verts() + A4(12 * size_t(header().vertCount)); }
    // The link section lies between the polygons and the detail meshes. It takes up room for
    // maxLinkCount links, used or not.
    size_t details() const { return polys() + A4(sizeof(dtPoly) * size_t(header().polyCount)) + A4(sizeof(dtLink) * size_t(header().maxLinkCount)); }
    size_t detailVerts() const { return details() + A4(sizeof(dtPolyDetail) * size_t(header().detailMeshCount)); }
    size_t detailTris() const { return detailVerts() + A4(12 * size_t(header().detailVertCount)); }
    // A detail triangle is four bytes: three corner indexes and one byte of edge flags.
    size_t bvNodes() const { return detailTris() + A4(4 * size_t(header().detailTriCount)); }
    // T must be trivially copyable. The offset is not checked here; the caller keeps at +
    // sizeof(T) inside data.
    template <class T> T get(size_t at) const {
        T v;
        std::memcpy(&v, data.data() + at, sizeof v);
        return v;
    }
    template <class T> void set(size_t at, const T& v) { std::memcpy(data.data() + at, &v, sizeof v); }
    // Copies polygon i out, lets the callback change it and stores it again; i must be below the
    // header's polyCount.
    template <class F> void poly(int i, F change) {
        dtPoly p = get<dtPoly>(polys() + size_t(i) * sizeof(dtPoly));
        change(p);
        set(polys() + size_t(i) * sizeof(dtPoly), p);
    }
};

struct CraftedCase {
    const char* name;
    // Gets a freshly built, valid tile and damages it in place.
    std::function<void(Tile&)> craft;
    const char* reason; // in the one warning line
};
// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// bytes of the struct.
void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each case should break one rule and leave the earlier checks satisfied, because its reason must
// appear in the single line logged. Offsets are in bytes: in the first case 12 * 2 + 4 = 28 is the
// y of vertex 2.
const CraftedCase kCrafted[] = {
    {"NaNVertex", [](Tile& t) { t.set(t.verts() + 12 * 2 + 4, kNaN); }, "vertex 2 outside the level or not finite"},
    {"InfiniteVertex", [](Tile& t) { t.set(t.verts(), std::numeric_limits<float>::infinity()); }, "vertex 0 outside"},
    {"VertexFarOutsideTheLevel", [](Tile& t) { t.set(t.verts() + 12, 5000.f); }, "vertex 1 outside the level"},
    {"NaNDetailVertex",
     [](Tile& t) {
         // A detail mesh may add no vertices of its own. Then detailVerts() is where the triangles
         // start, so an ordinary vertex is damaged instead; the expected reason fits both.
         if (t.header().detailVertCount > 0) t.set(t.detailVerts(), kNaN);
         else t.set(t.verts(), kNaN);
     },
     "outside the level or not finite"},
    {"CornerIndexPastTheTile", [](Tile& t) { t.poly(1, [&](dtPoly& p) { p.verts[1] = static_cast<unsigned short>(t.header().vertCount + 40); }); },
     "polygon 1 names a vertex past the tile's"},
    {"CornerIndexAtTheEnd", [](Tile& t) { t.poly(0, [&](dtPoly& p) { p.verts[0] = static_cast<unsigned short>(t.header().vertCount); }); },
     "polygon 0 names a vertex past"},
    {"TooManyCorners", [](Tile& t) { t.poly(0, [](dtPoly& p) { p.vertCount = DT_VERTS_PER_POLYGON + 1; }); }, "polygon 0 has a bad corner count"},
    {"NeighbourPastThePolygons",
     [](Tile& t) { t.poly(0, [&](dtPoly& p) { p.neis[0] = static_cast<unsigned short>(t.header().polyCount + 7); }); },
     "polygon 0 names a neighbour past"},
    {"OffMeshPolygon", [](Tile& t) { t.poly(0, [](dtPoly& p) { p.setType(DT_POLYTYPE_OFFMESH_CONNECTION); }); }, "not a ground polygon"},
    {"DetailMeshPastItsVertices",
     [](Tile& t) {
         dtPolyDetail d = t.get<dtPolyDetail>(t.details());
         d.vertBase = 1u << 20;
         t.set(t.details(), d);
     },
     "polygon 0 has a detail mesh outside the tile's"},
    {"DetailTrianglesPastTheTile",
     [](Tile& t) {
         dtPolyDetail d = t.get<dtPolyDetail>(t.details());
         // The first index past the end: with 40 triangles in the tile, triBase 40 and triCount 3
         // name triangles 40 to 42, all outside.
         d.triBase = static_cast<unsigned int>(t.header().detailTriCount);
         d.triCount = 3;
         t.set(t.details(), d);
     },
     "has a detail mesh outside the tile's"},
    {"PolygonWithoutDetailTriangles",
     [](Tile& t) {
         // Detail meshes are in polygon order, so one record further on belongs to polygon 1, the
         // one named in the reason.
         dtPolyDetail d = t.get<dtPolyDetail>(t.details() + sizeof(dtPolyDetail));
         d.triCount = 0;
         t.set(t.details() + sizeof(dtPolyDetail), d);
     },
     "polygon 1 has no detail triangles"},
    {"DetailTrianglesWithoutAnOutline",
     [](Tile& t) {
         const dtPolyDetail d = t.get<dtPolyDetail>(t.details());
         // Byte 3 of each triangle holds the flags that mark its edges on the polygon's outline.
         // All of the polygon's triangles are cleared, since one flag left would still give it
         // some outline.
         for (unsigned i = 0; i < d.triCount; ++i) t.data[t.detailTris() + (d.triBase + i) * 4 + 3] = 0;
     },
     "polygon 0 has no outline among its detail triangles"},
    {"DetailTriangleCornerPastItsVertices", [](Tile& t) { t.data[t.detailTris() + 1] = 250; }, "detail triangle corner past its vertices"},
    {"TreeLeafPastThePolygons",
     [](Tile& t) {
         ASSERT_GT(t.header().bvNodeCount, 0);
         dtBVNode n = t.get<dtBVNode>(t.bvNodes());
         // A node with i of zero or more is a leaf holding a polygon index. Valid ones end at
         // polyCount - 1, so this is the first bad value.
         n.i = t.header().polyCount;
         t.set(t.bvNodes(), n);
     },
     "bounding-volume node that leads outside the tree"},
    {"TreeSkipPastItsEnd",
     [](Tile& t) {
         dtBVNode n = t.get<dtBVNode>(t.bvNodes());
         // A negative i tells the tree walk to skip -i nodes ahead. With 20 nodes this is -25, a
         // skip that ends beyond the array even from the first node.
         n.i = -(t.header().bvNodeCount + 5);
         t.set(t.bvNodes(), n);
     },
     "leads outside the tree"},
    {"HeaderBoundsNaN",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         // Comparisons with NaN are false, so a test for "below the minimum" or "above the
         // maximum" alone would let it through.
         h.bmin[1] = kNaN;
         t.setHeader(h);
     },
     "has bounds outside the level"},
    {"HeaderBoundsInverted",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         std::swap(h.bmin[0], h.bmax[0]);
         t.setHeader(h);
     },
     "has bounds outside the level"},
    {"SliverOfATile",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         // The bounds stay finite and in order, so it is their width of 0.01 that has to give them
         // away.
         h.bmax[0] = h.bmin[0] + 0.01f;
         t.setHeader(h);
     },
     "has bounds narrower than the level"},
    {"NonConvexPolygon",
     [](Tile& t) {
         // A corner of a polygon of four or more moved in to the middle of it: a dent.
         for (int i = 0; i < t.header().polyCount; ++i) {
             const dtPoly p = t.get<dtPoly>(t.polys() + size_t(i) * sizeof(dtPoly));
             // A triangle is convex wherever its corners are, so moving one of them would prove
             // nothing.
             if (p.vertCount < 4) continue;
             std::array<float, 3> mid{0.f, 0.f, 0.f};
             for (int k = 0; k < p.vertCount; ++k) {
                 const auto v = t.get<std::array<float, 3>>(t.verts() + 12 * size_t(p.verts[k]));
                 // Adding each corner's share builds the average directly: x values 0, 4, 4 and 0
                 // add 0, 1, 1 and 0, giving 2.
                 for (int a = 0; a < 3; ++a) mid[size_t(a)] += v[size_t(a)] / float(p.vertCount);
             }
             // Moves the shared vertex and not the polygon's index, so other polygons using that
             // vertex change shape too.
             t.set(t.verts() + 12 * size_t(p.verts[0]), mid);
             return;
         }
         // FAIL leaves just this lambda, but the failure is recorded and the test cannot pass.
         FAIL() << "no polygon of four corners";
     },
     "is not convex"},
    {"NeighbourThatDoesNotShareTheEdge",
     [](Tile& t) {
         // An open edge of some polygon made to lead to a polygon that is not beside it.
         for (int i = 0; i < t.header().polyCount; ++i) {
             dtPoly p = t.get<dtPoly>(t.polys() + size_t(i) * sizeof(dtPoly));
             for (int k = 0; k < p.vertCount; ++k)
                 if (p.neis[k] == 0) {
                     // Neighbours are stored one higher than their index, with 0 for an open edge.
                     // Of 6 polygons, i = 2 gets 4, polygon 3, and i = 5 wraps to 1, polygon 0.
                     // The value is in range, so a range check alone accepts it.
                     p.neis[k] = static_cast<unsigned short>((i + 1) % t.header().polyCount + 1);
                     t.set(t.polys() + size_t(i) * sizeof(dtPoly), p);
                     return;
                 }
         }
         FAIL() << "no open edge";
     },
     "do not share their edge"},
    {"AnotherTile",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         h.x = 3;
         t.setHeader(h);
     },
     "a tile other than the level's one"},
    {"NoRoomForLinks",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         // This also makes the header's total size disagree with the data. The expected reason
         // requires the link count to be checked before the size.
         h.maxLinkCount = 0;
         t.setHeader(h);
     },
     "link count"},
    {"CountsThatDoNotMatchTheSize",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         // The header now claims 12 bytes more than the data has, as the data is not resized.
         h.vertCount += 1;
         t.setHeader(h);
     },
     "size that does not match its header"},
    {"NegativeCount",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         // Converted to size_t, -4 becomes a huge number and the size sum wraps round, so the sign
         // has to be checked before any size is worked out.
         h.detailTriCount = -4;
         t.setHeader(h);
     },
     "count out of range"},
    {"OffMeshConnections",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         h.offMeshConCount = 1;
         t.setHeader(h);
         // Room for the one connection is added at the end, where Detour puts them, so that the
         // size still matches and the refusal is for the connection itself.
         t.data.resize(t.data.size() + sizeof(dtOffMeshConnection));
     },
     "off-mesh connections"},
    {"NaNAgentSize",
     [](Tile& t) {
         dtMeshHeader h = t.header();
         h.walkableRadius = kNaN;
         t.setHeader(h);
     },
     "agent sizes"},
};

class CraftedNavCache : public ::testing::TestWithParam<CraftedCase> {
protected:
    // The log history is static and outlives a test, so lines from an earlier case could otherwise
    // satisfy or upset the checks.
    void SetUp() override { Log::ClearHistory(); }
    // Must stay declared before m_path, whose initializer uses it.
    TempFolder m_folder{"darkroom-nav-crafted"};
    std::string m_path = (m_folder / "level.navcache").string();
};

// The file carries a right checksum for what it holds, so only the checks of the tile data
// itself stand between it and Detour.
TEST_P(CraftedNavCache, IsRefusedWithOneLineAndRebuilt) {
    const NavMeshInput in = TwoRooms();
    NavMesh good;
    ASSERT_TRUE(good.Build(in, {}, m_path));
    const std::string file = ReadAll(m_path);
    // The tile data follows the first 28 bytes of the file; this keeps begin() + 28 inside the
    // string.
    ASSERT_GT(file.size(), 28u);
    Tile tile{std::vector<unsigned char>(file.begin() + 28, file.end())};
    GetParam().craft(tile);
    {
        // The enclosing block closes the stream, so the bytes are flushed before Build() reads the
        // file.
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        // The hash is of the same input and settings that the next Build() gets, so the file can't
        // be turned down as belonging to another level.
        out << NavMesh::CacheFileBytes(NavMesh::InputHash(in, {}), tile.data);
    }
    // Drops whatever the first Build() logged, as the count below must cover the second one alone.
    Log::ClearHistory();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(in, {}, m_path));
    EXPECT_FALSE(mesh.LoadedFromCache());
    int lines = 0;
    for (const std::string& line : Log::History())
        if (line.find("NavMesh:") != std::string::npos) ++lines;
    // One line in total means that the reason and "rebuilding" checked next are both in it.
    EXPECT_EQ(lines, 1) << testing::PrintToString(Log::History());
    EXPECT_TRUE(Log::Contains(GetParam().reason)) << testing::PrintToString(Log::History());
    EXPECT_TRUE(Log::Contains("rebuilding"));
    // The rebuilt mesh answers like the good one, and was written back.
    EXPECT_EQ(mesh.PolygonCount(), good.PolygonCount());
    EXPECT_TRUE(mesh.FindNearest({2.f, 0.f, 5.f}).has_value());
    EXPECT_FALSE(mesh.FindPath({2.f, 0.f, 5.f}, {2.f, 0.f, 15.f}).empty());
    // A third mesh shows that the damaged file was replaced: with the same input it now loads from
    // the cache.
    NavMesh again;
    ASSERT_TRUE(again.Build(in, {}, m_path));
    EXPECT_TRUE(again.LoadedFromCache());
}

// The case names become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(TileData, CraftedNavCache, ::testing::ValuesIn(kCrafted),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the crafted cases: without it, a check that refused everything would pass
// them all.
TEST(NavCacheTileData, TheBuiltDataPassesTheChecks) {
    TempFolder folder{"darkroom-nav-crafted"};
    const std::string path = (folder / "level.navcache").string();
    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(TwoRooms(), {}, path));
    const std::string file = ReadAll(path);
    const std::vector<unsigned char> data(file.begin() + 28, file.end());
    // An empty optional means accepted; otherwise it holds a value. The two corners are the
    // level's bounds, from -1 on each axis to 11, 8 and 21.
    EXPECT_EQ(NavMesh::CheckTileData(data, Vec3(-1.f), Vec3(11.f, 8.f, 21.f)), std::nullopt);
    EXPECT_NE(NavMesh::CheckTileData(data, Vec3(5.f, -1.f, -1.f), Vec3(11.f, 8.f, 21.f)), std::nullopt)
        << "the same data is refused for a level it does not fit in";
    // Empty data has to be refused before a header is read out of it.
    EXPECT_NE(NavMesh::CheckTileData({}, Vec3(-1.f), Vec3(11.f, 8.f, 21.f)), std::nullopt);
}

// ---- special files and links where the cache lives ----

struct PlantedCase {
    const char* name;
    // Plants something at the cache path or beside it; `victim` is a file outside the cache the
    // game must never write.
    std::function<void(const fs::path& cache, const fs::path& victim)> plant;
    const char* reason; // in the log; "" when nothing needs saying
};
void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a plain
// open and read could hang on either. The folder gets a child because an empty one could simply be
// removed. The cases with an empty reason plant at the cache path plus ".tmp".
const PlantedCase kPlanted[] = {
    {"FifoAsTheCache", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); }, "is not a regular file"},
    {"FifoAsTheTemporaryFile", [](const fs::path& c, const fs::path&) { ASSERT_EQ(::mkfifo((c.string() + ".tmp").c_str(), 0600), 0); }, ""},
    {"LinkAsTheTemporaryFile", [](const fs::path& c, const fs::path& v) { fs::create_symlink(v, c.string() + ".tmp"); }, ""},
    {"LinkAsTheCache", [](const fs::path& c, const fs::path& v) { fs::create_symlink(v, c); }, "is a symbolic link"},
    {"LinkToADevice", [](const fs::path& c, const fs::path&) { fs::create_symlink("/dev/zero", c); }, "is a symbolic link"},
    {"FolderAsTheCache", [](const fs::path& c, const fs::path&) { fs::create_directories(c / "x"); }, "is a folder"},
};

class PlantedNavCache : public ::testing::TestWithParam<PlantedCase> {
protected:
    void SetUp() override { Log::ClearHistory(); }
    TempFolder m_folder{"darkroom-nav-planted"};
};

TEST_P(PlantedNavCache, NeverBlocksNorWritesThroughIt) {
    // A folder of its own keeps the victim outside it, so the listing at the end sees just what
    // the cache leaves.
    const fs::path cacheDir = m_folder.MakeFolder("cache");
    const fs::path cache = cacheDir / "level.navcache";
    const fs::path victim = m_folder.Write("victim.txt", "the player's own file\n");
    GetParam().plant(cache, victim);

    NavMesh mesh;
    ASSERT_TRUE(mesh.Build(TwoRooms(), {}, cache.string())) << "a special file only costs the rebuild";
    EXPECT_FALSE(mesh.LoadedFromCache());
    // Tests the first character, which is the terminator when the reason is "".
    if (*GetParam().reason) {
        EXPECT_TRUE(Log::Contains(GetParam().reason)) << testing::PrintToString(Log::History());
    }
    EXPECT_EQ(ReadAll(victim), "the player's own file\n") << "nothing was written through a link";
    EXPECT_TRUE(fs::is_regular_file(victim));
    // Only the folder case still has a directory here. For the rest, symlink_status looks at the
    // entry itself, so a link left in place would fail even though it leads to a regular file.
    if (fs::is_directory(cache)) return; // nothing can replace a folder; it stays as it was
    // The cache was written as a regular file of its own, and is read back next time.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cache)));
    NavMesh again;
    ASSERT_TRUE(again.Build(TwoRooms(), {}, cache.string()));
    EXPECT_TRUE(again.LoadedFromCache());
    // No temporary file of ours is left behind (a planted one stays as it was).
    for (const auto& e : fs::directory_iterator(cacheDir)) {
        const std::string name = e.path().filename().string();
        // The ".tmp" name is allowed in every case, planted or not; what this catches is a
        // leftover under any other name.
        EXPECT_TRUE(name == "level.navcache" || name == "level.navcache.tmp") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedNavCache, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr

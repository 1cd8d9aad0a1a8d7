// The navigation cache reader: arbitrary bytes as the tile data of a cache file for a small
// level, wrapped in a header with the right input hash and checksum (so every input gets past
// them to the checks of the data itself), read back by NavMesh::Build and, when accepted, queried.
//
// Seeds: DR_FUZZ_WRITE_SEEDS=fuzz/corpus/navcache build-fuzz/fuzz/navcache_fuzz -runs=0 writes
// the level's real tile data, and copies of it with a vertex that is not a number and with a
// polygon corner past the tile's vertices (the kinds that crashed Detour).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/nav/NavMesh.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Two rooms and a doorway: small enough that the rebuild after a refused file costs little.
const dr::NavMeshInput& Level() {
    static const dr::NavMeshInput in = [] {
        dr::NavMeshInput i;
        i.AddFloor(0.f, 0.f, 6.f, 8.f, 0.f);
        i.AddBox({0.f, 0.f, 3.8f}, {2.f, 3.f, 4.2f});
        i.AddBox({3.5f, 0.f, 3.8f}, {6.f, 3.f, 4.2f});
        i.doors.push_back(dr::NavDoorArea::Box(0, {2.75f, 0.f, 4.f}, 1.5f, 1.f));
        i.obstacles.push_back({{4.f, -0.25f, 1.f}, {5.f, 1.f, 2.f}});
        return i;
    }();
    return in;
}

const std::string& CachePath() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/darkroom-navcache-fuzz-" + std::to_string(::getpid()) + ".navcache";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// Header layout of Detour's tile data (DetourNavMesh.h): 15 ints, 10 floats, then the vertices.
constexpr size_t kVertsAt = 100;
constexpr size_t kVertCountAt = 7 * 4;

void WriteSeeds(const std::string& dir) {
    const std::string path = dir + "/level.navcache";
    std::remove(path.c_str());
    dr::NavMesh mesh;
    if (!mesh.Build(Level(), {}, path)) std::abort();
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    std::remove(path.c_str());
    const std::vector<unsigned char> tile(file.begin() + 28, file.end());
    auto save = [&](const char* name, const std::vector<unsigned char>& data) {
        WriteFile(dir + "/" + name, std::string(data.begin(), data.end()));
    };
    save("good.tile", tile);
    std::vector<unsigned char> nan = tile;
    const float notANumber = std::nanf("");
    std::memcpy(nan.data() + kVertsAt + 4, &notANumber, 4);
    save("nan-vertex.tile", nan);
    int vertCount = 0;
    std::memcpy(&vertCount, tile.data() + kVertCountAt, 4);
    std::vector<unsigned char> past = tile;
    const size_t polysAt = kVertsAt + ((size_t(vertCount) * 12 + 3) & ~size_t(3));
    const uint16_t corner = uint16_t(vertCount + 1000);
    std::memcpy(past.data() + polysAt + 4 + 2, &corner, 2); // the first polygon's second corner
    save("corner-past-tile.tile", past);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dr::fuzz::QuietLog();
    if (const char* dir = std::getenv("DR_FUZZ_WRITE_SEEDS")) WriteSeeds(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint64_t hash = dr::NavMesh::InputHash(Level(), {});
    const std::vector<unsigned char> tile(data, data + size);
    // Data the checks refuse is refused by the reader the same way (it is given the same box);
    // only the rest costs a file, a read and a build, which keeps the rate up.
    static const auto box = [] {
        std::pair<dr::Vec3, dr::Vec3> b;
        dr::NavMesh::CacheBounds(Level(), {}, b.first, b.second);
        return b;
    }();
    if (dr::NavMesh::CheckTileData(tile, box.first, box.second)) return 0;
    WriteFile(CachePath(), dr::NavMesh::CacheFileBytes(hash, tile));
    dr::NavMesh mesh;
    if (!mesh.Build(Level(), {}, CachePath()) || !mesh.LoadedFromCache()) return 0;
    // An accepted file must answer every query safely, here and at points round the level.
    for (float x : {-1.f, 1.f, 3.f, 5.5f})
        for (float z : {-1.f, 1.f, 4.f, 7.f}) {
            mesh.FindNearest({x, 0.f, z});
            mesh.FindPath({1.f, 0.f, 1.f}, {x, 0.f, z}, true);
            mesh.Raycast({1.f, 0.f, 1.f}, {x, 0.f, z});
        }
    mesh.SetDoorOpen(0, false);
    mesh.FindPath({1.f, 0.f, 1.f}, {1.f, 0.f, 7.f});
    return 0;
}

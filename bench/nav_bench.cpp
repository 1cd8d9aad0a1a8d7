// Navigation costs: building a level-sized mesh, and one chasing agent per frame through our
// NavCrowd against a bare dtCrowd on the same mesh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "DetourNavMesh.h"
#include "bench/RawDetourCrowd.h"
#include "engine/core/Log.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

namespace {

using dr::Vec3;

constexpr float kDt = 1.f / 60.f;
constexpr int kFramesPerRun = 600; // 10 s of walking, then the agent starts over
const Vec3 kStart{5.f, 0.f, 7.f};  // middle of the south-west room
const Vec3 kGoal{35.f, 0.f, 33.f}; // middle of the north-east room, ~50 m of path away

void AddWall(dr::NavMeshInput& in, float x0, float z0, float x1, float z1) {
    constexpr float kHalf = 0.1f, kHeight = 3.f;
    in.AddBox({std::min(x0, x1) - kHalf, 0.f, std::min(z0, z1) - kHalf}, {std::max(x0, x1) + kHalf, kHeight, std::max(z0, z1) + kHalf});
}

// 40 x 40 m: two rows of four 8 x 10 m rooms, each joined by a short passage with a door to a
// 4 m hall running east-west through the middle; a pillar in every room.
dr::NavMeshInput Level() {
    dr::NavMeshInput in;
    in.AddFloor(0.f, 18.f, 40.f, 22.f, 0.f); // hall
    AddWall(in, 0.f, 18.f, 0.f, 22.f);
    AddWall(in, 40.f, 18.f, 40.f, 22.f);
    int doorId = 0;
    for (int i = 0; i < 4; ++i) {
        const float cx = 5.f + 10.f * static_cast<float>(i);
        for (int row = 0; row < 2; ++row) {
            const float z0 = row == 0 ? 2.f : 28.f, z1 = z0 + 10.f;
            const float doorZ = row == 0 ? z1 : z0;                  // room side facing the hall
            const float hallZ = row == 0 ? 18.f : 22.f;
            in.AddFloor(cx - 4.f, z0, cx + 4.f, z1, 0.f);
            in.AddFloor(cx - 0.75f, std::min(doorZ, hallZ), cx + 0.75f, std::max(doorZ, hallZ), 0.f);
            AddWall(in, cx - 4.f, z0, cx - 4.f, z1);
            AddWall(in, cx + 4.f, z0, cx + 4.f, z1);
            const float farZ = row == 0 ? z0 : z1;
            AddWall(in, cx - 4.f, farZ, cx + 4.f, farZ);
            AddWall(in, cx - 4.f, doorZ, cx - 0.75f, doorZ); // the doorway is 1.5 m wide
            AddWall(in, cx + 0.75f, doorZ, cx + 4.f, doorZ);
            AddWall(in, cx - 0.85f, std::min(doorZ, hallZ), cx - 0.85f, std::max(doorZ, hallZ));
            AddWall(in, cx + 0.85f, std::min(doorZ, hallZ), cx + 0.85f, std::max(doorZ, hallZ));
            AddWall(in, cx - 4.f, hallZ, cx - 0.85f, hallZ);
            AddWall(in, cx + 0.85f, hallZ, cx + 4.f, hallZ);
            in.AddBox({cx + 1.5f, 0.f, z0 + 4.f}, {cx + 2.5f, 1.f, z0 + 5.f});
            in.doors.push_back(dr::NavDoorArea::Box(doorId++, {cx, 0.f, doorZ}, 1.5f, 1.f));
        }
    }
    return in;
}

dr::NavMesh& SharedMesh() {
    static dr::NavMesh mesh;
    static bool built = [] {
        if (!mesh.Build(Level())) std::fprintf(stderr, "nav_bench: level did not build\n");
        return true;
    }();
    (void)built;
    return mesh;
}

void BM_NavBuild(benchmark::State& state) {
    const dr::NavMeshInput in = Level();
    int polys = 0;
    for (auto _ : state) {
        dr::NavMesh mesh;
        benchmark::DoNotOptimize(mesh.Build(in));
        polys = mesh.PolygonCount();
    }
    state.counters["polygons"] = polys;
    state.counters["triangles"] = static_cast<double>(in.indices.size() / 3);
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond);

void BM_NavBuild_FromCache(benchmark::State& state) {
    const dr::NavMeshInput in = Level();
    const std::string path = (std::filesystem::temp_directory_path() / "darkroom_nav_bench.navcache").string();
    std::filesystem::remove(path);
    {
        dr::NavMesh warm;
        warm.Build(in, {}, path);
    }
    for (auto _ : state) {
        dr::NavMesh mesh;
        benchmark::DoNotOptimize(mesh.Build(in, {}, path));
        if (!mesh.LoadedFromCache()) state.SkipWithError("cache not used");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_NavBuild_FromCache)->Unit(benchmark::kMillisecond);

void BM_FindPath(benchmark::State& state) {
    dr::NavMesh& mesh = SharedMesh();
    size_t corners = 0;
    for (auto _ : state) {
        auto path = mesh.FindPath(kStart, kGoal);
        corners = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

void BM_AgentStep_Ours(benchmark::State& state) {
    dr::NavMesh& mesh = SharedMesh();
    dr::NavCrowd crowd(mesh, 8, 1.f);
    const dr::NavAgentHandle agent = crowd.AddAgent(kStart);
    crowd.SetDestination(agent, kGoal);
    int frame = 0;
    for (auto _ : state) {
        crowd.SetDestination(agent, kGoal); // a chaser re-sends its target every frame
        crowd.Update(kDt);
        if (++frame == kFramesPerRun) {
            frame = 0;
            crowd.Warp(agent, kStart);
        }
    }
    benchmark::DoNotOptimize(crowd.Position(agent));
    state.counters["searches"] = crowd.ReplanCount(agent);
}
BENCHMARK(BM_AgentStep_Ours)->Unit(benchmark::kMicrosecond);

// The same, with the target drifting 2 cm a frame (a walking player), reached by stretching.
void BM_AgentStep_Ours_MovingTarget(benchmark::State& state) {
    dr::NavMesh& mesh = SharedMesh();
    dr::NavCrowd crowd(mesh, 8, 1.f);
    const dr::NavAgentHandle agent = crowd.AddAgent(kStart);
    int frame = 0;
    for (auto _ : state) {
        const float drift = 0.02f * static_cast<float>(frame % 200) - 2.f;
        crowd.SetDestination(agent, kGoal + Vec3(drift, 0.f, 0.f));
        crowd.Update(kDt);
        if (++frame == kFramesPerRun) {
            frame = 0;
            crowd.Warp(agent, kStart);
        }
    }
    benchmark::DoNotOptimize(crowd.Position(agent));
    state.counters["searches"] = crowd.ReplanCount(agent);
}
BENCHMARK(BM_AgentStep_Ours_MovingTarget)->Unit(benchmark::kMicrosecond);

void RawStep(benchmark::State& state, bool requestEveryFrame) {
    RawDetourCrowd raw(SharedMesh().DetourNavMesh(), kStart, kGoal);
    int frame = 0;
    for (auto _ : state) {
        if (requestEveryFrame) raw.crowd->requestMoveTarget(raw.idx, raw.goalRef, raw.goal);
        raw.crowd->update(kDt, nullptr);
        if (++frame == kFramesPerRun) {
            frame = 0;
            raw.Start();
        }
    }
    benchmark::DoNotOptimize(raw.crowd->getAgent(raw.idx)->npos[0]);
}

void BM_AgentStep_RawDetourCrowd(benchmark::State& state) { RawStep(state, false); }
BENCHMARK(BM_AgentStep_RawDetourCrowd)->Unit(benchmark::kMicrosecond);

// What a naive wrapper costs: a new move request every frame.
void BM_AgentStep_RawDetourCrowd_RequestEveryFrame(benchmark::State& state) { RawStep(state, true); }
BENCHMARK(BM_AgentStep_RawDetourCrowd_RequestEveryFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Cost of reading the first level: file read, parse, checks and mesh generation, and of
// building the collider and navigation sources from the result.
#include "engine/level/LevelPlan.h"

#include <benchmark/benchmark.h>

#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavMesh.h"

#include <fstream>
#include <sstream>

namespace {

const std::string kLevel1 = std::string(DR_ASSETS_DIR) + "/levels/level1.plan";

void BM_LoadLevel1(benchmark::State& state) {
    for (auto _ : state) {
        dr::LevelPlan plan;
        std::string error;
        if (!dr::LoadLevelPlan(kLevel1, plan, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(plan.walls.positions.data());
    }
}
BENCHMARK(BM_LoadLevel1)->Unit(benchmark::kMicrosecond);

// Parse and meshes alone, the text already in memory.
void BM_ParseLevel1(benchmark::State& state) {
    std::ifstream in(kLevel1);
    std::stringstream text;
    text << in.rdbuf();
    const std::string plan = text.str();
    for (auto _ : state) {
        dr::LevelPlan out;
        std::string error;
        if (!dr::ParseLevelPlan(plan, "level1.plan", out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.walls.positions.data());
    }
}
BENCHMARK(BM_ParseLevel1)->Unit(benchmark::kMicrosecond);

void BM_Level1NavSource(benchmark::State& state) {
    dr::LevelPlan plan;
    std::string error;
    if (!dr::LoadLevelPlan(kLevel1, plan, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        dr::NavSource nav = plan.BuildNavSource();
        benchmark::DoNotOptimize(nav.geometry.vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(plan.ColliderSoup().TriangleCount());
}
BENCHMARK(BM_Level1NavSource)->Unit(benchmark::kMicrosecond);

// The largest plan accepted (kMaxPlanCells a side), filled with pillars so that nearly every
// cell has wall faces: the worst a plan can cost to read.
void BM_ParseLargestPlan(benchmark::State& state) {
    const int n = dr::kMaxPlanCells;
    std::string text = "grid:\n";
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const bool border = r == 0 || c == 0 || r == n - 1 || c == n - 1;
            text += border || (r % 2 == 0 && c % 2 == 0) ? '#' : (r == 1 && c == 1 ? 's' : '.');
        }
        text += '\n';
    }
    text += "legend:\nmark s: player_start\n";
    size_t triangles = 0;
    for (auto _ : state) {
        dr::LevelPlan out;
        std::string error;
        if (!dr::ParseLevelPlan(text, "largest.plan", out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        triangles = out.ColliderSoup().TriangleCount();
        benchmark::DoNotOptimize(out.walls.positions.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ParseLargestPlan)->Unit(benchmark::kMillisecond);

// A furnished 32 x 32 plan: the interior's 30 x 30 cells with `props` crates and desks spread
// over them (`perCell` in a cell; moved and turned at random, or with `lattice` each at its
// cell's centre facing north: one region with a hole per prop, the hardest case for Recast),
// built into its navigation mesh the way a level is: plan, prop footprints, mesh (no cache).
std::string FurnishedPlan(int props, int perCell, bool lattice) {
    const int n = 32;
    std::string text = "grid:\n";
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            const bool border = r == 0 || c == 0 || r == n - 1 || c == n - 1;
            text += border ? '#' : (r == 1 && c == 1 ? 's' : '.');
        }
        text += '\n';
    }
    text += "legend:\nmark s: player_start\n";
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    std::vector<int> cells;
    for (int i = 0; i < 30 * 30; ++i)
        if (i != 0) cells.push_back(i);
    if (!lattice)
        for (size_t i = cells.size() - 1; i > 0; --i) std::swap(cells[i], cells[next() % (i + 1)]);
    for (int p = 0; p < props && p / perCell < int(cells.size()); ++p) {
        const int cell = cells[size_t(p / perCell)];
        const int c = 1 + cell % 30, r = 1 + cell / 30;
        const float dx = float(int(next() % 81) - 40) / 100.f, dz = float(int(next() % 81) - 40) / 100.f;
        text += "prop p" + std::to_string(p) + ": Crate " + std::to_string(c) + " " + std::to_string(r);
        if (!lattice)
            text += " dx " + std::to_string(dx) + " dz " + std::to_string(dz) + " facing " + std::to_string(next() % 360);
        text += "\n";
    }
    return text;
}

void BM_BuildFurnishedLevelNav(benchmark::State& state) {
    dr::LevelPlan plan;
    std::string error;
    if (!dr::ParseLevelPlan(FurnishedPlan(int(state.range(0)), int(state.range(1)), state.range(2) != 0), "furnished.plan", plan, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int polygons = 0;
    for (auto _ : state) {
        std::vector<std::string> names;
        dr::NavMeshInput input = dr::LevelGeometry::NavInput(plan, names);
        // Half a desk in size, every other one a tall shelf; on a lattice, small boxes in
        // the cells row by row.
        for (size_t i = 0; i < plan.props.size(); ++i)
            if (state.range(2))
                dr::LevelGeometry::AddPropObstacle(input, plan, plan.props[i], dr::Vec3(-0.28f, 0.f, -0.2f),
                                                   dr::Vec3(0.28f, 0.36f, 0.2f));
            else
                dr::LevelGeometry::AddPropObstacle(input, plan, plan.props[i], dr::Vec3(-0.4f, 0.f, -0.3f),
                                                   dr::Vec3(0.4f, i % 2 ? 1.8f : 0.75f, 0.3f));
        dr::NavMesh mesh;
        if (!mesh.Build(input, dr::LevelGeometry::NavConfig())) {
            state.SkipWithError("the navigation mesh was not built");
            break;
        }
        polygons = mesh.PolygonCount();
    }
    state.counters["props"] = double(plan.props.size());
    state.counters["polygons"] = polygons;
}
BENCHMARK(BM_BuildFurnishedLevelNav)
    ->Args({0, 1, 0})
    ->Args({100, 1, 0})
    ->Args({300, 1, 0})
    ->Args({300, 4, 0})
    ->Args({300, 1, 1})
    ->Args({512, 1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

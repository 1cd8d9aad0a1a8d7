// Cost of reading the first level: file read, parse, checks and mesh generation, and of
// building the collider and navigation sources from the result.
#include "engine/level/LevelPlan.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();

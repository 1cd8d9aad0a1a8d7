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

} // namespace

BENCHMARK_MAIN();

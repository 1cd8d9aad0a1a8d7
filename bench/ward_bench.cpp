// The Ward, headless (fixed 1/60 s step, no window, silent audio):
//   BM_WardOpen_FromCache  the Ward opened with its navigation mesh from the cache (the first,
//                          untimed pass writes it) to the end of its first frame: the scene file,
//                          its templates, the two-floor plan (kept between opens while its file is
//                          unchanged), the collider, the mesh read back, every object made
//   BM_WardFrame_Idle      the Ward open, nobody touching anything (after 120 settling frames)
//   BM_WardFrame_Walking   the recorded walk down the west stairs (tests/inputs/ward-stairs.input)
//                          from the level's opening to the script's end, the mean frame of a whole
//                          walk; endY is where the player ends (about -3: in the basement)
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/scene/SceneManager.h"
#include "game/player/PlayerController.h"

namespace {

constexpr float kDt = 1.f / 60.f;

std::unique_ptr<dr::Engine> OpenWard(dr::InputScript script = {}, const std::string& cacheDir = {}) {
    dr::EngineConfig config; // headless, preferences in memory, 1280 x 720
    config.cacheDir = cacheDir;
    auto engine = std::make_unique<dr::Engine>(config);
    engine->Router().SetScript(std::move(script));
    if (!engine->Scenes().OpenNow("Ward")) return nullptr;
    return engine;
}

void BM_WardOpen_FromCache(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    const std::string cache = "/tmp/darkroom-bench-cache-ward";
    if (auto first = OpenWard({}, cache)) first->Frame(kDt); // writes the cache
    dr::EngineConfig config;
    config.cacheDir = cache;
    dr::Engine engine(config);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!engine.Scenes().OpenNow("Ward")) {
            state.SkipWithError("the Ward did not open");
            break;
        }
        engine.Frame(kDt);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        engine.Scenes().CloseAll();
    }
}
BENCHMARK(BM_WardOpen_FromCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WardFrame_Idle(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    auto engine = OpenWard();
    if (!engine) {
        state.SkipWithError("the Ward did not open");
        return;
    }
    for (int i = 0; i < 120; ++i) engine->Frame(kDt);
    for (auto _ : state) engine->Frame(kDt);
}
BENCHMARK(BM_WardFrame_Idle)->Unit(benchmark::kMicrosecond);

void BM_WardFrame_Walking(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    dr::InputScript script;
    std::string error;
    if (!dr::InputScript::Load(std::string(DR_TESTS_DIR) + "/inputs/ward-stairs.input", script, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    dr::Vec3 end(0.f);
    for (auto _ : state) {
        auto engine = OpenWard(script);
        if (!engine) {
            state.SkipWithError("the Ward did not open");
            break;
        }
        int frames = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!engine->QuitRequested() && frames < 10000) {
            engine->Frame(kDt);
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames);
        if (auto* player = engine->ActiveScene()->FindFirst<dr::PlayerController>()) end = player->GetObject().Position();
        state.counters["frames"] = frames;
        engine->Scenes().CloseAll();
    }
    state.counters["endX"] = end.x;
    state.counters["endY"] = end.y;
    state.counters["endZ"] = end.z;
}
BENCHMARK(BM_WardFrame_Walking)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();

// What one frame of the shipped level costs, headless (fixed 1/60 s step, no window, silent
// audio), the whole frame: input, gameplay, physics, navigation, animation.
//   BM_Level1Frame_Idle     Level1 open, nobody touching anything (after 120 settling frames)
//   BM_Level1Frame_Walking  the recorded power-door walk (tests/inputs/power-door.input) from the
//                           level's opening to the script's end; the time is the mean frame of a
//                           whole walk. endX/endZ are where the player ends: the same figures
//                           after any change that should not alter the game. cpu_us is the same
//                           mean frame in the thread's CPU time (on a loaded machine the wall
//                           time also counts the waits for a core).
//   BM_Level1Frame_Drawn    Level1 drawn into a hidden 1280 x 720 window (software OpenGL here), the
//                           intro skipped, the player idle in the lobby with the flashlight on:
//                           the frame as above plus the shadow map, the lit view, the post pass
//                           and the HUD, finished on the GPU (Present); wall-clock time, as the
//                           software rasterizer works in threads of its own. drawCalls and shadowDraws
//                           are the renderer's counts of that frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"

namespace {

constexpr float kDt = 1.f / 60.f;

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::unique_ptr<dr::Engine> OpenLevel1(dr::InputScript script = {}) {
    dr::EngineConfig config; // headless, preferences in memory, 1280 x 720
    auto engine = std::make_unique<dr::Engine>(config);
    engine->Router().SetScript(std::move(script));
    if (!engine->Scenes().OpenNow("Level1")) return nullptr;
    return engine;
}

void BM_Level1Frame_Idle(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    auto engine = OpenLevel1();
    if (!engine) {
        state.SkipWithError("Level1 did not open");
        return;
    }
    for (int i = 0; i < 120; ++i) engine->Frame(kDt);
    for (auto _ : state) engine->Frame(kDt);
}
BENCHMARK(BM_Level1Frame_Idle)->Unit(benchmark::kMicrosecond);

void BM_Level1Frame_Walking(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    dr::InputScript script;
    std::string error;
    if (!dr::InputScript::Load(std::string(DR_TESTS_DIR) + "/inputs/power-door.input", script, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    dr::Vec3 end(0.f);
    double cpuPerFrame = 0.0;
    for (auto _ : state) {
        auto engine = OpenLevel1(script);
        if (!engine) {
            state.SkipWithError("Level1 did not open");
            break;
        }
        int frames = 0;
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        while (!engine->QuitRequested() && frames < 10000) {
            engine->Frame(kDt);
            ++frames;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuPerFrame += (ThreadCpuSeconds() - cpuStart) / frames;
        state.SetIterationTime(seconds / frames);
        if (auto* player = engine->ActiveScene()->FindFirst<dr::PlayerController>())
            end = player->GetObject().Position();
        state.counters["frames"] = frames;
        engine->Scenes().CloseAll();
    }
    state.counters["cpu_us"] = cpuPerFrame * 1e6 / double(state.iterations());
    state.counters["endX"] = end.x;
    state.counters["endZ"] = end.z;
}
BENCHMARK(BM_Level1Frame_Walking)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_Level1Frame_Drawn(benchmark::State& state) {
    dr::Log::SetSink(nullptr);
    dr::RenderOptions ro;
    ro.width = 1280;
    ro.height = 720;
    ro.offscreen = true;
    ro.vsync = false;
    ro.resizable = false;
    auto context = dr::RenderContext::Create(ro);
    std::unique_ptr<dr::Renderer> renderer = context ? dr::Renderer::Create(*context) : nullptr;
    if (!renderer) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    {
        dr::EngineConfig config;
        dr::Engine engine(config);
        engine.SetScreenSize(1280, 720);
        dr::AttachRenderer(engine, *renderer);
        if (!engine.Scenes().OpenNow("Level1")) {
            state.SkipWithError("Level1 did not open");
            return;
        }
        if (auto* game = engine.ActiveScene()->FindFirst<dr::GameControll>()) game->SkipCutscene();
        for (int i = 0; i < 120; ++i) engine.Frame(kDt);
        for (auto _ : state) {
            engine.Frame(kDt);
            context->Present();
        }
        state.counters["drawCalls"] = renderer->Stats().drawCalls;
        state.counters["shadowDraws"] = renderer->Stats().shadowDrawCalls;
        engine.Scenes().CloseAll();
    }
}
BENCHMARK(BM_Level1Frame_Drawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace

BENCHMARK_MAIN();

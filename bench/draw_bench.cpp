// What a drawn frame of Level1 costs, with static batching off and on, and with the renderer's
// shading shortcuts off (the plain renderer: the reference) and on: the draw calls (all of
// them, and the 3D ones), the triangles, and the time to draw the frame and have the GPU finish
// it (software OpenGL here: llvmpipe, so the time is CPU time), also per million pixels. The
// scene stands still while it is drawn again and again: the intro skipped, 150 frames in (so
// with the shortcuts the flashlight's shadow map is kept, unless redraw_shadow asks for it to
// be drawn every frame, as it is while the player walks).
//
//     build/draw_bench [--size=WxH] [benchmark options]     (default 1280x720)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <memory>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"

namespace {

int g_width = 1280, g_height = 720;

struct DrawnLevel {
    std::unique_ptr<dr::RenderContext> context;
    std::unique_ptr<dr::Renderer> renderer;
    std::unique_ptr<dr::Engine> engine;

    DrawnLevel() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        dr::RenderOptions ro;
        ro.width = g_width;
        ro.height = g_height;
        ro.offscreen = true;
        ro.vsync = false;
        context = dr::RenderContext::Create(ro);
        if (context) renderer = dr::Renderer::Create(*context);
        if (!renderer) return;
        dr::EngineConfig config;
        config.prefsPath = "";
        config.screenWidth = g_width;
        config.screenHeight = g_height;
        engine = std::make_unique<dr::Engine>(config);
        dr::AttachRenderer(*engine, *renderer);
        if (!engine->Scenes().OpenNow("Level1")) {
            for (const auto& line : dr::Log::History()) std::fprintf(stderr, "draw_bench: %s\n", line.c_str());
            return;
        }
        if (dr::Object* gc = engine->ActiveScene()->FindPath("GameController"))
            gc->GetComponent<dr::GameControll>()->SkipCutscene();
        for (int i = 0; i < 150; ++i) engine->Frame(1.f / 60.f);
    }
    ~DrawnLevel() {
        if (engine) engine->Scenes().CloseAll();
        engine.reset();
        renderer.reset();
    }
};

DrawnLevel& Level() {
    static DrawnLevel level;
    return level;
}

void BM_Level1DrawnFrame(benchmark::State& state) {
    DrawnLevel& level = Level();
    if (!level.engine || !level.engine->ActiveScene()) {
        state.SkipWithError("no OpenGL context or no Level1");
        return;
    }
    dr::RenderSystem& rendering = level.engine->ActiveScene()->System<dr::RenderSystem>();
    rendering.SetStaticBatching(state.range(0) != 0);
    level.renderer->SetShadingShortcuts(state.range(1) != 0);
    rendering.Draw(*level.renderer); // merges the batches once, outside the timing
    level.renderer->Finish();
    double seconds = 0.0, cpu = 0.0;
    auto processCpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    for (auto _ : state) {
        // redraw_shadow: the shadow map drawn again every frame, as while the player walks.
        if (state.range(2) != 0) level.renderer->SetShadingShortcuts(true);
        const double cpuStart = processCpu();
        const auto start = std::chrono::steady_clock::now();
        rendering.Draw(*level.renderer);
        level.renderer->Finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpu() - cpuStart;
    }
    const dr::FrameStats& st = level.renderer->Stats();
    state.counters["batched"] = double(state.range(0));
    state.counters["shortcuts"] = double(state.range(1));
    state.counters["shadow_draw_calls"] = st.shadowDrawCalls;
    state.counters["draw_calls"] = st.TotalDrawCalls();
    state.counters["mesh_draw_calls"] = st.drawCalls;
    state.counters["triangles"] = double(st.triangles);
    state.counters["item_lights"] = st.itemLights; // point lights shaded, added up over the draws
    state.counters["frame_ms"] = seconds * 1e3 / double(state.iterations());
    // The CPU time of all the program's threads (the software rasterizer's too): the work a
    // frame takes, less disturbed than the wall clock by other programs on a busy machine.
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["cpu_ms_per_mpixel"] = cpu * 1e3 / double(state.iterations()) / (double(g_width) * g_height * 1e-6);
    state.counters["ms_per_mpixel"] = seconds * 1e3 / double(state.iterations()) / (double(g_width) * g_height * 1e-6);
}
BENCHMARK(BM_Level1DrawnFrame)
    ->ArgNames({"batched", "shortcuts", "redraw_shadow"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    // Our own --size=WxH, taken out before Google Benchmark sees the options.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size=", 7) == 0) {
            if (std::sscanf(argv[i] + 7, "%dx%d", &g_width, &g_height) != 2 || g_width < 1 || g_height < 1) {
                std::fprintf(stderr, "draw_bench: --size wants WxH, e.g. --size=2400x1080\n");
                return 2;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

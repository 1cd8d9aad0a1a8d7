// What a drawn frame of Level1 costs at 1280x720, with static batching off and on: the draw
// calls (all of them, and the 3D ones), the triangles, and the time to draw the frame and have
// the GPU finish it (software OpenGL here: llvmpipe, so the time is CPU time). The scene stands
// still while it is drawn again and again: the intro skipped, 150 frames in.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

struct DrawnLevel {
    std::unique_ptr<dr::RenderContext> context;
    std::unique_ptr<dr::Renderer> renderer;
    std::unique_ptr<dr::Engine> engine;

    DrawnLevel() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        dr::RenderOptions ro;
        ro.width = 1280;
        ro.height = 720;
        ro.offscreen = true;
        ro.vsync = false;
        context = dr::RenderContext::Create(ro);
        if (context) renderer = dr::Renderer::Create(*context);
        if (!renderer) return;
        dr::EngineConfig config;
        config.prefsPath = "";
        config.screenWidth = 1280;
        config.screenHeight = 720;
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
    rendering.Draw(*level.renderer); // merges the batches once, outside the timing
    level.renderer->Finish();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rendering.Draw(*level.renderer);
        level.renderer->Finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const dr::FrameStats& st = level.renderer->Stats();
    state.counters["batched"] = double(state.range(0));
    state.counters["draw_calls"] = st.TotalDrawCalls();
    state.counters["mesh_draw_calls"] = st.drawCalls;
    state.counters["triangles"] = double(st.triangles);
    state.counters["frame_ms"] = seconds * 1e3 / double(state.iterations());
}
BENCHMARK(BM_Level1DrawnFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();

// Frame cost of the component loop and of the sequence scheduler at scale.
//   BM_FrameWithComponents/N   N components, each with a trivial per-frame step
//   BM_FrameWithPendingWaits/N N timed sequences waiting, none of them due
// Both report the whole frame (Engine::Frame) per iteration.
#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/core/Scene.h"
#include "engine/scene/SceneManager.h"

using namespace dr;

namespace {

struct Ticker : Component {
    int ticks = 0;
    void OnFrame() override { ++ticks; }
};

struct Sleeper : Component {
    Sequence Sleep() { co_await WaitSeconds(1e9); }
    void OnStart() override { StartSequence(Sleep()); }
};

template <class T>
void FrameWith(benchmark::State& state) {
    EngineConfig cfg;
    Engine engine(cfg);
    const int n = static_cast<int>(state.range(0));
    engine.Scenes().RegisterBuilder("Bench", [n](Scene& s, std::string&) {
        // A hundred objects with a hundred components each, as a busy level might spread them.
        for (int i = 0; i < n; i += 100) {
            Object* o = s.CreateObject("o" + std::to_string(i));
            for (int k = i; k < std::min(n, i + 100); ++k) s.CreateObject("c", o)->AddComponent<T>();
        }
        return true;
    });
    engine.Scenes().OpenNow("Bench");
    engine.Frame(1.f / 60); // starts
    for (auto _ : state) engine.Frame(1.f / 60);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FrameWithComponents(benchmark::State& state) { FrameWith<Ticker>(state); }
void BM_FrameWithPendingWaits(benchmark::State& state) { FrameWith<Sleeper>(state); }

} // namespace

BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithPendingWaits)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

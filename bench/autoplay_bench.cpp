// A whole headless autoplay run: from the start scene through the menu into Level1 (the first
// enemy set and difficulty), played by the autoplayer until it is back in the menu or 15 minutes
// of game time have passed, at the fixed 1/60 s step. Reported per simulated minute of game time:
// ms_per_sim_minute is the wall-clock cost of everything (the autoplayer's look and decisions and
// every engine frame), bot_ms_per_sim_minute the autoplayer's share of it. The argument is the seed.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/bot/AutoPlayer.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kMaxFrames = 15 * 60 * 60;

void BM_AutoplayRun(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    dr::Log::SetSink([](dr::LogLevel, const std::string&) {});
    double simSeconds = 0, botMs = 0, totalMs = 0;
    for (auto _ : state) {
        dr::EngineConfig config;
        config.seed = uint64_t(state.range(0));
        config.prefsPath = "";
        dr::Engine engine(config);
        engine.Scenes().OpenNow("Start");
        dr::AutoPlayer bot(engine);
        const auto start = Clock::now();
        for (int i = 0; i < kMaxFrames && !engine.QuitRequested(); ++i) {
            const auto before = Clock::now();
            bot.BeforeFrame(kDt);
            botMs += std::chrono::duration<double, std::milli>(Clock::now() - before).count();
            engine.Frame(kDt);
        }
        totalMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        simSeconds += engine.GetTime().time;
    }
    const double minutes = simSeconds / 60.0;
    state.counters["sim_minutes"] = minutes / double(state.iterations());
    state.counters["ms_per_sim_minute"] = totalMs / minutes;
    state.counters["bot_ms_per_sim_minute"] = botMs / minutes;
}
BENCHMARK(BM_AutoplayRun)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

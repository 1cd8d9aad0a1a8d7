// Start-up costs a player feels:
//   BM_ProcessStartToMenuFrame  a whole headless `darkroom` process, from exec to the first frame
//                               of the main menu (the start scene hands over after 3 frames, so
//                               --frames 4 ends on the menu's first frame) and its exit
//   BM_LoadingSceneLoadsLevel1  the loading scene's asynchronous load of Level1, in-process, from
//                               opening the loading scene to Level1's first frame
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"

using namespace dr;

static void BM_ProcessStartToMenuFrame(benchmark::State& state) {
    const std::string cmd = "XDG_CACHE_HOME=/tmp/darkroom-bench-cache " + std::string(DR_DARKROOM_BIN) +
                            " --headless --frames 4 --prefs /tmp/darkroom-bench-prefs.db > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("darkroom failed");
}
BENCHMARK(BM_ProcessStartToMenuFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

static void BM_LoadingSceneLoadsLevel1(benchmark::State& state) {
    Log::SetSink(nullptr);
    EngineConfig cfg;
    Engine engine(cfg);
    engine.GetPrefs().SetString("GameLevel", "Level1");
    for (auto _ : state) {
        engine.Scenes().OpenNow("Loading");
        int frames = 0;
        while (engine.Scenes().ActiveName() != "Level1" && frames++ < 20) engine.Frame(1.f / 60);
        engine.Frame(1.f / 60); // Level1's first frame
        if (engine.Scenes().ActiveName() != "Level1") state.SkipWithError("Level1 did not open");
    }
}
BENCHMARK(BM_LoadingSceneLoadsLevel1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

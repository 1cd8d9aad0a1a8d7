// Start-up costs a player feels:
//   BM_ProcessStartToMenuFrame  a whole headless `darkroom` process, from exec to the first frame
//                               of the main menu (the start scene's load of the menu counts as 3
//                               frames of recorded input however many frames it shows, so a
//                               recorded quit at frame 4 ends on the menu's first frame) and its
//                               exit
//   BM_LoadingSceneLoadsLevel1  the loading scene's asynchronous load of Level1, in-process, from
//                               opening the loading scene to Level1's first frame
//   BM_LoadingToLevel1WorstFrame  the hand-over a player sees after pressing Start: the main menu
//                               open (its models, sounds and clips read, as in a run), then from
//                               the frame that replaces it with the loading scene until Level1's
//                               tenth frame, each frame timed (wall clock);
//                               worst_frame_ms is the longest of them (median over iterations;
//                               _cpu_ms the same in the thread's CPU time, which on a loaded
//                               machine leaves out the waits for a core; cold_ the first
//                               iteration, whose files nothing in the process had read yet),
//                               loading_frames the frames the loading scene showed and bar_steps
//                               how many different fills its bar had (how often it moved)
//   BM_ProcessMenuToLevel1      a whole headless `darkroom` run from the main menu into Level1
//                               (Play, then Start, the loading scene's frames, then about 20
//                               frames of the level; --frames 75): frame_ms_max is
//                               the run's --summary frameMs.max (wall clock, median over the
//                               iterations), each run with a fresh preference store
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/Clip.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/model/Model.h"
#include "engine/ui/Ui.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"

using namespace dr;

static void BM_ProcessStartToMenuFrame(benchmark::State& state) {
    const std::string input = "/tmp/darkroom-bench-start-to-menu.input";
    if (FILE* f = std::fopen(input.c_str(), "w")) {
        std::fputs("4 quit\n", f);
        std::fclose(f);
    }
    const std::string cmd = "XDG_CACHE_HOME=/tmp/darkroom-bench-cache " + std::string(DR_DARKROOM_BIN) +
                            " --headless --input " + input + " --prefs /tmp/darkroom-bench-prefs.db > /dev/null 2>&1";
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

static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

static void BM_LoadingToLevel1WorstFrame(benchmark::State& state) {
    Log::SetSink(nullptr);
    EngineConfig cfg;
    // The navigation mesh comes from the cache as in every run after the first (the first
    // iteration writes it).
    cfg.cacheDir = "/tmp/darkroom-bench-cache";
    Engine engine(cfg);
    engine.GetPrefs().SetString("GameLevel", "Level1");
    std::vector<double> worst, worstCpu;
    int loadingFrames = 0, barSteps = 0;
    for (auto _ : state) {
        // As a run has it: nothing read before the menu, the menu's own files read with it.
        Model::ClearCache();
        Clip::ClearCache();
        AudioClip::ClearCache();
        engine.Scenes().OpenNow("MainMenu");
        engine.Frame(1.f / 60);
        // Start pressed: the menu goes and the loading scene comes at the end of the next frame.
        engine.Scenes().LoadScene("Loading");
        double longest = 0.0, longestCpu = 0.0;
        int frames = 0, level1Frames = 0;
        std::set<float> fills;
        while (level1Frames < 10 && frames < 600) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            engine.Frame(1.f / 60);
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            longestCpu = std::max(longestCpu, ThreadCpuMs() - cpuStart);
            ++frames;
            if (engine.Scenes().ActiveName() == "Level1") {
                ++level1Frames;
            } else if (Scene* s = engine.ActiveScene()) {
                if (Object* fill = s->FindPath("Canvas/Bar/Fill"))
                    if (auto* image = fill->GetComponent<Image>()) fills.insert(image->fillAmount);
            }
        }
        if (engine.Scenes().ActiveName() != "Level1") state.SkipWithError("Level1 did not open");
        worst.push_back(longest);
        worstCpu.push_back(longestCpu);
        loadingFrames = frames - level1Frames;
        barSteps = int(fills.size());
    }
    if (worst.empty()) return;
    // The first pass is the one a player has: nothing of the level read before in this process
    // (templates, plans, the verdicts on asset names); the later passes find those kept.
    state.counters["cold_worst_frame_ms"] = worst.front();
    state.counters["cold_worst_frame_cpu_ms"] = worstCpu.front();
    std::sort(worst.begin(), worst.end());
    std::sort(worstCpu.begin(), worstCpu.end());
    state.counters["worst_frame_ms"] = worst[worst.size() / 2];
    state.counters["worst_frame_cpu_ms"] = worstCpu[worstCpu.size() / 2];
    state.counters["loading_frames"] = loadingFrames;
    state.counters["bar_steps"] = barSteps;
}
BENCHMARK(BM_LoadingToLevel1WorstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_ProcessMenuToLevel1(benchmark::State& state) {
    const std::string input = "/tmp/darkroom-bench-menu-to-level.input";
    if (FILE* f = std::fopen(input.c_str(), "w")) {
        std::fputs("10 tap 640 400\n20 tap 640 160\n", f); // StartWindow/Play, SetupWindow/Start
        std::fclose(f);
    }
    const std::string cmd = "rm -f /tmp/darkroom-bench-menu-prefs.db*; XDG_CACHE_HOME=/tmp/darkroom-bench-cache " +
                            std::string(DR_DARKROOM_BIN) + " --headless --scene MainMenu --input " + input +
                            " --frames 75 --summary --prefs /tmp/darkroom-bench-menu-prefs.db 2>/dev/null";
    std::vector<double> maxima;
    for (auto _ : state) {
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) {
            state.SkipWithError("darkroom did not start");
            break;
        }
        std::string out;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
        // The summary is the last line: {"frameMs":{"max":...,...},...,"scene":"Level1",...}
        const size_t line = out.rfind('{', out.rfind("\"frameMs\""));
        const size_t at = out.find("\"max\":", out.find("\"frameMs\""));
        if (line == std::string::npos || at == std::string::npos || out.find("\"scene\":\"Level1\"") == std::string::npos) {
            state.SkipWithError("the run did not reach Level1");
            break;
        }
        maxima.push_back(std::atof(out.c_str() + at + 6));
    }
    if (maxima.empty()) return;
    std::sort(maxima.begin(), maxima.end());
    state.counters["frame_ms_max"] = maxima[maxima.size() / 2];
}
BENCHMARK(BM_ProcessMenuToLevel1)->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();

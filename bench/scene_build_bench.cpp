// Building a scene with many enemies from a scene file, as the loading of a level does: the file
// read and checked (every field, every asset name, every component's content check), the objects
// made, then every component created (OnCreate, OnEnable). N = 10, 100, 1000 enemies from the
// shipped enemy template (its model, animator and sounds), with a player and four patrol points;
// no level geometry, so the enemies are all there is to build.
//   build_ms      the whole build of the scene with N enemies (median of the iterations)
//   per_enemy_us  what each enemy adds: (build of N enemies - build of none) / N; flat when the
//                 build is linear in the enemy count
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/SceneManager.h"

namespace {

std::string SceneText(int enemies) {
    std::string text = R"({ "objects": [
  { "name": "Player", "tag": "Player", "layer": 1, "position": [0, 1, 0],
    "children": [ { "name": "Camera", "position": [0, 0.7, 0] } ],
    "components": [ { "class": "CharacterController" },
                    { "class": "PlayerController", "fields": { "cameraTransform": "Player/Camera", "locked": true } } ] },
  { "name": "WayPoints", "components": [ { "class": "WayPoints" } ],
    "children": [ { "name": "P0" }, { "name": "P1", "position": [4, 0, 0] }, { "name": "P2", "position": [4, 0, 4] },
                  { "name": "P3", "position": [0, 0, 4] } ] },
  { "name": "Enemies", "children": [)";
    for (int i = 0; i < enemies; ++i) {
        if (i) text += ",";
        text += R"(
    { "name": "E)" + std::to_string(i) + R"(", "template": "templates/level/Enemy.json", "position": [)" +
                std::to_string(i % 40) + ", 1, " + std::to_string(i / 40) + R"(],
      "components": [ { "class": "ModelRenderer", "fields": { "model": "models/Stalker.glb", "offset": [0, -1, 0], "onceClips": ["Kill"] } } ] })";
    }
    text += "] } ] }";
    return text;
}

dr::EngineConfig Config() {
    dr::EngineConfig c;
    c.prefsPath = "";
    return c;
}

// Milliseconds of one build and opening of the scene, or a negative value when it failed.
double BuildOnce(dr::Engine& engine, const std::string& name) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = engine.Scenes().OpenNow(name);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    engine.Scenes().CloseAll();
    return ok ? ms : -1.0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_SceneBuildWithEnemies(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    dr::Log::SetSink(nullptr);
    dr::Engine engine(Config());
    for (int count : {0, n}) {
        const std::string text = SceneText(count);
        engine.Scenes().RegisterBuilder("Enemies" + std::to_string(count), [text](dr::Scene& s, std::string& error) {
            return dr::LoadSceneText(s, text, "enemies.json", error);
        });
    }
    const std::string empty = "Enemies0", full = "Enemies" + std::to_string(n);
    if (BuildOnce(engine, full) < 0) { // also reads the shared model and clips once
        state.SkipWithError("the scene did not build");
        return;
    }
    std::vector<double> emptyMs, fullMs;
    for (auto _ : state) {
        emptyMs.push_back(BuildOnce(engine, empty));
        fullMs.push_back(BuildOnce(engine, full));
    }
    const double base = Median(emptyMs), whole = Median(fullMs);
    state.counters["build_ms"] = whole;
    state.counters["per_enemy_us"] = (whole - base) * 1e3 / n;
}
BENCHMARK(BM_SceneBuildWithEnemies)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();

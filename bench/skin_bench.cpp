// The CPU side of a skinned enemy each frame: its Animator (the idle/walk/run blend by
// "MoveSpeed"), its ClipPlayer sampling the model's clips onto the bone objects, the pose turned
// into joint matrices, and the hand attachment following its bone. N enemies (1, 10, 100) with the
// shipped Stalker, walking between walk and run (two clips blended, the dearer case) or standing
// (one clip). per_enemy_us is the time of that whole step per enemy; the GPU does the vertices.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/ModelRenderer.h"
#include "engine/scene/SceneManager.h"

namespace {

constexpr float kDt = 1.f / 60.f;

dr::EngineConfig Config() {
    dr::EngineConfig c;
    c.prefsPath = "";
    return c;
}

std::string EnemyJson(int i) {
    return R"({"name": "E)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 10) + ", 1, " +
           std::to_string(i / 10) + R"(], "components": [
        {"class": "ClipPlayer", "fields": {"playAutomatically": false}},
        {"class": "Animator", "fields": {"states": [{"name": "Move", "blendParameter": "MoveSpeed", "blend": [
            {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.5}, {"clip": "Run", "threshold": 3}]}]}},
        {"class": "ModelRenderer", "fields": {"model": "models/Stalker.glb", "offset": [0, -1, 0]}}],
      "children": [{"name": "Hand", "components": [{"class": "BoneAttachment", "fields": {"bone": "Hand.R"}}]}]})";
}

struct Crowd {
    dr::Engine engine{Config()};
    struct One {
        dr::Animator* animator;
        dr::ClipPlayer* player;
        dr::ModelRenderer* renderer;
        dr::BoneAttachment* hand;
    };
    std::vector<One> enemies;

    Crowd(int n, float moveSpeed) {
        std::string json = R"({"objects": [)";
        for (int i = 0; i < n; ++i) json += (i ? "," : "") + EnemyJson(i);
        json += "]}";
        engine.Scenes().RegisterBuilder("Crowd", [json](dr::Scene& s, std::string& error) {
            return dr::LoadSceneText(s, json, "Crowd.json", error);
        });
        if (!engine.Scenes().OpenNow("Crowd")) std::fprintf(stderr, "skin_bench: the scene did not open\n");
        dr::Scene& s = *engine.ActiveScene();
        for (int i = 0; i < n; ++i) {
            dr::Object* o = s.FindPath("E" + std::to_string(i));
            enemies.push_back({o->GetComponent<dr::Animator>(), o->GetComponent<dr::ClipPlayer>(),
                               o->GetComponent<dr::ModelRenderer>(), s.FindPath("E" + std::to_string(i) + "/Hand")
                                                                         ->GetComponent<dr::BoneAttachment>()});
            enemies.back().animator->SetFloat("MoveSpeed", moveSpeed);
        }
        for (int i = 0; i < 10; ++i) engine.Frame(kDt); // the blend settles
    }
};

void BM_SkinnedEnemyStep(benchmark::State& state) {
    const int n = int(state.range(0));
    Crowd crowd(n, state.range(1) ? 2.25f : 0.f);
    double seconds = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const Crowd::One& e : crowd.enemies) {
            e.animator->Evaluate();
            e.player->Advance(kDt);
            e.renderer->UpdatePose();
            e.hand->Follow();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        steps += n;
    }
    state.counters["per_enemy_us"] = seconds * 1e6 / double(steps ? steps : 1);
    state.counters["joints"] = double(crowd.enemies.front().renderer->Joints().size());
}
BENCHMARK(BM_SkinnedEnemyStep)
    ->ArgNames({"enemies", "blending"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

// The joint matrices alone (the pose already written by the clips).
void BM_PoseToJointMatrices(benchmark::State& state) {
    Crowd crowd(1, 2.25f);
    dr::ModelRenderer* r = crowd.enemies.front().renderer;
    for (auto _ : state) {
        r->UpdatePose();
        benchmark::DoNotOptimize(r->Joints().data());
    }
}
BENCHMARK(BM_PoseToJointMatrices)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// The enemy's own per-frame step on the shipped level: N enemies (1, 10, 100), half patrolling the
// kitchen and the generator room, half chasing a player who walks up and down the corridor. Each
// iteration runs one whole engine frame untimed (physics, navigation, every component) and then
// times one more step of every enemy in that state; per_enemy_us is that time per enemy.
#include <benchmark/benchmark.h>

#include "bench/BenchEnemy.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneManager.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/WayPoints.h"
#include "game/player/PlayerController.h"

namespace {

using dr::Vec3;
// The player's walk and the engine step both use this value, so 2.5 in Frame() is a true speed per
// second of game time.
constexpr float kDt = 1.f / 60.f;

dr::EngineConfig Config() {
    dr::EngineConfig c;
    c.prefsPath = "";
    return c;
}

// The scene, player and enemy pointers are borrowed from the engine's scene: nothing here deletes
// them, and they are usable only while that scene is open.
struct Hunt {
    dr::Engine engine{Config()};
    dr::Scene* scene = nullptr;
    std::vector<dr::Enemy*> enemies;
    dr::Object* player = nullptr;
    float playerX = 6.f, playerDir = 1.f;

    explicit Hunt(int n) {
        // The builder captures this and fills player and enemies through it, so a Hunt must stay
        // at its address. Registration comes before OpenNow, which looks the scene up by name.
        engine.Scenes().RegisterBuilder("Hunt", [this, n](dr::Scene& s, std::string&) {
            Build(s, n);
            return true;
        });
        if (!engine.Scenes().OpenNow("Hunt")) std::fprintf(stderr, "enemy_bench: the scene did not open\n");
        scene = engine.ActiveScene();
        // 30 frames are half a second of game time, in which the player walks 1.25 m.
        for (int i = 0; i < 30; ++i) Frame(); // agents join and set off
    }

    void Build(dr::Scene& s, int n) {
        s.CreateObject("Level")->AddComponent<dr::LevelGeometry>()->plan = "levels/level1.plan";
        player = s.CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(1);
        player->SetPosition({playerX, 1.f, 25.f});
        player->AddComponent<dr::CharacterController>();
        player->AddComponent<dr::AudioSource>();
        dr::Object* camera = s.CreateObject("Camera", player);
        camera->SetLocalPosition({0.f, 0.7f, 0.f});
        auto* pc = player->AddComponent<dr::PlayerController>();
        pc->cameraTransform = camera;
        pc->locked = true;

        dr::Object* points = s.CreateObject("WayPoints");
        points->AddComponent<dr::WayPoints>();
        const Vec3 patrol[] = {{35, 1, 30}, {35, 1, 45}, {32, 1, 38}, {47, 1, 30}, {47, 1, 45}, {38, 1, 33}};
        for (size_t i = 0; i < std::size(patrol); ++i)
            s.CreateObject("P" + std::to_string(i), points)->SetPosition(patrol[i]);

        for (int i = 0; i < n; ++i) {
            // Odd indices chase: 1 enemy is a lone patroller, 10 give five of each, 100 give fifty
            // of each.
            const bool chaser = i % 2 == 1;
            dr::Object* o = s.CreateObject("Enemy" + std::to_string(i));
            o->SetTag("Enemy");
            // Patrollers have even indices, so i % 4 is 0 or 2 and alternates the rooms: enemy 0
            // stands at (33, 1, 30), enemy 2 at (46, 1, 32). Chasers start at x 5 to 49 and share
            // spots once i passes 46: enemies 1 and 47 both start at x 5.
            o->SetLayer(8);
            // Chasers spread along the corridor; patrollers in the kitchen and generator room.
            o->SetPosition(chaser ? Vec3(4.f + float(i % 46), 1.f, 25.f)
                                  : Vec3(i % 4 < 2 ? 33.f + float(i % 7) : 44.f + float(i % 7), 1.f, 30.f + float(i % 15)));
            enemies.push_back(MakeBenchEnemy(s, o, chaser));
        }
    }

    // The player moves before the engine frame, so enemies react to this frame's position. Height
    // is read back from the object, leaving it to physics; x and z are imposed.
    void Frame() {
        playerX += playerDir * 2.5f * kDt;
        // The turn comes after the limit is crossed, by at most one step of about 4 cm; the next
        // step leads back inside.
        if (playerX > 50.f || playerX < 4.f) playerDir = -playerDir;
        const Vec3 p = player->Position();
        player->SetPosition({playerX, p.y, 25.f});
        engine.Frame(kDt);
    }
};

void BM_EnemyStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Hunt hunt(n);
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        hunt.Frame();
        state.ResumeTiming();
        // This clock brackets the enemy loop alone, so the cost of pausing and resuming the
        // benchmark's timer stays out of per_enemy_us.
        const auto start = std::chrono::steady_clock::now();
        for (dr::Enemy* e : hunt.enemies) e->OnFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Counted once, after the last step, to show whether the intended half-and-half split held. An
    // enemy in any other state is in neither count.
    int chasing = 0, patrolling = 0;
    for (dr::Enemy* e : hunt.enemies) {
        chasing += e->State() == dr::Enemy::BehaviourState::Chase;
        patrolling += e->State() == dr::Enemy::BehaviourState::Patrol;
    }
    // For example, 0.02 s in total over 2000 iterations of 10 enemies gives 1 us.
    state.counters["per_enemy_us"] = seconds * 1e6 / (double(n) * double(state.iterations()));
    state.counters["chasing"] = chasing;
    state.counters["patrolling"] = patrolling;
}
// The fixed count gives every N the same 33 s of game time, and so the same player walk.
BENCHMARK(BM_EnemyStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();

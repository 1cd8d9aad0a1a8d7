// Enemies on a generated building: N = 1, 10, 100, 1000 enemies in a building of 8 x 8 rooms
// (10 x 10 units each, a doorway in every wall between neighbours, 26 of them door openings of
// the plan), half patrolling the rooms' centres and half chasing a player who walks through the
// middle row of rooms and back. A chaser always knows where the player is: it chases while it
// has a clear line and otherwise searches at the player's position of this frame, so both walk
// to the moving player (the "hunting" count). Each iteration times one whole engine frame:
// every enemy's perception (the view test and its sight ray), behaviour, its navigation agent
// and the crowd, the agents' capsules in physics and the animation state. per_enemy_us is the
// frame per enemy (wall time), per_enemy_cpu_us the same in the thread's CPU time.
//
// BM_EnemiesInBuildingHearing is the same with the night level's senses on: every enemy hears
// (and hunts round a lost spot and answers summons to the end, as Level1Night's do), and the
// player makes a run's noise every kNoiseFrames frames (a running player makes one about every
// 11), which each enemy within its hearing radius tests against the walls and doors between.
//
// The building is generated as a level plan here; nothing is read from assets/ but the plan
// format's rules.
#include <benchmark/benchmark.h>

#include "bench/BenchEnemy.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/level/LevelPlan.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneManager.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/Hearing.h"
#include "game/enemy/WayPoints.h"
#include "game/player/PlayerController.h"

namespace {

using dr::Vec3;
constexpr float kDt = 1.f / 60.f;
constexpr int kRooms = 8;     // rooms a side
constexpr int kRoomCells = 5; // walkable cells a room side
constexpr float kCell = 2.f;

// Column/row of the first interior cell of room (rx, rz); row 0 is the plan's north edge.
int RoomStart(int i) { return 1 + i * (kRoomCells + 1); }

std::string BuildingPlan() {
    const int side = kRooms * (kRoomCells + 1) + 1;
    std::vector<std::string> grid(size_t(side), std::string(size_t(side), '#'));
    for (int rz = 0; rz < kRooms; ++rz)
        for (int rx = 0; rx < kRooms; ++rx)
            for (int r = 0; r < kRoomCells; ++r)
                for (int c = 0; c < kRoomCells; ++c) grid[size_t(RoomStart(rz) + r)][size_t(RoomStart(rx) + c)] = '.';
    std::string legend;
    char door = 'A';
    auto opening = [&](int row, int col) {
        if (door <= 'Z') {
            grid[size_t(row)][size_t(col)] = door;
            legend += std::string("door ") + door + ": door_" + char(door - 'A' + 'a') + " width 1.6\n";
            ++door;
        } else {
            grid[size_t(row)][size_t(col)] = '.';
        }
    };
    const int mid = kRoomCells / 2;
    for (int rz = 0; rz < kRooms; ++rz)
        for (int rx = 0; rx < kRooms; ++rx) {
            if (rx + 1 < kRooms) opening(RoomStart(rz) + mid, RoomStart(rx + 1) - 1); // east wall
            if (rz + 1 < kRooms) opening(RoomStart(rz + 1) - 1, RoomStart(rx) + mid); // south wall
        }
    grid[size_t(RoomStart(0) + mid)][size_t(RoomStart(0) + mid)] = 's';
    std::string text = "name: Generated building\ncell: 2\nceiling: 3\n\ngrid:\n";
    for (const std::string& row : grid) text += row + "\n";
    text += "\nlegend:\nmark s: player_start\n" + legend;
    return text;
}

// World centre of room (rx, rz) on the floor.
Vec3 RoomCentre(int rx, int rz) {
    const int side = kRooms * (kRoomCells + 1) + 1;
    const float x = (float(RoomStart(rx)) + kRoomCells * 0.5f) * kCell;
    const float z = (float(side) - float(RoomStart(rz)) - kRoomCells * 0.5f) * kCell;
    return {x, 0.f, z};
}

struct Building {
    dr::Engine engine{Config()};
    std::vector<dr::Enemy*> enemies;
    dr::Object* player = nullptr;
    float playerX = 0.f, playerDir = 1.f, minX = 0.f, maxX = 0.f, rowZ = 0.f;
    bool hearing = false;
    int frame = 0;
    static constexpr int kNoiseFrames = 10;

    static dr::EngineConfig Config() {
        dr::EngineConfig c;
        c.prefsPath = "";
        return c;
    }

    explicit Building(int n, bool hear = false) : hearing(hear) {
        auto plan = std::make_shared<dr::LevelPlan>();
        std::string error;
        if (!dr::ParseLevelPlan(BuildingPlan(), "building.plan", *plan, error))
            std::fprintf(stderr, "building_bench: %s\n", error.c_str());
        engine.Scenes().RegisterBuilder("Building", [this, n, plan](dr::Scene& s, std::string&) {
            Build(s, n, plan);
            return true;
        });
        if (!engine.Scenes().OpenNow("Building")) std::fprintf(stderr, "building_bench: the scene did not open\n");
        for (int i = 0; i < 60; ++i) Frame(); // agents join and set off
    }

    void Build(dr::Scene& s, int n, const std::shared_ptr<dr::LevelPlan>& plan) {
        s.CreateObject("Level")->AddComponent<dr::LevelGeometry>()->plan.plan = plan;
        // The player walks the middle row of rooms from the west room's centre to the east one's.
        const int midRow = kRooms / 2;
        minX = RoomCentre(0, midRow).x;
        maxX = RoomCentre(kRooms - 1, midRow).x;
        rowZ = RoomCentre(0, midRow).z;
        playerX = minX;
        player = s.CreateObject("Player");
        player->SetTag("Player");
        player->SetLayer(1);
        player->SetPosition({playerX, 1.f, rowZ});
        player->AddComponent<dr::CharacterController>();
        player->AddComponent<dr::AudioSource>();
        dr::Object* camera = s.CreateObject("Camera", player);
        camera->SetLocalPosition({0.f, 0.7f, 0.f});
        auto* pc = player->AddComponent<dr::PlayerController>();
        pc->cameraTransform = camera;
        pc->locked = true;

        dr::Object* points = s.CreateObject("WayPoints");
        points->AddComponent<dr::WayPoints>();
        for (int rz = 0; rz < kRooms; ++rz)
            for (int rx = 0; rx < kRooms; ++rx)
                s.CreateObject("P" + std::to_string(rz * kRooms + rx), points)->SetPosition(RoomCentre(rx, rz) + Vec3(0.f, 1.f, 0.f));

        for (int i = 0; i < n; ++i) {
            const bool chaser = i % 2 == 1;
            dr::Object* o = s.CreateObject("Enemy" + std::to_string(i));
            o->SetTag("Enemy");
            o->SetLayer(8);
            // Spread over the rooms, then over a 4 x 4 grid of places inside each room.
            const int room = i % (kRooms * kRooms), place = (i / (kRooms * kRooms)) % 16;
            const Vec3 c = RoomCentre(room % kRooms, room / kRooms);
            o->SetPosition(c + Vec3(-3.f + 2.f * float(place % 4), 1.f, -3.f + 2.f * float(place / 4)));
            dr::Enemy* e = MakeBenchEnemy(s, o, chaser);
            if (hearing) {
                e->m_hearing = true;
                e->m_searchPlaces = 3;
                e->m_searchPlaceRadius = 10.f;
                e->m_searchPlaceWait = 1.5f;
                e->m_searchHuntTime = 25.f;
                e->m_summonsToTheEnd = true;
            }
            enemies.push_back(e);
        }
    }

    void Frame() {
        playerX += playerDir * 2.5f * kDt;
        if (playerX > maxX || playerX < minX) playerDir = -playerDir;
        const Vec3 p = player->Position();
        player->SetPosition({playerX, p.y, rowZ});
        if (hearing && ++frame % kNoiseFrames == 0) dr::MakeNoise(*engine.ActiveScene(), player->Position(), 1.f);
        engine.Frame(kDt);
    }
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void RunBuilding(benchmark::State& state, bool hearing) {
    const int n = static_cast<int>(state.range(0));
    Building b(n, hearing);
    // Thread CPU time as well as wall time: on a machine shared with other work the wall time
    // also counts the waits for a core.
    double seconds = 0.0, cpuSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuSeconds();
        b.Frame();
        cpuSeconds += ThreadCpuSeconds() - cpuStart;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int chasing = 0, searching = 0, patrolling = 0, moving = 0, hunting = 0, heard = 0;
    const Vec3 p = b.player->Position();
    for (dr::Enemy* e : b.enemies) {
        const Vec3 d = e->agent ? e->agent->Destination() : Vec3(1e9f);
        hunting += glm::length(dr::Vec2(d.x - p.x, d.z - p.z)) < 1.f;
        chasing += e->State() == dr::Enemy::BehaviourState::Chase;
        searching += e->State() == dr::Enemy::BehaviourState::Search;
        patrolling += e->State() == dr::Enemy::BehaviourState::Patrol;
        moving += e->agent && glm::length(e->agent->Velocity()) > 0.1f;
        heard += e->LastNoise().heard;
    }
    const double frames = double(state.iterations());
    state.counters["frame_ms"] = seconds * 1e3 / frames;
    state.counters["frame_cpu_ms"] = cpuSeconds * 1e3 / frames;
    state.counters["per_enemy_us"] = seconds * 1e6 / (double(n) * frames);
    state.counters["per_enemy_cpu_us"] = cpuSeconds * 1e6 / (double(n) * frames);
    state.counters["chasing"] = chasing;
    state.counters["searching"] = searching; // chasers that hunt by the player's position without a clear line
    state.counters["patrolling"] = patrolling;
    state.counters["moving"] = moving;
    // Walking to where the player is now (chasing, or searching at the player's live position).
    state.counters["hunting"] = hunting;
    if (hearing) state.counters["heard"] = heard; // enemies whose last noise within reach was heard
}
void BM_EnemiesInBuilding(benchmark::State& state) { RunBuilding(state, false); }
void BM_EnemiesInBuildingHearing(benchmark::State& state) { RunBuilding(state, true); }
BENCHMARK(BM_EnemiesInBuildingHearing)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_EnemiesInBuilding)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

BENCHMARK_MAIN();

// The shipped level as a scene: making it (plan -> meshes, collider, navigation mesh), ray and
// sphere casts through the scene queries against raw Bullet on the same triangles, and one
// walking agent through the whole NavSystem step against a bare dtCrowd update.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "DetourNavMesh.h"
#include "bench/RawDetourCrowd.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneManager.h"

namespace {

using dr::Vec3;

constexpr float kDt = 1.f / 60.f;
constexpr int kFramesPerRun = 600; // 10 s of walking, then the agent starts over

dr::EngineConfig Config() {
    dr::EngineConfig c;
    c.prefsPath = "";
    return c;
}

// One engine with the level open, shared by the query and agent benchmarks.
struct LevelScene {
    // The pointers below borrow from this engine. They stay usable only while the engine lives and
    // keeps "Level" open, so code that uses Shared() must not close the scene or open another in
    // its place.
    dr::Engine engine{Config()};
    dr::Scene* scene = nullptr;
    dr::LevelGeometry* level = nullptr;

    LevelScene() {
        // Registration has to come before OpenNow, which looks the scene up by this name. The
        // builder sets the plan path as it adds the component, because the path must be there when
        // the component's OnCreate loads the level.
        engine.Scenes().RegisterBuilder("Level", [](dr::Scene& s, std::string&) {
            dr::Object* o = s.CreateObject("Level");
            o->AddComponent<dr::LevelGeometry>()->plan = "levels/level1.plan";
            return true;
        });
        if (!engine.Scenes().OpenNow("Level")) std::fprintf(stderr, "world_bench: the level did not open\n");
        scene = engine.ActiveScene();
        level = scene->FindPath("Level")->GetComponent<dr::LevelGeometry>();
        if (!level->IsLoaded()) std::fprintf(stderr, "world_bench: level1.plan did not load\n");
    }
    // Starts from the origin, so a name for which MarkerPosition writes nothing gives (0, 0, 0).
    Vec3 Marker(const char* name) const {
        Vec3 p(0.f);
        level->MarkerPosition(name, p);
        return p;
    }
};

// The level is built on the first call and kept until the program exits. The benchmarks call this
// before their timed loops, so the build is not measured, and a run filtered to the load
// benchmarks never pays for it. Whatever a benchmark changes in this scene is seen by the ones
// after it.
LevelScene& Shared() {
    static LevelScene s;
    return s;
}

// Cold: no cache folder, the navigation mesh is built every time. FromCache: the mesh is read
// from a cache folder filled by one load before timing.
void LoadLevel1(benchmark::State& state, const std::string& cacheDir) {
    dr::EngineConfig config = Config();
    config.cacheDir = cacheDir;
    dr::Engine engine(config);
    // Both counts are overwritten by each iteration, so the counters report the last load and not
    // a sum.
    size_t triangles = 0;
    int polygons = 0;
    for (auto _ : state) {
        auto scene = std::make_unique<dr::Scene>(engine, "Load");
        scene->BeginBuild();
        dr::Object* o = scene->CreateObject("Level");
        // The plan must be set before FinishBuild, since that is where the load happens.
        o->AddComponent<dr::LevelGeometry>()->plan = "levels/level1.plan";
        scene->FinishBuild(); // LevelGeometry::OnCreate: load, collider, navigation mesh
        auto* level = o->GetComponent<dr::LevelGeometry>();
        if (!level->IsLoaded()) {
            state.SkipWithError("the level did not load");
            break;
        }
        triangles = level->Collider()->TriangleCount();
        polygons = scene->FindSystem<dr::NavSystem>()->Mesh().PolygonCount();
        // Without this check a cache miss would rebuild the mesh and the slow time would be
        // reported as a cached one.
        if (!cacheDir.empty() && !scene->FindSystem<dr::NavSystem>()->Mesh().LoadedFromCache()) {
            state.SkipWithError("the navigation mesh did not come from the cache");
            break;
        }
        // Tearing the scene down is kept out of the figure, which covers building alone. Close
        // comes before the scene is freed.
        state.PauseTiming();
        scene->Close();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["triangles"] = double(triangles);
    state.counters["navPolygons"] = polygons;
}

void BM_LoadLevel1(benchmark::State& state) { LoadLevel1(state, ""); }
BENCHMARK(BM_LoadLevel1)->Unit(benchmark::kMillisecond);

void BM_LoadLevel1_FromCache(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "darkroom-world-bench-cache";
    // Entries left by an earlier run go first, so what the timed loads read was written by the
    // warm-up below.
    std::filesystem::remove_all(dir);
    {
        // The warm-up has a scope of its own, so its scene and engine are gone before timing
        // starts and only the files in the folder carry over. It loads the same plan as the timed
        // loop, which is what makes the cached mesh match.
        dr::EngineConfig config = Config();
        config.cacheDir = dir.string();
        dr::Engine warm(config);
        auto scene = std::make_unique<dr::Scene>(warm, "Warm");
        scene->BeginBuild();
        scene->CreateObject("Level")->AddComponent<dr::LevelGeometry>()->plan = "levels/level1.plan";
        scene->FinishBuild();
        scene->Close();
    }
    LoadLevel1(state, dir.string());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadLevel1_FromCache)->Unit(benchmark::kMillisecond);

// Rays and sweeps from every room's centre in eight horizontal directions and up and down.
struct Probe {
    Vec3 origin;
    Vec3 direction;
};
// Gives ten probes per room, grouped by room: eight around and two vertical. The directions are
// not all of unit length, so code that needs an exact reach must normalise them.
std::vector<Probe> Probes() {
    std::vector<Probe> out;
    for (const dr::LevelRoom& room : Shared().level->Plan().rooms) {
        Vec3 c = room.Centre();
        c.y = 1.2f;
        for (int i = 0; i < 8; ++i) {
            // The headings are 10, 55, 100 and so on up to 325 degrees; the 10 degree offset keeps
            // them off the axes and the diagonals.
            float a = glm::radians(45.f * float(i) + 10.f);
            // The slight downward slope drops 0.05 per unit travelled, so from a height of 1.2 a
            // long ray comes down to height 0 after about 24 units.
            out.push_back({c, Vec3(std::sin(a), -0.05f, std::cos(a))});
        }
        out.push_back({c, Vec3(0, 1, 0)});
        out.push_back({c, Vec3(0, -1, 0)});
    }
    return out;
}

// The level's triangles in a bare Bullet collision world.
struct RawLevel {
    // Member order matters. Bullet keeps pointers and copies nothing: the mesh points into these
    // two vectors, the shape at the mesh, the object at the shape, and the world at the
    // dispatcher, broadphase and configuration. Destruction runs in reverse, so the world goes
    // first while all it refers to still exists.
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    btTriangleIndexVertexArray mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    RawLevel() {
        dr::TriangleSoup soup = Shared().level->Plan().ColliderSoup();
        for (const Vec3& v : soup.vertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
        for (uint32_t i : soup.indices) indices.push_back(int(i));
        btIndexedMesh part;
        part.m_numTriangles = int(indices.size() / 3);
        // The raw addresses are taken only after both vectors are filled; growing either one later
        // could move its storage and leave the mesh with dangling pointers.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = int(vertices.size() / 3);
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(vertices.data());
        part.m_vertexStride = 3 * sizeof(btScalar);
        mesh.addIndexedMesh(part, PHY_INTEGER);
        // The constructor builds the bounding volume tree from the mesh at once, so the part must
        // already have been added. The flag asks for quantised, more compact tree nodes.
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        object.setCollisionShape(shape.get());
        world.addCollisionObject(&object);
        world.updateAabbs();
    }
};

void BM_Raycast_Level1(benchmark::State& state) {
    dr::Scene& scene = *Shared().scene;
    const std::vector<Probe> probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Cycles through the probes in order, so hitRate is an even average only once the
        // iterations cover the list many times. The list must not be empty, as its size is the
        // divisor.
        const Probe& p = probes[i++ % probes.size()];
        dr::RaycastHit hit;
        hits += dr::Raycast(scene, p.origin, p.direction, hit, 100.f);
        benchmark::DoNotOptimize(hit.distance);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast_Level1);

void BM_Raycast_Level1_RawBullet(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the tree is then built only once.
    static RawLevel raw;
    const std::vector<Probe> probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ % probes.size()];
        btVector3 from(p.origin.x, p.origin.y, p.origin.z);
        // Bullet takes two end points and not a direction with a length. Normalising first makes
        // the ray exactly 100 long, the same limit the scene query is given.
        Vec3 end = p.origin + glm::normalize(p.direction) * 100.f;
        btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        raw.world.rayTest(from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Raycast_Level1_RawBullet);

void BM_SphereCast_Level1(benchmark::State& state) {
    dr::Scene& scene = *Shared().scene;
    const std::vector<Probe> probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ % probes.size()];
        dr::RaycastHit hit;
        hits += dr::SphereCast(scene, p.origin, 0.3f, p.direction, hit, 100.f);
        benchmark::DoNotOptimize(hit.distance);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SphereCast_Level1);

void BM_SphereCast_Level1_RawBullet(benchmark::State& state) {
    static RawLevel raw;
    const std::vector<Probe> probes = Probes();
    // The same 0.3 radius as the scene query's cast, so the two hit rates can be compared.
    btSphereShape sphere(0.3f);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ % probes.size()];
        Vec3 end = p.origin + glm::normalize(p.direction) * 100.f;
        btTransform from(btQuaternion::getIdentity(), btVector3(p.origin.x, p.origin.y, p.origin.z));
        btTransform to(btQuaternion::getIdentity(), btVector3(end.x, end.y, end.z));
        // The sphere is swept without rotation, so the two origins describe the whole path.
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        raw.world.convexSweepTest(&sphere, from, to, cb);
        hits += cb.hasHit();
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SphereCast_Level1_RawBullet);

// One agent walking the corridor between two patrol points, the whole NavSystem step: settings,
// crowd update, object placement and turning.
void BM_AgentStep(benchmark::State& state) {
    LevelScene& s = Shared();
    dr::Object* o = s.scene->CreateObject("Walker");
    o->SetPosition(s.Marker("patrol_1"));
    auto* agent = o->AddComponent<dr::NavAgent>();
    const Vec3 goal = s.Marker("patrol_2");
    agent->SetDestination(goal);
    dr::NavSystem& nav = *s.scene->FindSystem<dr::NavSystem>();
    // Engine::Frame is not run in this benchmark, so the frame's delta time is set by hand.
    s.engine.GetTime().deltaTime = kDt;
    int frame = 0;
    for (auto _ : state) {
        agent->SetDestination(goal); // a chaser re-sends its target every frame
        nav.OnLate();
        if (++frame == kFramesPerRun) {
            frame = 0;
            // Puts the agent back at the start after 600 steps, so the average is not dominated by
            // one that has already arrived. The goal needs no reset here because the next step
            // sends it again.
            agent->Warp(s.Marker("patrol_1"));
        }
    }
    benchmark::DoNotOptimize(o->Position());
    // The scene is shared, so the walker has to be removed; otherwise a repeated call would step
    // two agents and report the cost of both.
    s.scene->DestroyNow(o);
    s.scene->FlushDestroyed();
}
BENCHMARK(BM_AgentStep)->Unit(benchmark::kMicrosecond);

// The same agent as a bare dtCrowd on the level's own Detour mesh.
void BM_AgentStep_RawDetour(benchmark::State& state) {
    LevelScene& s = Shared();
    // The mesh still belongs to the shared scene's NavSystem and is only borrowed here.
    dtNavMesh* mesh = s.scene->FindSystem<dr::NavSystem>()->Mesh().DetourNavMesh();
    RawDetourCrowd raw(mesh, s.Marker("patrol_1"), s.Marker("patrol_2"));
    int frame = 0;
    for (auto _ : state) {
        raw.crowd->update(kDt, nullptr);
        // Restarts on the same 600-step cycle as BM_AgentStep, so both average over the same
        // length of walk.
        if (++frame == kFramesPerRun) {
            frame = 0;
            raw.Start();
        }
    }
    benchmark::DoNotOptimize(raw.crowd->getAgent(raw.idx)->npos[0]);
}
BENCHMARK(BM_AgentStep_RawDetour)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Physics query and character costs in a level-like world, against the same raw Bullet calls.
//
// The level: a 60 x 60 floor and a 7 x 7 grid of 8 m rooms whose walls (with door gaps) are
// boxes, 224 of them. Argument 0 builds the walls as separate static boxes, argument 1 as
// one static triangle mesh (12 triangles per wall). The raw worlds hold the same shapes in a plain
// btDiscreteDynamicsWorld and are queried with Bullet's own closest-hit callbacks.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using namespace dr;

constexpr int kRooms = 7;
constexpr float kRoom = 8.f;
constexpr float kWallHeight = 3.f;
constexpr float kWallHalfThickness = 0.1f;
// 28 m: the grid is centred on the origin and spans -28 to 28 in x and z.
constexpr float kHalfLevel = kRooms * kRoom * 0.5f;

// Half extents, the form that both Collider::Box and btBoxShape take, so one list feeds both
// worlds.
struct WallBox {
    Vec3 centre;
    Vec3 half;
};

// Walls along every grid line, each room side split by a 1.6 m door gap in its middle.
std::vector<WallBox> LevelWalls() {
    std::vector<WallBox> walls;
    // 3.2 m of wall on either side of each gap.
    const float segment = (kRoom - 1.6f) * 0.5f;
    // One more line than rooms, to close the last row: 8 lines x 7 cells x 2 pieces x 2 directions
    // = 224 walls.
    for (int line = 0; line <= kRooms; ++line) {
        float at = -kHalfLevel + line * kRoom;
        for (int cell = 0; cell < kRooms; ++cell) {
            float start = -kHalfLevel + cell * kRoom;
            // Centres of the two pieces. For the cell starting at -28 they are -26.4 and -21.6,
            // which leaves the gap from -24.8 to -23.2.
            for (float mid : {start + segment * 0.5f, start + kRoom - segment * 0.5f}) {
                walls.push_back({Vec3(at, kWallHeight * 0.5f, mid),
                                 Vec3(kWallHalfThickness, kWallHeight * 0.5f, segment * 0.5f)});
                // The same piece with x and z swapped: the first wall runs along z, this one along
                // x.
                walls.push_back({Vec3(mid, kWallHeight * 0.5f, at),
                                 Vec3(segment * 0.5f, kWallHeight * 0.5f, kWallHalfThickness)});
            }
        }
    }
    return walls;
}

// The 12 triangles of each wall box, for the mesh variant.
void AppendBox(const WallBox& box, std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) {
    // Taken before the corners are added, so the indices below point at this box's own eight
    // vertices in the shared array.
    uint32_t base = uint32_t(vertices.size());
    // The bits of i choose the corner's side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // +x, -y, +z. The face table relies on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices.push_back(box.centre + Vec3((i & 1) ? box.half.x : -box.half.x,
                                             (i & 2) ? box.half.y : -box.half.y,
                                             (i & 4) ? box.half.z : -box.half.z));
    // Faces in the order -x, +x, -y, +y, -z, +z, all wound in the same sense; reordering the
    // corners of one could flip its normal.
    const uint32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    // Each quad is split along its first diagonal: {0, 2, 6, 4} becomes 0 2 6 and 0 6 4.
    for (const auto& f : faces)
        for (uint32_t t : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + t);
}

struct Level {
    bool mesh = false;
    std::vector<WallBox> walls;
    std::vector<Vec3> meshVertices;
    std::vector<uint32_t> meshIndices;

    // The mesh arrays are filled in both variants (1792 vertices, 2688 triangles); the flag alone
    // decides which form the builders use.
    explicit Level(bool asMesh) : mesh(asMesh), walls(LevelWalls()) {
        for (const WallBox& w : walls) AppendBox(w, meshVertices, meshIndices);
    }
};

// The floor is a separate box in both variants, with its top at y = 0. Mesh vertices are already
// in world coordinates, so the mesh body needs no position, unlike the wall boxes.
void BuildOurs(const Level& level, PhysicsWorld& world) {
    BodyDesc floor;
    floor.collider = Collider::Box(Vec3(kHalfLevel + 2, 0.5f, kHalfLevel + 2));
    floor.position = Vec3(0, -0.5f, 0);
    world.CreateBody(floor);
    if (level.mesh) {
        BodyDesc mesh;
        mesh.collider = Collider::Mesh(level.meshVertices, level.meshIndices);
        world.CreateBody(mesh);
    } else {
        for (const WallBox& w : level.walls) {
            BodyDesc wall;
            wall.collider = Collider::Box(w.half);
            wall.position = w.centre;
            wall.layer = 1;
            world.CreateBody(wall);
        }
    }
}

// Bullet keeps plain pointers to all of this, so the struct owns it. The dispatcher needs config,
// and the world needs the four members above it: keep the declaration order.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btScalar> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;

    // The transform is set before the object joins the world, because its broadphase bounds are
    // computed on joining. Moving the unique_ptrs afterwards leaves the pointees, and so Bullet's
    // pointers, where they were.
    void Add(std::unique_ptr<btCollisionShape> shape, const Vec3& at) {
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
        world.addCollisionObject(object.get());
        shapes.push_back(std::move(shape));
        objects.push_back(std::move(object));
    }

    explicit RawWorld(const Level& level) {
        Add(std::make_unique<btBoxShape>(btVector3(kHalfLevel + 2, 0.5f, kHalfLevel + 2)), Vec3(0, -0.5f, 0));
        if (level.mesh) {
            // btTriangleIndexVertexArray refers to these arrays without copying them. They must be
            // complete before data() is taken and must not grow afterwards. Three scalars per
            // vertex match the stride given below.
            for (const Vec3& v : level.meshVertices) vertices.insert(vertices.end(), {v.x, v.y, v.z});
            indices.assign(level.meshIndices.begin(), level.meshIndices.end());
            meshInterface = std::make_unique<btTriangleIndexVertexArray>(
                int(indices.size() / 3), indices.data(), int(3 * sizeof(int)),
                int(level.meshVertices.size()), vertices.data(), int(3 * sizeof(btScalar)));
            Add(std::make_unique<btBvhTriangleMeshShape>(meshInterface.get(), true), Vec3(0));
        } else {
            for (const WallBox& w : level.walls)
                Add(std::make_unique<btBoxShape>(btVector3(w.half.x, w.half.y, w.half.z)), w.centre);
        }
    }
    // Members are destroyed in reverse order, objects before world, so without this the world's
    // destructor would reach freed objects.
    ~RawWorld() {
        for (auto& object : objects) world.removeCollisionObject(object.get());
    }
};

// Eye-height rays from random points in the level, random horizontal directions, 20 m long.
struct Probe {
    Vec3 origin;
    Vec3 direction;
};

// The fixed seed gives both worlds and both variants the same probes, which makes their times and
// hit rates comparable.
std::vector<Probe> Probes() {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-kHalfLevel + 1, kHalfLevel - 1);
    std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
    // A power of two, so that the benchmarks can wrap their index with & 1023.
    std::vector<Probe> probes(1024);
    for (Probe& p : probes) {
        float a = angle(rng);
        p.origin = Vec3(pos(rng), 1.2f, pos(rng));
        // The slight downward tilt drops a 20 m ray by about 1 m, from 1.2 to 0.2, still above the
        // floor. A 0.3 m sphere on the same path touches the floor after about 18 m if no wall
        // stops it.
        p.direction = Vec3(std::sin(a), -0.05f, std::cos(a));
        // Unit length makes direction * kReach exactly the 20 m end point that the raw queries
        // need.
        p.direction = glm::normalize(p.direction);
    }
    return probes;
}

constexpr float kReach = 20.f;
constexpr float kSphereRadius = 0.3f;

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }

void BM_Raycast_Ours(benchmark::State& state) {
    Level level(state.range(0) == 1);
    PhysicsWorld world;
    BuildOurs(level, world);
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ & 1023];
        auto hit = world.Raycast(p.origin, p.direction, kReach);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    // A check on the comparison: for the same argument, this should be close to the raw
    // benchmark's figure.
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

void BM_Raycast_RawBullet(benchmark::State& state) {
    Level level(state.range(0) == 1);
    RawWorld raw(level);
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ & 1023];
        btVector3 from = Bt(p.origin), to = Bt(p.origin + p.direction * kReach);
        // The callback remembers the closest hit so far, so each ray needs a fresh one. Its setup
        // is part of the measured time.
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        raw.world.rayTest(from, to, callback);
        hits += callback.hasHit();
        benchmark::DoNotOptimize(callback.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

void BM_SphereCast_Ours(benchmark::State& state) {
    Level level(state.range(0) == 1);
    PhysicsWorld world;
    BuildOurs(level, world);
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ & 1023];
        auto hit = world.SphereCast(p.origin, kSphereRadius, p.direction, kReach);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

void BM_SphereCast_RawBullet(benchmark::State& state) {
    Level level(state.range(0) == 1);
    RawWorld raw(level);
    auto probes = Probes();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Probe& p = probes[i++ & 1023];
        btVector3 from = Bt(p.origin), to = Bt(p.origin + p.direction * kReach);
        // Built inside the loop, so the raw time includes making the shape, as a caller passing
        // only a radius would need.
        btSphereShape sphere(kSphereRadius);
        btCollisionWorld::ClosestConvexResultCallback callback(from, to);
        raw.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), callback);
        hits += callback.hasHit();
        benchmark::DoNotOptimize(callback.m_hitPointWorld);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}

// A player walking at 4 m/s through the rooms at 60 frames a second, turning every second;
// bumps into walls and slides along them now and then.
void BM_CharacterSimpleMove(benchmark::State& state) {
    Level level(state.range(0) == 1);
    PhysicsWorld world;
    BuildOurs(level, world);
    MotorSettings settings;
    settings.height = 1.8f;
    settings.radius = 0.35f;
    CharacterMotor cc(world, Vec3(kRoom * 0.5f, 0.95f, kRoom * 0.5f), settings);
    auto probes = Probes();
    size_t frame = 0;
    Vec3 velocity(4, 0, 0);
    for (auto _ : state) {
        // True at frame 0 as well, so the initial velocity is replaced before its first use. Frame
        // 60 takes probe 1, frame 120 probe 2, and so on.
        if (frame % 60 == 0) {
            velocity = probes[(frame / 60) & 1023].direction * 4.f;
            // Drops the probe's downward tilt to leave a horizontal walk; the speed becomes about
            // 3.995 m/s.
            velocity.y = 0;
        }
        ++frame;
        benchmark::DoNotOptimize(cc.SimpleMove(velocity, 1.f / 60.f));
        // The outer walls have door gaps too, so the walker can leave the grid. This catches it
        // past 28 m, before the floor ends at 30.
        if (std::abs(cc.Position().x) > kHalfLevel || std::abs(cc.Position().z) > kHalfLevel)
            cc.SetPosition(Vec3(kRoom * 0.5f, 0.95f, kRoom * 0.5f));
    }
    // The state after the last step only, not a share of all steps.
    state.counters["grounded"] = cc.IsGrounded();
}

// Ours and raw take the same arguments, so rows with equal numbers compare directly.
BENCHMARK(BM_Raycast_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_Raycast_RawBullet)->Arg(0)->Arg(1);
BENCHMARK(BM_SphereCast_Ours)->Arg(0)->Arg(1);
BENCHMARK(BM_SphereCast_RawBullet)->Arg(0)->Arg(1);
BENCHMARK(BM_CharacterSimpleMove)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();

#include "engine/level/LevelGeometry.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/core/CacheFolder.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/model/Model.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"

namespace dr {

void LevelGeometry::OnCreate() {
    if (plan.plan) {
        Build(*plan.plan);
        return;
    }
    std::string path, error;
    // One "Level: ..." message either way: the plan loader writes its own.
    if (!Assets::ResolveIn(Assets::Root(), plan.path, path, error)) {
        Log::Error("Level: " + error);
        return;
    }
    LevelPlan loaded;
    if (!LoadLevelPlan(path, loaded, error)) return;
    Build(loaded);
}

namespace {
std::string FormatRadius(float r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    return buf;
}
} // namespace

NavBuildConfig LevelGeometry::NavConfig() {
    NavBuildConfig config;
    config.cellSize = 0.2f;
    config.cellHeight = 0.1f;
    config.agentRadius = 0.35f;
    config.agentHeight = 1.8f;
    return config;
}

NavMeshInput LevelGeometry::NavInput(const LevelPlan& levelPlan, std::vector<std::string>& doorNames) {
    NavSource source = levelPlan.BuildNavSource();
    NavMeshInput input;
    input.vertices = std::move(source.geometry.vertices);
    input.indices = std::move(source.geometry.indices);
    doorNames.clear();
    for (size_t i = 0; i < source.doors.size(); ++i) {
        const DoorOpening& d = source.doors[i];
        NavDoorArea area;
        area.id = int(i);
        area.footprint = {Vec3(d.boundsMin.x, 0.f, d.boundsMin.z), Vec3(d.boundsMax.x, 0.f, d.boundsMin.z),
                          Vec3(d.boundsMax.x, 0.f, d.boundsMax.z), Vec3(d.boundsMin.x, 0.f, d.boundsMax.z)};
        area.minY = d.centre.y - 0.5f;
        area.maxY = d.centre.y + 0.5f;
        input.doors.push_back(std::move(area));
        doorNames.push_back(d.name);
    }
    return input;
}

void LevelGeometry::ModelBounds(const Model& model, Vec3& mn, Vec3& mx) {
    mn = Vec3(std::numeric_limits<float>::max());
    mx = -mn;
    for (const ModelPrimitive& p : model.primitives)
        for (const Vec3& v : p.mesh.positions) {
            mn = glm::min(mn, v);
            mx = glm::max(mx, v);
        }
    if (mn.x > mx.x) mn = mx = Vec3(0.f);
}

void LevelGeometry::AddPropObstacle(NavMeshInput& input, const LevelPlan& levelPlan, const LevelProp& prop,
                                    const Vec3& boundsMin, const Vec3& boundsMax) {
    const Vec3 at = prop.PropPosition(boundsMin, boundsMax);
    const Quat turn = AngleAxis(prop.yaw, kUp);
    Vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
    for (int i = 0; i < 8; ++i) {
        const Vec3 w = at + turn * BoxCorner(boundsMin, boundsMax, i);
        mn = glm::min(mn, w);
        mx = glm::max(mx, w);
    }
    // Standing on the floor whatever the model's own base: a monitor on a desk blocks nothing
    // the desk does not, a shelf's open underside is no way through. The floor under it is cut
    // out of the mesh (a little below the floor, so the floor's surface lies inside the box).
    const float floorY = levelPlan.FloorY(prop.floor);
    mn.y = floorY - kPropObstacleBelow;
    mx.y = std::max(mx.y, floorY + kPropObstacleHeight);
    input.obstacles.push_back({mn, mx});
}

void LevelGeometry::MakeProps(NavMeshInput& input) {
    if (m_propRoot) GetScene().DestroyNow(m_propRoot.Get());
    m_props.clear();
    if (m_plan.props.empty()) return;
    Object* root = GetScene().CreateObject("Props", &GetObject());
    m_propRoot = root;
    for (const LevelProp& prop : m_plan.props) {
        std::string error;
        std::shared_ptr<const Model> model = Model::Load(prop.model, error);
        if (!model) {
            Log::Error("Level: " + m_plan.source + ":" + std::to_string(prop.line) + ":" + std::to_string(prop.modelColumn) +
                       ": prop '" + prop.name + "': " + error);
            continue;
        }
        LevelPropObject made;
        made.prop = &prop;
        made.model = model;
        ModelBounds(*model, made.boundsMin, made.boundsMax);
        Object* o = GetScene().CreateObject(prop.name, root);
        o->SetPosition(prop.PropPosition(made.boundsMin, made.boundsMax));
        o->SetRotation(AngleAxis(prop.yaw, kUp));
        auto* box = o->AddComponent<BoxCollider>();
        box->SetCentre((made.boundsMin + made.boundsMax) * 0.5f);
        box->SetSize(glm::max(made.boundsMax - made.boundsMin, Vec3(0.01f)));
        made.object = o;
        AddPropObstacle(input, m_plan, prop, made.boundsMin, made.boundsMax);
        m_props.push_back(std::move(made));
    }
}

bool LevelGeometry::Build(const LevelPlan& levelPlan) {
    m_plan = levelPlan;
    m_loaded = true;
    TriangleSoup soup = m_plan.ColliderSoup();
    if (!m_collider) m_collider = GetObject().AddComponent<MeshCollider>();
    m_collider->SetMesh(std::move(soup.vertices), std::move(soup.indices));

    std::vector<std::string> names;
    NavMeshInput input = NavInput(m_plan, names);
    MakeProps(input);
    NavSystem& nav = GetScene().System<NavSystem>();
    nav.SetCachePath(NavCachePath(NavMesh::InputHash(input, NavConfig())));
    if (!nav.Build(input, names, NavConfig())) {
        Log::Error("Level: " + m_plan.source + ": no navigation mesh; agents cannot walk");
        return false;
    }
    // The plan's doors come first in the mesh, in plan order. A door whose opening the mesh
    // finds no way through is too narrow for an enemy, or shut off by furniture.
    for (size_t i = 0; i < m_plan.doors.size(); ++i)
        if (nav.Mesh().DoorPolygonCount(int(i)) == 0)
            Log::Warning("Level: " + m_plan.source + ": door '" + m_plan.doors[i].name + "' (" +
                         std::string(1, m_plan.doors[i].key) + ") leaves no way through for an enemy of radius " +
                         FormatRadius(NavConfig().agentRadius) + "; it is too narrow or blocked, and never shuts one out");
    return true;
}

std::string LevelGeometry::NavCachePath(uint64_t inputHash) const {
    const CacheFolder* folder = GetScene().Services().Find<CacheFolder>();
    if (!folder || folder->path.empty()) return {};
    namespace fs = std::filesystem;
    // One file per plan content: its name and the hash of the navigation input made from it, so
    // two source trees with different plans of one name each keep their own (the file also
    // holds the hash, and is checked against it before use). The few newest of a name are kept.
    std::string name = fs::path(m_plan.source).stem().string();
    if (name.empty()) name = "level";
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(inputHash));
    const fs::path dir = fs::path(folder->path) / "nav";
    const std::string prefix = name + "-";
    std::vector<std::pair<fs::file_time_type, fs::path>> same;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // Only files of this form: "<name>-<16 hex digits>.navcache".
        if (file.size() != prefix.size() + 16 + 9 || file.rfind(prefix, 0) != 0 || file.substr(prefix.size() + 16) != ".navcache")
            continue;
        std::error_code tec;
        const fs::file_time_type when = it->symlink_status(tec).type() == fs::file_type::regular ? it->last_write_time(tec) : fs::file_time_type::min();
        same.emplace_back(when, it->path());
    }
    if (same.size() > kNavCacheFilesPerPlan) {
        std::sort(same.begin(), same.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = kNavCacheFilesPerPlan; i < same.size(); ++i)
            if (same[i].second.filename() != prefix + tag + ".navcache") fs::remove(same[i].second, ec);
    }
    return (dir / (prefix + tag + ".navcache")).string();
}

bool LevelGeometry::MarkerPosition(std::string_view name, Vec3& out) const {
    const LevelMarker* m = m_loaded ? m_plan.FindMarker(name) : nullptr;
    if (!m) return false;
    out = m->position;
    return true;
}

bool LevelGeometry::MarkerYaw(std::string_view name, float& out) const {
    const LevelMarker* m = m_loaded ? m_plan.FindMarker(name) : nullptr;
    if (!m) return false;
    out = m->yaw;
    return true;
}

} // namespace dr

/*
 * Keeps a navigation mesh, its doors and a crowd of agents in step with scene objects. Build makes
 * the mesh at once, while door areas added or removed later only mark it dirty until the next
 * OnLate. OnLate has a fixed order: rebuild, join waiting agents, push object changes into the
 * crowd, step it, then write positions and facing back. Agents and doors may be created before
 * there is a mesh, because destinations and door states are stored and applied once it exists. An
 * agent also has a kinematic physics capsule that follows its object.
 */
#include "engine/nav/NavComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsComponents.h"

namespace dr {

namespace {
constexpr int kFirstAgentRoom = 128;       // the crowd grows past it as agents join
constexpr float kMaxAgentRadius = 1.f;       // scene units
constexpr float kMovedTolerance = 1e-4f;     // scene units: the object was placed by code
constexpr float kTurnMinSpeed = 0.05f;       // units per second: slower agents keep facing
} // namespace

// ---------------------------------------------------------------------------------------------
// NavSystem

NavSystem::NavSystem(Scene& scene)
    : m_scene(scene), m_crowd(std::make_unique<NavCrowd>(m_mesh, kFirstAgentRoom, kMaxAgentRadius)) {}

NavSystem::~NavSystem() = default;

// The names are checked before anything is stored, so a refused call leaves the former input and
// mesh as they were.
bool NavSystem::Build(const NavMeshInput& input, const std::vector<std::string>& doorNames,
                      const NavBuildConfig& config) {
    if (doorNames.size() != input.doors.size()) {
        Log::Error("NavSystem: Build needs one name per door (" + std::to_string(input.doors.size()) +
                   " doors, " + std::to_string(doorNames.size()) + " names)");
        return false;
    }
    std::unordered_set<std::string> seen;
    for (const std::string& name : doorNames) {
        if (name.empty() || !seen.insert(name).second) {
            Log::Error("NavSystem: door names must be unique and not empty ('" + name + "')");
            return false;
        }
    }
    m_input = input;
    m_inputDoorNames = doorNames;
    m_config = config;
    m_hasInput = true;
    m_dirty = true;
    RebuildIfNeeded();
    // A failed rebuild sets m_dirty again, so the result is false whether or not m_mesh still
    // reports itself valid.
    return m_mesh.IsValid() && !m_dirty;
}

void NavSystem::RebuildIfNeeded() {
    if (!m_dirty || !m_hasInput) return;
    m_dirty = false;
    // Works on copies, so that a second rebuild does not find the added areas already in m_input.
    NavMeshInput input = m_input;
    std::vector<std::string> names = m_inputDoorNames;
    for (auto& [name, area] : m_extraDoors) {
        input.doors.push_back(area);
        names.push_back(name);
    }
    // A door's id is its index in names: two doors from Build and one added area get 0, 1 and 2.
    // Removing an area can shift the ids after it, which is why door state is kept by name.
    for (size_t i = 0; i < input.doors.size(); ++i) input.doors[i].id = int(i);
    // m_cachePath is handed over only while there are no added areas, which keeps meshes that
    // contain them apart from it.
    if (!m_mesh.Build(input, m_config, m_extraDoors.empty() ? m_cachePath : std::string())) {
        Log::Error("NavSystem: the navigation mesh could not be built (see the NavMesh message)");
        m_dirty = true; // stays wanted; a later change may fix it
        m_hasInput = false;
        return;
    }
    m_doorIds.clear();
    for (size_t i = 0; i < names.size(); ++i) m_doorIds[names[i]] = int(i);
    // Needs the m_doorIds just filled in; it carries the stored door states over to the new mesh.
    ApplyDoors();
    JoinAgents();
}

void NavSystem::ApplyDoors() {
    for (auto& [name, passable] : m_doorPassable) {
        auto it = m_doorIds.find(name);
        if (it != m_doorIds.end()) {
            m_mesh.SetDoorOpen(it->second, passable);
        } else if (!m_warnedDoors[name]) {
            m_warnedDoors[name] = true;
            Log::Warning("NavSystem: no door named '" + name + "' in the navigation mesh");
        }
    }
}

void NavSystem::SetDoorPassable(const std::string& name, bool passable) {
    // Stored before any lookup, so a door set before the mesh exists, or while its area waits for
    // a rebuild, gets its state from ApplyDoors.
    m_doorPassable[name] = passable;
    if (!m_mesh.IsValid()) return;
    auto it = m_doorIds.find(name);
    if (it != m_doorIds.end()) {
        if (m_mesh.IsDoorOpen(it->second) != passable) m_mesh.SetDoorOpen(it->second, passable);
        return;
    }
    // An area added since the last rebuild has no id yet. That is expected, so it draws no
    // warning.
    bool pending = std::any_of(m_extraDoors.begin(), m_extraDoors.end(),
                               [&](const auto& d) { return d.first == name; });
    if (!pending && !m_warnedDoors[name]) {
        m_warnedDoors[name] = true;
        Log::Warning("NavSystem: no door named '" + name + "' in the navigation mesh");
    }
}

bool NavSystem::IsDoorPassable(const std::string& name) const {
    auto it = m_doorPassable.find(name);
    // A name without a stored state counts as passable, even if no door has that name; HasDoor
    // tells the two apart.
    return it == m_doorPassable.end() || it->second;
}

bool NavSystem::HasDoor(const std::string& name) const { return m_doorIds.count(name) != 0; }

void NavSystem::AddDoorArea(const std::string& name, const NavDoorArea& area) {
    // Replacing an area also drops the passable state stored for it, so the state has to be set
    // after this call, as NavDoor::OnCreate does.
    RemoveDoorArea(name);
    m_extraDoors.emplace_back(name, area);
    m_dirty = true;
}

void NavSystem::RemoveDoorArea(const std::string& name) {
    auto it = std::find_if(m_extraDoors.begin(), m_extraDoors.end(),
                           [&](const auto& d) { return d.first == name; });
    if (it == m_extraDoors.end()) return;
    m_extraDoors.erase(it);
    m_doorPassable.erase(name);
    m_dirty = true;
}

void NavSystem::Register(NavAgent* agent) {
    if (std::find(m_agents.begin(), m_agents.end(), agent) == m_agents.end()) m_agents.push_back(agent);
}

void NavSystem::Unregister(NavAgent* agent) {
    m_agents.erase(std::remove(m_agents.begin(), m_agents.end(), agent), m_agents.end());
}

void NavSystem::JoinAgents() {
    if (!m_mesh.IsValid()) return;
    // Walking a copy keeps the loop valid if m_agents changes during TryJoin. An agent whose join
    // failed is tried again here only once MeshVersion differs, so its error is not logged every
    // frame.
    std::vector<NavAgent*> agents = m_agents;
    for (NavAgent* a : agents)
        if (a->IsLive() && !m_crowd->IsValid(a->m_handle) &&
            (!a->m_joinFailed || a->m_joinedMesh != m_mesh.MeshVersion()))
            a->TryJoin();
}

void NavSystem::OnLate() {
    RebuildIfNeeded();
    JoinAgents();
    float dt = m_scene.Services().GetTime().deltaTime;
    // Both passes test the Ref and IsLive afresh, so an agent that stops being live between
    // PreUpdate and PostUpdate is skipped.
    std::vector<Ref<NavAgent>> agents(m_agents.begin(), m_agents.end());
    for (auto& a : agents)
        if (a && a->IsLive()) a->PreUpdate();
    // With dt at 0 the crowd is not stepped, but PreUpdate has already run, so moves and changed
    // settings still reach it.
    if (dt > 0) m_crowd->Update(dt);
    for (auto& a : agents)
        if (a && a->IsLive()) a->PostUpdate(dt);
}

// ---------------------------------------------------------------------------------------------
// NavAgent

NavAgent::NavAgent() = default;
NavAgent::~NavAgent() = default;

NavCrowd* NavAgent::Crowd() const { return m_system ? &m_system->Crowd() : nullptr; }

void NavAgent::OnCreate() {
    m_system = &GetScene().System<NavSystem>();
    m_system->Register(this);
}

void NavAgent::OnEnable() {
    if (!m_system) return;
    // OnDisable leaves the agent in the crowd, so a valid handle only needs switching on. Joining
    // comes before the body is made because it can move the object, and the body starts at the
    // object's position.
    if (m_system->Crowd().IsValid(m_handle)) m_system->Crowd().SetEnabled(m_handle, true);
    else TryJoin();

    PhysicsSystem& physics = GetScene().System<PhysicsSystem>();
    if (!m_body.Valid()) {
        BodyDesc desc;
        desc.kind = BodyKind::Kinematic;
        m_bodyRadius = radius;
        m_bodyHeight = height;
        m_bodyOffset = baseOffset;
        desc.collider = Collider::Capsule(radius, height, CapsuleCentreOffset());
        desc.position = GetObject().Position();
        desc.layer = uint32_t(std::clamp(GetObject().Layer(), 0, 31));
        desc.mask = physics.LayerMask(GetObject().Layer());
        desc.user = this;
        m_body = physics.World().CreateBody(desc);
        if (m_body.Valid()) physics.Track(m_body, *this, [this] { PlaceBody(); });
        else Log::Error("NavAgent on '" + GetObject().Path() + "': no physics capsule (see above)");
    } else {
        // Placed before it is enabled, so the body does not come back where it was when the agent
        // was disabled.
        physics.World().SetTransform(m_body, GetObject().Position(), kIdentity);
        physics.World().SetEnabled(m_body, true);
    }
}

void NavAgent::OnDisable() {
    // The handle and the body are kept for the next OnEnable; OnDestroy gives them up.
    if (NavCrowd* crowd = Crowd(); crowd && crowd->IsValid(m_handle)) crowd->SetEnabled(m_handle, false);
    if (m_body.Valid())
        if (auto* physics = GetScene().FindSystem<PhysicsSystem>()) physics->World().SetEnabled(m_body, false);
}

void NavAgent::OnDestroy() {
    if (m_system) {
        m_system->Crowd().RemoveAgent(m_handle);
        m_system->Unregister(this);
    }
    m_handle = {};
    if (m_body.Valid())
        if (auto* physics = GetScene().FindSystem<PhysicsSystem>()) physics->Release(m_body);
    m_body = {};
}

// The feet are baseOffset below the object's origin and the centre is half a height above the
// feet: height 2 and baseOffset 0.5 give +0.5.
Vec3 NavAgent::CapsuleCentreOffset() const { return Vec3(0.f, height * 0.5f - baseOffset, 0.f); }

void NavAgent::PlaceBody() {
    PhysicsSystem& physics = GetScene().System<PhysicsSystem>();
    // The collider is replaced only when a size differs from the one it was last made with.
    if (radius != m_bodyRadius || height != m_bodyHeight || baseOffset != m_bodyOffset) {
        m_bodyRadius = radius;
        m_bodyHeight = height;
        m_bodyOffset = baseOffset;
        physics.World().SetCollider(m_body, Collider::Capsule(radius, height, CapsuleCentreOffset()));
    }
    physics.SyncLayer(m_body, GetObject().Layer());
    // The object's rotation is left out: the capsule is upright and centred on the Y axis, so
    // facing does not change it.
    physics.World().SetTransform(m_body, GetObject().Position(), kIdentity);
}

void NavAgent::TryJoin() {
    if (!m_system || !IsLive()) return;
    NavMesh& mesh = m_system->Mesh();
    NavCrowd& crowd = m_system->Crowd();
    if (!mesh.IsValid() || crowd.IsValid(m_handle)) return;
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    // The crowd is given the point at the feet, so baseOffset comes off here and goes back on when
    // the object is written: origin y 1.5 with baseOffset 0.5 joins at y 1.
    Vec3 at = GetObject().Position() - Vec3(0.f, baseOffset, 0.f);
    m_handle = crowd.AddAgent(at, p);
    // Recorded before the outcome is known, because JoinAgents compares it to decide whether a
    // failed join gets another try.
    m_joinedMesh = mesh.MeshVersion();
    if (!crowd.IsValid(m_handle)) {
        m_joinFailed = true;
        Log::Error("NavAgent on '" + GetObject().Path() + "': could not join the navigation mesh at (" +
                   std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + ")");
        return;
    }
    m_joinFailed = false;
    m_appliedSpeed = speed;
    m_appliedStopping = stoppingDistance;
    // Hands over a destination that was set while the agent was outside the crowd.
    if (m_hasDestination) crowd.SetDestination(m_handle, m_destination);
    GetObject().SetPosition(crowd.Position(m_handle) + Vec3(0.f, baseOffset, 0.f));
    // Without this, PreUpdate would take the position just written for a move by other code and
    // warp the agent.
    m_lastWritten = GetObject().Position();
}

void NavAgent::PreUpdate() {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->IsValid(m_handle)) return;
    Vec3 p = GetObject().Position();
    // A position other than the last one written here was set by other code, so the agent is
    // warped there. If Warp refuses, PostUpdate puts the object back at the crowd's position once
    // dt is above 0.
    if (glm::length(p - m_lastWritten) > kMovedTolerance) Warp(p);
    if (speed != m_appliedSpeed) crowd->SetSpeed(m_handle, m_appliedSpeed = speed);
    if (stoppingDistance != m_appliedStopping)
        crowd->SetStoppingDistance(m_handle, m_appliedStopping = stoppingDistance);
}

void NavAgent::PostUpdate(float dt) {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->IsValid(m_handle) || !(dt > 0)) return;
    Object& o = GetObject();
    o.SetPosition(crowd->Position(m_handle) + Vec3(0.f, baseOffset, 0.f));
    m_lastWritten = o.Position();
    Vec3 v = crowd->Velocity(m_handle);
    // Height is dropped so that an agent on a slope turns without tilting.
    v.y = 0.f;
    // The turn per step is capped at angularSpeed * dt: 360 at dt 0.02 allows 7.2. A negative
    // angularSpeed counts as 0.
    if (glm::length(v) > kTurnMinSpeed)
        o.SetRotation(RotateTowards(o.Rotation(), LookRotation(v), std::max(0.f, angularSpeed) * dt));
}

bool NavAgent::SetDestination(const Vec3& target) {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->IsValid(m_handle)) {
        // Outside the crowd the target cannot be checked, so true means only that it is stored for
        // TryJoin.
        m_hasDestination = true;
        m_destination = target;
        return true;
    }
    if (!crowd->SetDestination(m_handle, target)) return false;
    m_hasDestination = true;
    // Keeps the crowd's own destination, which may differ from target; a refused target leaves the
    // stored one alone.
    m_destination = crowd->Destination(m_handle);
    return true;
}

Vec3 NavAgent::Destination() const {
    NavCrowd* crowd = Crowd();
    if (crowd && crowd->IsValid(m_handle) && crowd->HasDestination(m_handle)) return crowd->Destination(m_handle);
    return m_hasDestination ? m_destination : GetObject().Position();
}

Vec3 NavAgent::Velocity() const {
    NavCrowd* crowd = Crowd();
    return crowd && crowd->IsValid(m_handle) ? crowd->Velocity(m_handle) : Vec3(0.f);
}

float NavAgent::RemainingDistance() const {
    NavCrowd* crowd = Crowd();
    // 0 also stands for an agent outside the crowd, so arrival has to be read from HasArrived.
    return crowd && crowd->IsValid(m_handle) ? crowd->RemainingDistance(m_handle) : 0.f;
}

bool NavAgent::HasPath() const {
    NavCrowd* crowd = Crowd();
    return crowd && crowd->IsValid(m_handle) && crowd->HasPath(m_handle);
}

bool NavAgent::PathPending() const {
    NavCrowd* crowd = Crowd();
    // A destination waiting for the join counts as pending, so callers keep waiting instead of
    // seeing no path.
    if (!crowd || !crowd->IsValid(m_handle)) return m_hasDestination;
    return crowd->PathPending(m_handle);
}

bool NavAgent::HasArrived() const {
    NavCrowd* crowd = Crowd();
    return crowd && crowd->IsValid(m_handle) && crowd->HasArrived(m_handle);
}

bool NavAgent::IsPathPartial() const {
    NavCrowd* crowd = Crowd();
    return crowd && crowd->IsValid(m_handle) && crowd->IsPathPartial(m_handle);
}

std::vector<Vec3> NavAgent::PathCorners() const {
    std::vector<Vec3> out;
    if (NavCrowd* crowd = Crowd(); crowd && crowd->IsValid(m_handle)) crowd->PathCorners(m_handle, out);
    return out;
}

bool NavAgent::IsOnNavMesh() const {
    NavCrowd* crowd = Crowd();
    return crowd && crowd->IsValid(m_handle);
}

bool NavAgent::Warp(const Vec3& position) {
    NavCrowd* crowd = Crowd();
    if (!crowd || !crowd->IsValid(m_handle)) {
        // Outside the crowd the object is still moved, and a later TryJoin starts from there,
        // though the result is false.
        GetObject().SetPosition(position);
        return false;
    }
    if (!crowd->Warp(m_handle, position - Vec3(0.f, baseOffset, 0.f))) return false;
    GetObject().SetPosition(crowd->Position(m_handle) + Vec3(0.f, baseOffset, 0.f));
    m_lastWritten = GetObject().Position();
    return true;
}

void NavAgent::ResetPath() {
    // Cleared even outside the crowd, or the next TryJoin would bring the old destination back.
    m_hasDestination = false;
    NavCrowd* crowd = Crowd();
    if (crowd && crowd->IsValid(m_handle)) crowd->ResetPath(m_handle);
}

// ---------------------------------------------------------------------------------------------
// NavDoor

std::string NavDoor::Key() const {
    if (!doorName.empty()) return doorName;
    // The address tells unnamed doors apart while they exist. The key has to stay the same from
    // OnCreate to OnDestroy, so doorName must not change in between.
    return "navdoor@" + std::to_string(reinterpret_cast<uintptr_t>(this));
}

void NavDoor::SetPassable(bool open) {
    passable = open;
    GetScene().System<NavSystem>().SetDoorPassable(Key(), open);
}

void NavDoor::OnCreate() {
    NavSystem& sys = GetScene().System<NavSystem>();
    if (doorName.empty()) {
        // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
        if (!(width > 0.f) || !(depth > 0.f)) {
            Log::Error("NavDoor on '" + GetObject().Path() + "': needs a doorName or a width and depth above 0");
            return;
        }
        float yaw = ToEuler(GetObject().Rotation()).y;
        // Only yaw is used, so the area ignores any tilt. The id 0 is a filler that
        // RebuildIfNeeded overwrites.
        sys.AddDoorArea(Key(), NavDoorArea::Box(0, GetObject().Position(), width, depth, yaw));
        m_ownArea = true;
    }
    // Comes after AddDoorArea, so SetDoorPassable finds the new area pending and does not warn.
    sys.SetDoorPassable(Key(), passable);
}

void NavDoor::OnDestroy() {
    auto* sys = GetScene().FindSystem<NavSystem>();
    if (!sys) return;
    // Removing the area marks the mesh dirty, so the next successful rebuild leaves this door out.
    if (m_ownArea) sys->RemoveDoorArea(Key());
    else sys->SetDoorPassable(Key(), true); // the doorway stays, open
}

} // namespace dr

#pragma once
// Navigation in a scene: the scene's NavSystem (one NavMesh and one NavCrowd), NavAgent
// components that walk it and NavDoor components that open and shut doorways.
//
// Frame: in step 5 (OnLate, Engine.h) the system hands changed agent settings to the crowd,
// steps it by the frame's scaled deltaTime (not at all while paused), then puts every agent's
// object at its agent's position (raised by baseOffset) and turns it toward its velocity while
// it moves, at most angularSpeed degrees a second. Placing an agent's object from code moves
// (warps) the agent there at the next step.
//
// Mesh: built by whoever owns the level (LevelGeometry builds it from the level plan). Agents
// enabled before the mesh exists join as soon as it is built. Doors are named: NavSystem keeps
// each door's passable state by name across rebuilds, so a NavDoor may be created before or
// after the mesh.
//
// Physics: each agent also has a kinematic upright capsule (its radius and height, standing on
// the mesh) in the scene's physics world, following its object, so trigger volumes see agents
// (an enemy opens an automatic door) and ray casts hit them. It lives on the object's layer.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"

namespace dr {

class NavAgent;

class NavSystem : public SceneSystem {
public:
    explicit NavSystem(Scene& scene);
    ~NavSystem() override;

    // Step 5: see the top of this file.
    void OnLate() override;

    // Builds the scene's mesh from static geometry. doorNames[i] names input.doors[i] (door
    // ids are renumbered; names must be unique and not empty). Door areas added with
    // AddDoorArea are built in too. Every door starts as its last known state (open when
    // never set). False, with a log message, when the mesh cannot be built; the previous one
    // (if any) stays.
    bool Build(const NavMeshInput& input, const std::vector<std::string>& doorNames,
               const NavBuildConfig& config = {});
    bool IsBuilt() const { return m_mesh.IsValid(); }
    // A cache file for the mesh Build() makes (NavMesh::Build): read instead of building when it
    // was made from the same input, written otherwise. Empty (the default) caches nothing. Not
    // used while door areas added with AddDoorArea change the input.
    void SetCachePath(std::string path) { m_cachePath = std::move(path); }
    NavMesh& Mesh() { return m_mesh; }
    const NavMesh& Mesh() const { return m_mesh; }
    NavCrowd& Crowd() { return *m_crowd; }

    // A doorway's state by name. Remembered for doors the mesh does not have (yet); an unknown
    // name on a built mesh is also logged once.
    void SetDoorPassable(const std::string& name, bool passable);
    bool IsDoorPassable(const std::string& name) const;
    bool HasDoor(const std::string& name) const;

    // An extra door area (a NavDoor with its own box). A built mesh is built again, with the
    // area, at the next step (or the next RebuildIfNeeded()).
    void AddDoorArea(const std::string& name, const NavDoorArea& area);
    void RemoveDoorArea(const std::string& name);
    void RebuildIfNeeded();

private:
    friend class NavAgent;
    void Register(NavAgent* agent);
    void Unregister(NavAgent* agent);
    void ApplyDoors();
    void JoinAgents();

    Scene& m_scene;
    NavMesh m_mesh;
    std::string m_cachePath;
    std::unique_ptr<NavCrowd> m_crowd;
    NavMeshInput m_input;               // the last geometry built, without the extra areas
    std::vector<std::string> m_inputDoorNames;
    NavBuildConfig m_config;
    bool m_hasInput = false;
    bool m_dirty = false;
    std::vector<std::pair<std::string, NavDoorArea>> m_extraDoors;
    std::unordered_map<std::string, int> m_doorIds;       // name -> door id in the built mesh
    std::unordered_map<std::string, bool> m_doorPassable;  // wanted state by name
    std::unordered_map<std::string, bool> m_warnedDoors;
    std::vector<NavAgent*> m_agents;    // registered from OnCreate to OnDestroy
};

// Walks the scene's navigation mesh. The component's enabled flag is the agent's: a disabled
// agent (or one on an inactive object) stands still and keeps its destination.
class NavAgent : public Component {
public:
    float speed = 3.5f;            // top speed, scene units per second, >= 0
    float stoppingDistance = 0.f;  // stops this far (path distance) before the destination
    float radius = 0.35f;          // scene units, > 0, at most 1
    float height = 1.8f;           // scene units, > 0
    float baseOffset = 0.f;        // the object stands this far above the mesh surface
    float acceleration = 8.f;      // units per second squared, > 0
    float angularSpeed = 120.f;    // degrees per second the object turns toward its velocity

    NavAgent();
    ~NavAgent() override;

    // Walks to the mesh point nearest `target`. False when no mesh is near it (logged); an
    // agent not yet on the mesh keeps the target and walks once it joins.
    bool SetDestination(const Vec3& target);
    Vec3 Destination() const;
    Vec3 Velocity() const;
    // Path distance left; 0 without a destination or path.
    float RemainingDistance() const;
    bool HasPath() const;
    bool PathPending() const;
    // Stopped within stoppingDistance of a reachable destination.
    bool HasArrived() const;
    // The last path found ends short of the destination (a shut door in the way).
    bool IsPathPartial() const;
    bool IsOnNavMesh() const;
    // The corners of the path ahead, on the mesh surface, the agent's own place first (see
    // NavCrowd::PathCorners); empty without a path.
    std::vector<Vec3> PathCorners() const;
    // Moves the agent (and its object) to the mesh point nearest `position` at once.
    bool Warp(const Vec3& position);
    // Drops the destination; the agent slows down and stands.
    void ResetPath();
    // The agent's capsule in the physics world.
    BodyId Body() const { return m_body; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavSystem;
    NavCrowd* Crowd() const;
    void TryJoin();
    void PreUpdate();
    void PostUpdate(float dt);
    Vec3 CapsuleCentreOffset() const;
    void PlaceBody();

    NavSystem* m_system = nullptr;
    NavAgentHandle m_handle;
    uint64_t m_joinedMesh = 0; // the mesh version it joined (or failed to join)
    bool m_joinFailed = false;
    bool m_hasDestination = false;
    Vec3 m_destination{0.f};
    Vec3 m_lastWritten{0.f};   // where it last put its object
    float m_appliedSpeed = -1.f;
    float m_appliedStopping = -1.f;
    BodyId m_body;
    float m_bodyRadius = 0.f, m_bodyHeight = 0.f, m_bodyOffset = 0.f;
};

// Opens and shuts one doorway of the scene's navigation mesh. Names a door of the level
// (doorName, as the level plan names its openings) or, with doorName empty, covers its own box
// (width across the passage along the object's X axis, depth along its Z axis, on the floor
// under the object, turned with the object's yaw). A shut doorway blocks agents' paths: they
// go around it or stop in front of it.
class NavDoor : public Component {
public:
    std::string doorName;
    float width = 0.f;   // scene units (own box only)
    float depth = 0.f;
    bool passable = true; // the state at creation

    // May be called at any time, also before the door's OnCreate.
    void SetPassable(bool open);
    bool IsPassable() const { return passable; }
    // The name the NavSystem knows the door by.
    std::string Key() const;

    void OnCreate() override;
    void OnDestroy() override;

private:
    bool m_ownArea = false;
};

} // namespace dr

#pragma once
// Agents that walk a NavMesh: path following, steering, avoidance of each other, stopping.
//
// Agents are plain handles (no scene objects here); a scene-side NavAgent component owns one and
// copies Position() to its transform each frame. Positions are on the mesh surface, in scene units.
//
// Per frame: set destinations, then call Update(dt) once; Position()/Velocity() are valid after it.
//
// Destinations. SetDestination() is cheap to call every frame with the same or a slowly moving
// point, as a chasing enemy does:
//   * within kSameDestinationTolerance of the destination last taken, nothing changes;
//   * a point up to kMaxStretchDistance from the current path's end is reached by stretching
//     the path along the mesh surface from its old end (no search), when nothing blocks the way;
//   * otherwise a new path is searched, at most once per kMinReplanInterval per agent (a request
//     arriving sooner is kept and searched when the interval has passed).
// ReplanCount() counts those searches.
//
// Stopping. An agent stops when its remaining path distance is within its stopping distance (at
// least kArrivalTolerance): its target is dropped, so it decelerates at its acceleration and then
// stands still (no circling, no jitter). It starts again when a new destination is set that is
// more than kSameDestinationTolerance from the old one, or when a door change replans it. When the
// destination cannot be reached (a shut door), the agent walks to the reachable end nearest it
// and stops there; HasArrived() stays false and IsPathPartial() is true.
//
// Doors. When any door of the mesh opens or shuts, every agent with a destination searches its path
// again on the next call, so agents never walk through a door that shut under them and use a door
// that opened. An agent standing inside a doorway that shuts is moved to the nearest passable point
// within about two agent radii of the crowd's maxAgentRadius; with none that near it stands still,
// out of the simulation, until a door change or rebuild gives it floor again. The mesh being
// rebuilt rebinds every agent to the new mesh the same way.
//
// Disabled agents are taken out of the simulation: they do not move, other agents do not avoid
// them, and they keep their position and destination until enabled again.
//
// The NavMesh must outlive the crowd. Not thread-safe.
#include <cstdint>
#include <memory>

#include "engine/math/Math.h"

namespace dr {

class NavMesh;

struct NavAgentParams {
    float radius = 0.35f;        ///< Scene units. [Limit: > 0, <= the crowd's maxAgentRadius]
    float height = 1.8f;         ///< Scene units. [Limit: > 0]
    float speed = 3.5f;          ///< Top speed, scene units per second. [Limit: >= 0]
    float acceleration = 8.f;    ///< Scene units per second squared; large (1000) = nearly instant. [Limit: >= 0]
    float stoppingDistance = 0.f; ///< Stop this far (path distance) before the destination. [Limit: >= 0]
    bool avoidOthers = true;     ///< Steer around and keep apart from other agents.
};

// An agent of one crowd. Default-constructed handles are invalid; a removed agent's handle
// stays invalid even when its slot is reused.
struct NavAgentHandle {
    int32_t slot = -1;
    uint32_t generation = 0;
    bool operator==(const NavAgentHandle&) const = default;
};

class NavCrowd {
public:
    static constexpr float kSameDestinationTolerance = 0.1f; ///< Scene units.
    static constexpr float kMaxStretchDistance = 1.f;        ///< Scene units.
    static constexpr float kArrivalTolerance = 0.05f;        ///< Scene units.
    static constexpr float kMinReplanInterval = 0.2f;        ///< Seconds.

    // maxAgents: how many agents can be in the crowd at once. [Limit: >= 1]
    // maxAgentRadius: the largest agent radius accepted (scene units). [Limit: > 0]
    explicit NavCrowd(NavMesh& mesh, int maxAgents = 64, float maxAgentRadius = 1.f);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Adds an agent at the mesh point nearest `position`. An invalid handle, with a "NavCrowd:"
    // message, when the mesh is missing, the crowd is full, the params are out of range or no
    // mesh is within reach of `position`.
    NavAgentHandle AddAgent(const Vec3& position, const NavAgentParams& params = {});
    // Removes the agent; its handle becomes invalid. Unknown handles are ignored.
    void RemoveAgent(NavAgentHandle agent);
    bool IsValid(NavAgentHandle agent) const;
    int AgentCount() const;

    // Walks to `destination` (snapped onto the mesh). False, with a message, when no mesh is near
    // it; the agent then keeps its previous destination.
    bool SetDestination(NavAgentHandle agent, const Vec3& destination);
    // Drops the destination; the agent decelerates and stands.
    void ResetPath(NavAgentHandle agent);
    void SetSpeed(NavAgentHandle agent, float speed);
    void SetStoppingDistance(NavAgentHandle agent, float distance);
    void SetEnabled(NavAgentHandle agent, bool enabled);
    bool IsEnabled(NavAgentHandle agent) const;
    // Moves the agent to the mesh point nearest `position` at once, with zero velocity. It keeps
    // its destination (the path is searched again from there). False when no mesh is near.
    bool Warp(NavAgentHandle agent, const Vec3& position);

    Vec3 Position(NavAgentHandle agent) const;
    // Actual velocity, scene units per second (zero when disabled or stopped).
    Vec3 Velocity(NavAgentHandle agent) const;
    // The destination last set (after snapping onto the mesh), if any.
    bool HasDestination(NavAgentHandle agent) const;
    Vec3 Destination(NavAgentHandle agent) const;
    // Path distance left to the end of the current path: through the next corners (up to four),
    // then straight to the end, so exact when the end is within four corners. 0 with no path.
    float RemainingDistance(NavAgentHandle agent) const;
    // True while the agent has a path to follow (complete or partial), false once it has stopped
    // at its end, while a search is pending, when disabled, or when the destination is unreachable
    // from where it stands.
    bool HasPath(NavAgentHandle agent) const;
    // True between SetDestination() and the Update() that finds its path.
    bool PathPending(NavAgentHandle agent) const;
    // True when the last path found ends short of the destination (it cannot be reached).
    bool IsPathPartial(NavAgentHandle agent) const;
    // True when the agent stopped within its stopping distance of a reachable destination.
    bool HasArrived(NavAgentHandle agent) const;
    // Path searches started for this agent (see the top of this file).
    int ReplanCount(NavAgentHandle agent) const;

    // Steps every enabled agent by dt seconds. [Limit: dt >= 0; 0 does nothing]
    void Update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr

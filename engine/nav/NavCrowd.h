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
// Stopping. Near the end of its path an agent brakes: its top speed is capped at
// sqrt(2 * acceleration * (path distance left - stopping distance)), so it comes to rest at its
// stopping distance (at least kArrivalTolerance) from the end. There its target is dropped and it
// stands still (no circling, no jitter); HasArrived() turns true. It walks again when a
// destination more than kSameDestinationTolerance from the old one is set. When the destination
// cannot be reached (a shut door), the agent walks to the reachable point nearest it and stops
// there; HasArrived() stays false and IsPathPartial() is true.
//
// Doors. When any door of the mesh opens or shuts, every agent that has a destination and has not
// arrived searches its path again in the next Update() (right away, whatever the replan interval),
// so agents never walk through a door that shut in front of them and use a door that opened. An
// agent standing inside a doorway that shuts is moved to the nearest passable point within
// 2 * maxAgentRadius (horizontally); with none that near it stands still, out of the simulation,
// until a door change or a rebuild gives it floor again. A rebuilt mesh rebinds every agent to it
// the same way (positions kept, paths searched again).
//
// Disabled agents are taken out of the simulation: they do not move, other agents do not avoid
// them, and they keep their position and destination until enabled again.
//
// Handles that are invalid (default, removed) are ignored: setters log a warning, getters return
// zero / false.
//
// The NavMesh must outlive the crowd. Not thread-safe.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

class NavMesh;

struct NavAgentParams {
    float radius = 0.35f;        ///< Scene units. [Limit: > 0, <= the crowd's maxAgentRadius]
    float height = 1.8f;         ///< Scene units. [Limit: > 0]
    float speed = 3.5f;          ///< Top speed, scene units per second. [Limit: >= 0]
    float acceleration = 8.f;    ///< Scene units per second squared; large (1000) = nearly instant. [Limit: > 0]
    float stoppingDistance = 0.f; ///< Stop this far (path distance) before the destination. [Limit: >= 0]
    bool avoidOthers = true;     ///< Steer around other agents (overlaps are pushed apart either way).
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

    // maxAgents: room for this many agents at first; the crowd doubles its room whenever an
    // agent is added to a full crowd (walking agents then search their paths again), so any
    // number of agents fits. [Limit: >= 1]
    // maxAgentRadius: the largest agent radius accepted (scene units). [Limit: > 0]
    explicit NavCrowd(NavMesh& mesh, int maxAgents = 64, float maxAgentRadius = 1.f);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Adds an agent at the mesh point nearest `position`. An invalid handle, with a "NavCrowd:"
    // message, when the mesh is missing, the params are out of range or no mesh is within reach
    // of `position`.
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
    // Actual velocity, scene units per second. Zero while disabled; after stopping it falls to
    // zero at the agent's acceleration.
    Vec3 Velocity(NavAgentHandle agent) const;
    // The destination last set (after snapping onto the mesh), if any.
    bool HasDestination(NavAgentHandle agent) const;
    Vec3 Destination(NavAgentHandle agent) const;
    // Path distance left to the end of the current path: through the next corners (up to four),
    // then straight to the end, so exact when the end is within four corners. Once stopped, the
    // straight distance to where the path ended. 0 with no destination or no path.
    float RemainingDistance(NavAgentHandle agent) const;
    // True while the agent follows a path: complete, partial, or (while a long search is still
    // running) the first part found so far. False once it has stopped at the path's end, before
    // the first search has run, while disabled, and when no path could be found.
    bool HasPath(NavAgentHandle agent) const;
    // True from SetDestination() until the search for its path has finished (one Update() for
    // most paths, a few for long ones), and while a search waits for the replan interval or for
    // the agent to be enabled.
    bool PathPending(NavAgentHandle agent) const;
    // True when the last path found ends short of the destination (it cannot be reached).
    bool IsPathPartial(NavAgentHandle agent) const;
    // True when the agent stopped within its stopping distance of a reachable destination.
    bool HasArrived(NavAgentHandle agent) const;
    // The path the agent follows from where it stands, as the corner points of the straight path
    // along its corridor to the path's end (at most maxPoints, the agent's position first), into
    // `out` (cleared first). Empty without a path. For the designer overlay; a search per call.
    void PathCorners(NavAgentHandle agent, std::vector<Vec3>& out, int maxPoints = 64) const;
    // Path searches started for this agent (see the top of this file).
    int ReplanCount(NavAgentHandle agent) const;

    // Steps every enabled agent by dt seconds. [Limit: dt >= 0; 0 does nothing]
    void Update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr

#include "engine/nav/NavCrowd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMesh.h"

namespace dr {

namespace {

constexpr int kQueryNodes = 512;
constexpr float kDestinationHalfWidth = NavMesh::kDefaultSearchHalfWidth;
constexpr float kDestinationHalfHeight = NavMesh::kDefaultSearchHalfHeight;

// Neighbours within this many radii are steered around: about three body widths, a good half
// second ahead at a run.
constexpr float kCollisionQueryRadii = 6.f;
constexpr float kPathOptimizationRadii = 30.f;
// The shortcut along the corridor (a ray along the mesh to the corner after next) is looked for
// in one frame of this many per agent, the agents taking turns: paths straighten a few frames
// later, at a quarter of the cost.
constexpr uint32_t kShortcutEveryFrames = 4;
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Fmt(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

Vec3 ToVec(const float* p) { return {p[0], p[1], p[2]}; }

float Dist(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

std::optional<std::string> CheckParams(const NavAgentParams& p, float maxRadius) {
    const float values[] = {p.radius, p.height, p.speed, p.acceleration, p.stoppingDistance};
    for (float v : values)
        if (!std::isfinite(v)) return "agent params must be finite";
    if (p.radius <= 0.f || p.radius > maxRadius)
        return "agent radius " + std::to_string(p.radius) + " is outside 0.." + std::to_string(maxRadius);
    if (p.height <= 0.f) return "agent height must be > 0";
    if (p.acceleration <= 0.f) return "agent acceleration must be > 0";
    if (p.speed < 0.f || p.stoppingDistance < 0.f) return "agent speed and stopping distance must be >= 0";
    return std::nullopt;
}

} // namespace

struct NavCrowd::Impl {
    struct Agent {
        bool used = false;
        uint32_t generation = 1;
        int crowdIdx = -1; // -1 while disabled or off the mesh
        bool enabled = true;
        NavAgentParams params;
        Vec3 position{0.f};

        bool hasDestination = false;
        bool saidUnreachable = false; // an off-mesh destination was reported, until one is reached again
        Vec3 rawDestination{0.f}; // as the caller gave it, for the same-point check
        Vec3 destination{0.f};    // snapped onto the mesh
        dtPolyRef destinationRef = 0;

        bool wantsSearch = false; // a search is owed (deferred, or the agent is out of the crowd)
        float sinceSearch = std::numeric_limits<float>::max();
        int searches = 0;

        bool stopped = false; // reached the end of its path and dropped its target
        bool arrived = false; // ... and that end was the destination
        bool partialAtStop = false;
        Vec3 stopEnd{0.f};
    };

    NavMesh& mesh;
    int maxAgents;
    float maxAgentRadius;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    dtQueryFilter filter;
    uint64_t meshVersion = 0;
    uint64_t flagsVersion = 0;
    std::vector<Agent> agents;
    std::vector<int> freeSlots;
    int count = 0;
    uint32_t frame = 0; // Update() calls, for the agents' turns

    Impl(NavMesh& m, int max, float radius) : mesh(m), maxAgents(max), maxAgentRadius(radius) {
        filter.setIncludeFlags(kNavFlagWalk);
        filter.setExcludeFlags(kNavFlagClosed);
    }

    Agent* Find(NavAgentHandle h) {
        if (h.slot < 0 || h.slot >= static_cast<int>(agents.size())) return nullptr;
        Agent& a = agents[static_cast<size_t>(h.slot)];
        return a.used && a.generation == h.generation ? &a : nullptr;
    }
    const Agent* Find(NavAgentHandle h) const { return const_cast<Impl*>(this)->Find(h); }

    Agent* FindOrWarn(NavAgentHandle h, const char* what) {
        Agent* a = Find(h);
        if (!a) Log::Warning(std::string("NavCrowd: ") + what + ": invalid agent handle");
        return a;
    }

    const dtCrowdAgent* CrowdAgent(const Agent& a) const {
        if (!crowd || a.crowdIdx < 0) return nullptr;
        return crowd->getAgent(a.crowdIdx);
    }

    dtCrowdAgentParams ToCrowdParams(const NavAgentParams& p) const {
        dtCrowdAgentParams cp{};
        cp.radius = p.radius;
        cp.height = p.height;
        cp.maxAcceleration = p.acceleration;
        cp.maxSpeed = p.speed;
        cp.collisionQueryRange = p.radius * kCollisionQueryRadii;
        cp.pathOptimizationRange = p.radius * kPathOptimizationRadii;
        cp.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        // No separation push: with it, agents near each other hold one another off their
        // stopping points and nudge agents that have stopped.
        if (p.avoidOthers) cp.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        cp.separationWeight = 0.f;
        cp.obstacleAvoidanceType = 0;
        cp.queryFilterType = 0;
        return cp;
    }

    std::optional<std::pair<dtPolyRef, Vec3>> Snap(const Vec3& p, const Vec3& half) const {
        if (!query || !Finite(p)) return std::nullopt;
        dtPolyRef ref = 0;
        Vec3 nearest;
        if (dtStatusFailed(query->findNearestPoly(&p.x, &half.x, &filter, &ref, &nearest.x)) || ref == 0)
            return std::nullopt;
        return std::make_pair(ref, nearest);
    }

    Vec3 PlacementExtents() const { return {maxAgentRadius * 2.f, kDestinationHalfHeight, maxAgentRadius * 2.f}; }

    // (Re)creates the Detour crowd on the mesh's current dtNavMesh. False when there is none.
    bool CreateCrowd() {
        crowd.reset();
        query.reset();
        dtNavMesh* nav = mesh.DetourNavMesh();
        meshVersion = mesh.MeshVersion();
        flagsVersion = mesh.FlagsVersion();
        if (!nav) return false;
        std::unique_ptr<dtCrowd, CrowdDeleter> c(dtAllocCrowd());
        std::unique_ptr<dtNavMeshQuery, QueryDeleter> q(dtAllocNavMeshQuery());
        if (!c || !q || !c->init(maxAgents, maxAgentRadius, nav) || dtStatusFailed(q->init(nav, kQueryNodes))) {
            Log::Error("NavCrowd: could not set up the crowd on the navigation mesh");
            return false;
        }
        dtQueryFilter* f = c->getEditableFilter(0);
        f->setIncludeFlags(kNavFlagWalk);
        f->setExcludeFlags(kNavFlagClosed);
        dtObstacleAvoidanceParams oa = *c->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        // One pass of 5 directions on 2 rings (11 velocities tried against each neighbour and
        // wall): a second, finer pass doubles the crowd's largest cost for a choice of velocity
        // no player tells apart among a few walking figures.
        oa.adaptiveDivs = 5;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 1;
        c->setObstacleAvoidanceParams(0, &oa);
        crowd = std::move(c);
        query = std::move(q);
        return true;
    }

    // Puts an enabled agent into the Detour crowd at its stored position.
    bool Insert(Agent& a) {
        if (!crowd) return false;
        auto snapped = Snap(a.position, PlacementExtents());
        if (!snapped) {
            Log::Warning("NavCrowd: no navigation mesh near agent position " + Fmt(a.position) + "; the agent stays out");
            return false;
        }
        a.position = snapped->second;
        const dtCrowdAgentParams cp = ToCrowdParams(a.params);
        a.crowdIdx = crowd->addAgent(&a.position.x, &cp);
        if (a.crowdIdx < 0) {
            Log::Warning("NavCrowd: Detour crowd refused an agent (full)");
            return false;
        }
        return true;
    }

    void Extract(Agent& a) {
        if (crowd && a.crowdIdx >= 0) {
            a.position = ToVec(crowd->getAgent(a.crowdIdx)->npos);
            crowd->removeAgent(a.crowdIdx);
        }
        a.crowdIdx = -1;
    }

    // Starts a path search to the agent's destination, or owes one when the last search was too
    // recent (force skips that wait: doors, warps, rebinds).
    void Search(Agent& a, bool force) {
        if (!a.hasDestination) return;
        if (!crowd || a.crowdIdx < 0) {
            a.wantsSearch = true;
            return;
        }
        if (!force && a.sinceSearch < kMinReplanInterval) {
            a.wantsSearch = true;
            return;
        }
        // The destination polygon may have been replaced by a rebuild: snap again.
        if (!mesh.DetourNavMesh()->isValidPolyRef(a.destinationRef)) {
            auto snapped = Snap(a.destination, {kDestinationHalfWidth, kDestinationHalfHeight, kDestinationHalfWidth});
            if (!snapped) {
                Log::Warning("NavCrowd: destination " + Fmt(a.destination) + " is no longer on the mesh; path dropped");
                a.hasDestination = false;
                a.wantsSearch = false;
                crowd->resetMoveTarget(a.crowdIdx);
                return;
            }
            a.destinationRef = snapped->first;
            a.destination = snapped->second;
        }
        crowd->requestMoveTarget(a.crowdIdx, a.destinationRef, &a.destination.x);
        ++a.searches;
        a.sinceSearch = 0.f;
        a.wantsSearch = false;
        a.stopped = false;
        a.arrived = false;
    }

    // Path distance left along the crowd agent's corridor (see the header).
    static float Remaining(const dtCrowdAgent& ag) {
        const float* target = ag.corridor.getTarget();
        if (ag.ncorners == 0) return Dist(ag.npos, target);
        float d = Dist(ag.npos, &ag.cornerVerts[0]);
        for (int i = 1; i < ag.ncorners; ++i) d += Dist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
        if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
            d += Dist(&ag.cornerVerts[(ag.ncorners - 1) * 3], target);
        return d;
    }

    // True when the path's end is among the next corners. Detour drops corners closer than
    // 0.01 units, so no corners at all means the agent stands on the end.
    static bool EndInSight(const dtCrowdAgent& ag) {
        return ag.ncorners == 0 || (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END);
    }

    float StopDistance(const Agent& a) const { return std::max(a.params.stoppingDistance, kArrivalTolerance); }

    // Doubles the Detour crowd's capacity (it is fixed when the crowd is made): every agent
    // moves into the new crowd with its position and velocity, and walking agents search their
    // paths again at once. Costs a path search per walking agent, once per doubling.
    void Grow() {
        struct Motion {
            float vel[3], nvel[3], dvel[3];
        };
        std::vector<Motion> motion(agents.size());
        for (size_t i = 0; i < agents.size(); ++i)
            if (const dtCrowdAgent* ag = agents[i].used ? CrowdAgent(agents[i]) : nullptr) {
                std::copy(ag->vel, ag->vel + 3, motion[i].vel);
                std::copy(ag->nvel, ag->nvel + 3, motion[i].nvel);
                std::copy(ag->dvel, ag->dvel + 3, motion[i].dvel);
            }
        std::vector<bool> wasIn(agents.size(), false);
        for (size_t i = 0; i < agents.size(); ++i) {
            wasIn[i] = agents[i].used && agents[i].crowdIdx >= 0;
            if (agents[i].used) Extract(agents[i]);
        }
        maxAgents = maxAgents > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max() : maxAgents * 2;
        const uint64_t flags = flagsVersion;
        CreateCrowd();
        flagsVersion = flags; // door changes not yet applied are applied by the next Sync
        for (size_t i = 0; i < agents.size(); ++i) {
            Agent& a = agents[i];
            if (!a.used || !a.enabled || !wasIn[i] || !Insert(a)) continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIdx);
            std::copy(motion[i].vel, motion[i].vel + 3, ag->vel);
            std::copy(motion[i].nvel, motion[i].nvel + 3, ag->nvel);
            std::copy(motion[i].dvel, motion[i].dvel + 3, ag->dvel);
            if (a.hasDestination && !a.stopped) Search(a, true);
        }
    }

    // Follows mesh rebuilds and door changes.
    void Sync() {
        if (mesh.MeshVersion() != meshVersion || (!crowd && mesh.DetourNavMesh())) {
            for (Agent& a : agents)
                if (a.used) Extract(a);
            CreateCrowd();
            for (Agent& a : agents) {
                if (!a.used || !a.enabled) continue;
                if (Insert(a) && a.hasDestination && !a.arrived) Search(a, true);
            }
            return;
        }
        if (mesh.FlagsVersion() != flagsVersion) {
            flagsVersion = mesh.FlagsVersion();
            for (Agent& a : agents) {
                if (!a.used || !a.enabled) continue;
                // Detour gives up on an agent whose floor went away with no open floor near
                // (state invalid); such an agent rejoins when the doors change again.
                const bool lost = a.crowdIdx < 0 || crowd->getAgent(a.crowdIdx)->state == DT_CROWDAGENT_STATE_INVALID;
                if (lost) {
                    Extract(a);
                    if (!Insert(a)) continue;
                    if (a.hasDestination) Search(a, true);
                } else if (a.hasDestination && !a.arrived) {
                    Search(a, true);
                }
            }
        }
    }
};

NavCrowd::NavCrowd(NavMesh& mesh, int maxAgents, float maxAgentRadius)
    : m_impl(std::make_unique<Impl>(mesh, maxAgents, maxAgentRadius)) {
    if (maxAgents < 1 || !(maxAgentRadius > 0.f) || !std::isfinite(maxAgentRadius)) {
        Log::Error("NavCrowd: needs maxAgents >= 1 and maxAgentRadius > 0; using 64 and 1");
        m_impl->maxAgents = 64;
        m_impl->maxAgentRadius = 1.f;
    }
    m_impl->CreateCrowd();
}

NavCrowd::~NavCrowd() = default;

NavAgentHandle NavCrowd::AddAgent(const Vec3& position, const NavAgentParams& params) {
    Impl& d = *m_impl;
    d.Sync();
    if (auto err = CheckParams(params, d.maxAgentRadius)) {
        Log::Error("NavCrowd: AddAgent: " + *err);
        return {};
    }
    if (!d.crowd) {
        Log::Error("NavCrowd: AddAgent: the navigation mesh is not built");
        return {};
    }
    if (d.count >= d.maxAgents) d.Grow();
    if (!Finite(position) || !d.Snap(position, d.PlacementExtents())) {
        Log::Error("NavCrowd: AddAgent: no navigation mesh near " + Fmt(position));
        return {};
    }
    int slot;
    if (!d.freeSlots.empty()) {
        slot = d.freeSlots.back();
        d.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(d.agents.size());
        d.agents.emplace_back();
    }
    Impl::Agent& a = d.agents[static_cast<size_t>(slot)];
    const uint32_t generation = a.generation;
    a = Impl::Agent{};
    a.generation = generation;
    a.used = true;
    a.params = params;
    a.position = position;
    if (!d.Insert(a)) {
        a.used = false;
        d.freeSlots.push_back(slot);
        return {};
    }
    ++d.count;
    return {slot, generation};
}

void NavCrowd::RemoveAgent(NavAgentHandle h) {
    Impl& d = *m_impl;
    Impl::Agent* a = d.Find(h);
    if (!a) return;
    d.Extract(*a);
    a->used = false;
    ++a->generation;
    d.freeSlots.push_back(h.slot);
    --d.count;
}

bool NavCrowd::IsValid(NavAgentHandle h) const { return m_impl->Find(h) != nullptr; }
int NavCrowd::AgentCount() const { return m_impl->count; }

bool NavCrowd::SetDestination(NavAgentHandle h, const Vec3& destination) {
    Impl& d = *m_impl;
    Impl::Agent* a = d.FindOrWarn(h, "SetDestination");
    if (!a) return false;
    // The common case first: a chaser setting the point it already walks to.
    if (a->hasDestination && Finite(destination) &&
        glm::distance(destination, a->rawDestination) <= kSameDestinationTolerance)
        return true;
    d.Sync();
    auto snapped = d.Snap(destination, {kDestinationHalfWidth, kDestinationHalfHeight, kDestinationHalfWidth});
    if (!snapped) {
        // Said once: a searching enemy asks for the same spot by a wall every frame.
        if (!a->saidUnreachable)
            Log::Warning("NavCrowd: SetDestination: no navigation mesh near " + Fmt(destination) +
                         " (said once until the agent is given a reachable destination)");
        a->saidUnreachable = true;
        return false;
    }
    a->saidUnreachable = false;
    a->hasDestination = true;
    a->rawDestination = destination;
    a->destinationRef = snapped->first;
    a->destination = snapped->second;
    if (!d.crowd || a->crowdIdx < 0) {
        a->wantsSearch = true;
        a->stopped = a->arrived = false;
        return true;
    }
    dtCrowdAgent* ag = d.crowd->getEditableAgent(a->crowdIdx);
    // A walking agent on a complete path: stretch the path's end along the surface to the new
    // point; good enough whenever nothing blocks the way between the old end and the new one.
    if (!a->stopped && ag->targetState == DT_CROWDAGENT_TARGET_VALID && !ag->partial && ag->corridor.getPathCount() > 0 &&
        Dist(ag->corridor.getTarget(), &a->destination.x) <= kMaxStretchDistance) {
        if (ag->corridor.moveTargetPosition(&a->destination.x, d.query.get(), &d.filter)) {
            const float* end = ag->corridor.getTarget();
            const float dx = end[0] - a->destination.x, dz = end[2] - a->destination.z;
            if (dx * dx + dz * dz <= kSameDestinationTolerance * kSameDestinationTolerance) {
                ag->targetRef = ag->corridor.getLastPoly();
                std::copy(end, end + 3, ag->targetPos);
                a->wantsSearch = false;
                return true;
            }
        }
    }
    d.Search(*a, false);
    return true;
}

void NavCrowd::ResetPath(NavAgentHandle h) {
    Impl& d = *m_impl;
    Impl::Agent* a = d.FindOrWarn(h, "ResetPath");
    if (!a) return;
    a->hasDestination = false;
    a->wantsSearch = false;
    a->stopped = a->arrived = a->partialAtStop = false;
    if (d.crowd && a->crowdIdx >= 0) d.crowd->resetMoveTarget(a->crowdIdx);
}

void NavCrowd::SetSpeed(NavAgentHandle h, float speed) {
    Impl::Agent* a = m_impl->FindOrWarn(h, "SetSpeed");
    if (!a) return;
    if (!std::isfinite(speed) || speed < 0.f) {
        Log::Warning("NavCrowd: SetSpeed: speed must be finite and >= 0, got " + std::to_string(speed));
        return;
    }
    a->params.speed = speed;
    if (dtCrowdAgent* ag = m_impl->crowd && a->crowdIdx >= 0 ? m_impl->crowd->getEditableAgent(a->crowdIdx) : nullptr)
        ag->params.maxSpeed = speed;
}

void NavCrowd::SetStoppingDistance(NavAgentHandle h, float distance) {
    Impl::Agent* a = m_impl->FindOrWarn(h, "SetStoppingDistance");
    if (!a) return;
    if (!std::isfinite(distance) || distance < 0.f) {
        Log::Warning("NavCrowd: SetStoppingDistance: distance must be finite and >= 0, got " + std::to_string(distance));
        return;
    }
    const bool closer = distance < a->params.stoppingDistance;
    a->params.stoppingDistance = distance;
    // Stopped further out than the new distance allows: walk on.
    if (closer && a->stopped && a->hasDestination) a->wantsSearch = true;
}

void NavCrowd::SetEnabled(NavAgentHandle h, bool enabled) {
    Impl& d = *m_impl;
    Impl::Agent* a = d.FindOrWarn(h, "SetEnabled");
    if (!a || a->enabled == enabled) return;
    a->enabled = enabled;
    if (!enabled) {
        d.Extract(*a);
        return;
    }
    d.Sync();
    if (d.Insert(*a) && a->hasDestination && !a->arrived) d.Search(*a, true);
}

bool NavCrowd::IsEnabled(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    return a && a->enabled;
}

bool NavCrowd::Warp(NavAgentHandle h, const Vec3& position) {
    Impl& d = *m_impl;
    Impl::Agent* a = d.FindOrWarn(h, "Warp");
    if (!a) return false;
    d.Sync();
    auto snapped = d.Snap(position, d.PlacementExtents());
    if (!snapped) {
        Log::Warning("NavCrowd: Warp: no navigation mesh near " + Fmt(position));
        return false;
    }
    d.Extract(*a);
    a->position = snapped->second;
    a->stopped = a->arrived = false;
    if (!a->enabled) {
        a->wantsSearch = a->hasDestination;
        return true;
    }
    if (d.Insert(*a) && a->hasDestination) d.Search(*a, true);
    return true;
}

Vec3 NavCrowd::Position(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a) return Vec3(0.f);
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    return ag ? ToVec(ag->npos) : a->position;
}

Vec3 NavCrowd::Velocity(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a) return Vec3(0.f);
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    // Detour keeps the last velocity of an agent it stopped simulating (lost its floor).
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING ? ToVec(ag->vel) : Vec3(0.f);
}

bool NavCrowd::HasDestination(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    return a && a->hasDestination;
}

Vec3 NavCrowd::Destination(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    return a && a->hasDestination ? a->destination : Vec3(0.f);
}

float NavCrowd::RemainingDistance(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a || !a->hasDestination) return 0.f;
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    if (!ag) return 0.f;
    if (a->stopped) return glm::distance(ToVec(ag->npos), a->stopEnd);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID && ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE &&
        ag->targetState != DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
        return 0.f;
    return Impl::Remaining(*ag);
}

bool NavCrowd::HasPath(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a || a->stopped || !a->hasDestination) return false;
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING &&
           (ag->targetState == DT_CROWDAGENT_TARGET_VALID || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavCrowd::PathPending(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a || !a->hasDestination) return false;
    if (a->wantsSearch) return true;
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    return ag && !a->stopped &&
           (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING || ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
            ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

bool NavCrowd::IsPathPartial(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    if (!a || !a->hasDestination) return false;
    if (a->stopped) return a->partialAtStop;
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->partial;
}

bool NavCrowd::HasArrived(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    return a && a->hasDestination && a->arrived;
}

void NavCrowd::PathCorners(NavAgentHandle h, std::vector<Vec3>& out, int maxPoints) const {
    out.clear();
    if (!HasPath(h) || maxPoints < 2) return;
    const Impl::Agent* a = m_impl->Find(h);
    const dtCrowdAgent* ag = m_impl->CrowdAgent(*a);
    if (!ag || !m_impl->query || ag->corridor.getPathCount() == 0) return;
    std::vector<float> points(size_t(maxPoints) * 3);
    int count = 0;
    if (dtStatusFailed(m_impl->query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                                       ag->corridor.getPathCount(), points.data(), nullptr, nullptr,
                                                       &count, maxPoints)))
        return;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) out.push_back(ToVec(&points[size_t(i) * 3]));
}

int NavCrowd::ReplanCount(NavAgentHandle h) const {
    const Impl::Agent* a = m_impl->Find(h);
    return a ? a->searches : 0;
}

void NavCrowd::Update(float dt) {
    Impl& d = *m_impl;
    if (!std::isfinite(dt) || dt < 0.f) {
        Log::Warning("NavCrowd: Update: dt must be finite and >= 0, got " + std::to_string(dt));
        return;
    }
    if (dt == 0.f) return;
    d.Sync();
    if (!d.crowd) return;

    for (Impl::Agent& a : d.agents) {
        if (!a.used || a.crowdIdx < 0) continue;
        if (a.sinceSearch < std::numeric_limits<float>::max()) a.sinceSearch += dt;
        if (a.wantsSearch && a.sinceSearch >= kMinReplanInterval) d.Search(a, true);
        dtCrowdAgent* ag = d.crowd->getEditableAgent(a.crowdIdx);
        // Brake so the agent comes to rest at its stopping distance: the top speed from which
        // it can still stop in the distance left. The braking point lies kArrivalTolerance past
        // the stopping distance, so the agent still crosses it at a walk (sqrt(2 a tol)) and
        // is not held just short of it by others pushing.
        float speed = a.params.speed;
        if (!a.stopped && ag->targetState == DT_CROWDAGENT_TARGET_VALID && Impl::EndInSight(*ag)) {
            const float left = std::max(0.f, Impl::Remaining(*ag) - d.StopDistance(a) + kArrivalTolerance);
            speed = std::min(speed, std::sqrt(2.f * a.params.acceleration * left));
        }
        ag->params.maxSpeed = speed;
        // Steering around others samples velocities against every neighbour and wall nearby:
        // the crowd's largest cost. An agent with no other agent near it (as of the last step)
        // walks its corridor, which already keeps it off the walls, without sampling; so does
        // one standing at its stop (it wants no velocity: the others steer around it).
        if (a.params.avoidOthers) {
            const bool standing = a.stopped || ag->targetState == DT_CROWDAGENT_TARGET_NONE;
            if (ag->nneis > 0 && !standing) ag->params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
            else ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        }
        const auto slot = static_cast<uint32_t>(&a - d.agents.data());
        if ((d.frame + slot) % kShortcutEveryFrames == 0) ag->params.updateFlags |= DT_CROWD_OPTIMIZE_VIS;
        else ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
    }
    ++d.frame;

    d.crowd->update(dt, nullptr);

    for (Impl::Agent& a : d.agents) {
        if (!a.used || a.crowdIdx < 0) continue;
        dtCrowdAgent* ag = d.crowd->getEditableAgent(a.crowdIdx);
        a.position = ToVec(ag->npos);
        if (a.stopped || ag->targetState != DT_CROWDAGENT_TARGET_VALID || !Impl::EndInSight(*ag)) continue;
        if (Impl::Remaining(*ag) <= d.StopDistance(a)) {
            a.stopped = true;
            a.partialAtStop = ag->partial;
            a.arrived = !ag->partial;
            a.stopEnd = ToVec(ag->corridor.getTarget());
            d.crowd->resetMoveTarget(a.crowdIdx);
        }
    }
}

} // namespace dr

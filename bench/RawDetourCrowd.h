#pragma once
// The baseline of the agent-step benchmarks: a bare dtCrowd with one agent, set up as NavCrowd
// sets up its own (same filter, obstacle avoidance and agent parameters), walking from a start to
// a goal and put back at the start to walk again.
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"

struct RawDetourCrowd {
    dtCrowd* crowd = dtAllocCrowd();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtQueryFilter filter;
    dtCrowdAgentParams params{};
    dtPolyRef goalRef = 0;
    float start[3];
    float goal[3];
    int idx = -1;

    RawDetourCrowd(dtNavMesh* nav, const dr::Vec3& from, const dr::Vec3& to) {
        crowd->init(8, 1.f, nav);
        query->init(nav, 512);
        dtQueryFilter* f = crowd->getEditableFilter(0);
        f->setIncludeFlags(dr::kNavFlagWalk);
        f->setExcludeFlags(dr::kNavFlagClosed);
        filter = *f;
        dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 7;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 3;
        crowd->setObstacleAvoidanceParams(0, &oa);
        params.radius = 0.35f;
        params.height = 1.8f;
        params.maxAcceleration = 8.f;
        params.maxSpeed = 3.5f;
        params.collisionQueryRange = params.radius * 12.f;
        params.pathOptimizationRange = params.radius * 30.f;
        params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                             DT_CROWD_OBSTACLE_AVOIDANCE;
        start[0] = from.x, start[1] = from.y, start[2] = from.z;
        const float ext[3] = {1.f, 2.f, 1.f};
        query->findNearestPoly(&to.x, ext, &filter, &goalRef, goal);
        Start();
    }
    ~RawDetourCrowd() {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
    }
    RawDetourCrowd(const RawDetourCrowd&) = delete;
    RawDetourCrowd& operator=(const RawDetourCrowd&) = delete;

    void Start() {
        if (idx >= 0) crowd->removeAgent(idx);
        idx = crowd->addAgent(start, &params);
        crowd->requestMoveTarget(idx, goalRef, goal);
    }
};

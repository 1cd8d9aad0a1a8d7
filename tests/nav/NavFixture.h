#pragma once
// Small levels for the navigation tests, built from floor quads and wall boxes.
#include <functional>

#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavMesh.h"

namespace dr::navtest {

constexpr float kDt = 1.f / 60.f;
constexpr float kWallHeight = 3.f;

// Door ids of the two-room level.
constexpr int kWestDoor = 1;
constexpr int kEastDoor = 2;

// One floor, x 0..10 and z 0..20, split at z = 10 by a wall 0.4 thick with doorways at
// x 1.5..3 (west) and, when `eastDoorway`, x 7..8.5 (east). The south room is z < 10.
inline NavMeshInput TwoRooms(bool eastDoorway = true) {
    NavMeshInput in;
    in.AddFloor(0.f, 0.f, 10.f, 20.f, 0.f);
    in.AddBox({0.f, 0.f, 9.8f}, {1.5f, kWallHeight, 10.2f});
    if (eastDoorway) {
        in.AddBox({3.f, 0.f, 9.8f}, {7.f, kWallHeight, 10.2f});
        in.AddBox({8.5f, 0.f, 9.8f}, {10.f, kWallHeight, 10.2f});
    } else {
        in.AddBox({3.f, 0.f, 9.8f}, {10.f, kWallHeight, 10.2f});
    }
    in.doors.push_back(NavDoorArea::Box(kWestDoor, {2.25f, 0.f, 10.f}, 1.5f, 1.f));
    if (eastDoorway) in.doors.push_back(NavDoorArea::Box(kEastDoor, {7.75f, 0.f, 10.f}, 1.5f, 1.f));
    return in;
}

// Steps the crowd at 60 Hz until `done` holds or `seconds` pass; true when `done` held.
// `each` runs before every step (e.g. to set a destination the way a chaser does).
inline bool RunUntil(NavCrowd& crowd, const std::function<bool()>& done, float seconds,
                     const std::function<void()>& each = {}) {
    const int steps = static_cast<int>(seconds / kDt);
    for (int i = 0; i < steps; ++i) {
        if (done()) return true;
        if (each) each();
        crowd.Update(kDt);
    }
    return done();
}

inline void Simulate(NavCrowd& crowd, float seconds, const std::function<void()>& each = {}) {
    RunUntil(crowd, [] { return false; }, seconds, each);
}

} // namespace dr::navtest

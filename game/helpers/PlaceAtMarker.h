#pragma once
// Puts its object where the level plan says: at a named marker (facing its yaw), in a named
// door opening (turned so its local +Z is the way through), or on a named trigger box (a
// BoxCollider on the object takes the box's size). Runs right after the level is built and
// before everything else is created, so bodies and agents start in place.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class PlaceAtMarker : public Component {
public:
    static constexpr int kExecutionOrder = -990;

    std::string marker;  // a marker name ("player_start"), or
    std::string door;    // a door opening name ("door_power"), or
    std::string trigger; // a trigger box name ("trigger_power")
    Vec3 offset{0.f};    // added in the object's placed frame
    bool keepRotation = false;

    void OnCreate() override;
};

} // namespace dr

/*
 * Resolves one name against the loaded level's plan and moves the object there at creation. The
 * names are tried in the order marker, door, trigger, and the first that is not empty decides
 * alone: a failed lookup does not fall through to the next. On failure an error is logged and the
 * object keeps its pose.
 */
#include "game/helpers/PlaceAtMarker.h"
#include "engine/core/Registry.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/physics/PhysicsComponents.h"

namespace dr {

DR_REGISTER(PlaceAtMarker, c) {
    c.Field("marker", &PlaceAtMarker::marker);
    c.Field("door", &PlaceAtMarker::door);
    c.Field("trigger", &PlaceAtMarker::trigger);
    c.Field("offset", &PlaceAtMarker::offset);
    c.Field("keepRotation", &PlaceAtMarker::keepRotation);
}

void PlaceAtMarker::OnCreate() {
    Object& self = GetObject();
    LevelGeometry* level = GetScene().FindFirst<LevelGeometry>();
    if (!level || !level->IsLoaded()) {
        Log::Error("PlaceAtMarker: '" + self.Path() + "' has no loaded level to be placed in");
        return;
    }
    const LevelPlan& plan = level->Plan();
    Vec3 position{0.f};
    float yaw = 0.f;
    bool found = false;
    if (!marker.empty()) {
        found = level->MarkerPosition(marker, position) && level->MarkerYaw(marker, yaw);
    } else if (!door.empty()) {
        // The loop runs to the end, so with a repeated name the last opening wins.
        for (const DoorOpening& d : plan.doors)
            if (d.name == door) {
                position = d.centre;
                yaw = d.axis == DoorAxis::Z ? 0.f : 90.f;
                found = true;
            }
    } else if (!trigger.empty()) {
        for (const TriggerBox& t : plan.triggers)
            if (t.name == trigger) {
                position = t.centre;
                // The plan stores half sizes, the collider takes full ones: a half extent of 1.5
                // becomes 3.
                if (auto* box = GetComponent<BoxCollider>()) box->SetSize(t.halfExtents * 2.f);
                found = true;
            }
    }
    if (!found) {
        std::string what = !marker.empty() ? "marker '" + marker : !door.empty() ? "door '" + door : "trigger '" + trigger;
        Log::Error("PlaceAtMarker: the level has no " + what + "' for '" + self.Path() + "'");
        return;
    }
    Quat rotation = keepRotation ? self.Rotation() : AngleAxis(yaw, kUp);
    // The offset turns with the object: at yaw 90 an offset of (0, 0, 1) moves it one unit along
    // +X.
    self.SetPosition(position + rotation * offset);
    self.SetRotation(rotation);
}

} // namespace dr

#pragma once
// A level in a scene: loads a level plan (LevelPlan.h) and turns it into the scene's static
// world. Its `plan` (an asset path such as "levels/level1.plan") is read with the scene file
// that names it: a name that leaves assets/ or names no file, or a plan that is refused, refuses
// that scene with one message naming the scene, the field, the plan file and the place in it
// ("<plan>:<line>:<column>: <what>"), so the loading scene goes back to the menu instead of
// opening an empty level. On creation it
//   - takes that plan (a path set from code is read now; a bad one gives one
//     "Level: <file>:<line>:<column>: <what>" message and nothing is built);
//   - adds a MeshCollider of every floor, wall and ceiling triangle to its object;
//   - builds the scene's navigation mesh (NavSystem) with one door area per door opening,
//     named as the plan names the door ("door_key"), so NavDoor components can shut them;
//   - keeps the plan, its meshes and markers for the renderer and gameplay (it draws nothing).
// The plan is in world coordinates: leave the level object at the origin, unrotated (the
// navigation mesh does not follow the object).
//
// It is created before ordinary components (kExecutionOrder), so their OnCreate already finds
// markers, colliders and the navigation mesh.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/level/LevelPlan.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"

namespace dr {

class MeshCollider;

// The `plan` field: the plan's asset path, and the plan read with the scene (null when the
// path was set from code).
struct LevelPlanAsset {
    std::string path;
    std::shared_ptr<const LevelPlan> plan;

    LevelPlanAsset() = default;
    LevelPlanAsset(std::string assetPath) : path(std::move(assetPath)) {}
    LevelPlanAsset(const char* assetPath) : path(assetPath) {}
};

class LevelGeometry : public Component {
public:
    static constexpr int kExecutionOrder = -1000;

    LevelPlanAsset plan;

    void OnCreate() override;

    // Builds from a plan already in memory (tools, tests); replaces what was built. False when
    // the navigation mesh could not be built (the collider is made either way).
    bool Build(const LevelPlan& levelPlan);

    bool IsLoaded() const { return m_loaded; }
    const LevelPlan& Plan() const { return m_plan; }
    const LevelMesh& FloorMesh() const { return m_plan.floor; }
    const LevelMesh& WallMesh() const { return m_plan.walls; }
    const LevelMesh& CeilingMesh() const { return m_plan.ceiling; }
    MeshCollider* Collider() const { return m_collider.Get(); } // null once destroyed

    // A marker's world position (or yaw, degrees about +Y); false when the plan has none of
    // that name (or nothing is loaded).
    bool MarkerPosition(std::string_view name, Vec3& out) const;
    bool MarkerYaw(std::string_view name, float& out) const;

    // The navigation settings levels are built with: agents up to 0.35 units wide and 1.8 tall,
    // so standing agents stay out of crawl spaces.
    static NavBuildConfig NavConfig();
    // The navigation input of a plan: its geometry and a door area per door opening (the door
    // cell, floor height +-0.5), doorNames receiving the plan's door names in order.
    static NavMeshInput NavInput(const LevelPlan& levelPlan, std::vector<std::string>& doorNames);

private:
    // The navigation cache file of this plan in the engine's CacheFolder; empty when it has none.
    std::string NavCachePath() const;
    LevelPlan m_plan;
    Ref<MeshCollider> m_collider; // made on this object; another component may destroy it
    bool m_loaded = false;
};

} // namespace dr

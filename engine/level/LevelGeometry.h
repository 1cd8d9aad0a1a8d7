#pragma once
// A level in a scene: loads a level plan (LevelPlan.h) and turns it into the scene's static
// world. Its `plan` (an asset path such as "levels/level1.plan") is read with the scene file
// that names it: a name that leaves assets/ or names no file, or a plan that is refused, refuses
// that scene with one message naming the scene, the field, the plan file and the place in it
// ("<plan>:<line>:<column>: <what>"), so the loading scene goes back to the menu instead of
// opening an empty level. On creation it
//   - takes that plan (a path set from code is read now; a bad one gives one
//     "Level: <file>:<line>:<column>: <what>" message and nothing is built);
//   - adds a MeshCollider of every floor, wall, ceiling and door-frame triangle to its object;
//   - builds the scene's navigation mesh (NavSystem) with one door area per door opening,
//     named as the plan names the door ("door_key"), so NavDoor components can shut them;
//   - makes an object per prop of the plan, "Props/<name>" under its object, at the prop's
//     place with a BoxCollider fitting its model's bounds, and cuts each prop's footprint out of
//     the navigation mesh, so the player and agents walk around the furniture (LevelRenderer
//     draws the models; a prop whose model cannot be read is left out with one message);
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
#include "engine/core/Ref.h"
#include "engine/level/LevelPlan.h"
#include "engine/math/Math.h"
#include "engine/nav/NavMesh.h"

namespace dr {

class MeshCollider;
class Model;

// A prop of the plan as the level made it: its model, the model's bounds (model space) and the
// object standing in the level.
struct LevelPropObject {
    const LevelProp* prop = nullptr; // in the level's plan
    std::shared_ptr<const Model> model;
    Vec3 boundsMin{0.f}, boundsMax{0.f};
    Ref<Object> object;
};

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
    const LevelMesh& DoorFrameMesh() const { return m_plan.doorFrames; }
    MeshCollider* Collider() const { return m_collider.Get(); } // null once destroyed
    // The props made by the last Build, in the plan's order (those whose model loaded).
    const std::vector<LevelPropObject>& Props() const { return m_props; }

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
    // Adds a prop's obstacle to a navigation input: a box over the footprint of its turned
    // bounds (NavObstacleBox: the floor there is cut out of the mesh, agents keep their radius
    // from it), from just below the floor to its top (at least kPropObstacleHeight).
    static constexpr float kPropObstacleHeight = 1.f;
    static constexpr float kPropObstacleBelow = 0.25f;
    static void AddPropObstacle(NavMeshInput& input, const LevelPlan& levelPlan, const LevelProp& prop,
                                const Vec3& boundsMin, const Vec3& boundsMax);
    // The model-space bounds of a model's primitives (zero for none).
    static void ModelBounds(const Model& model, Vec3& min, Vec3& max);
    // Navigation cache files kept per plan name (one per content: other checkouts, edits).
    static constexpr size_t kNavCacheFilesPerPlan = 4;

private:
    // The navigation cache file of this plan's navigation input (of that hash) in the engine's
    // CacheFolder; empty when it has none. Older files of the plan's name beyond the newest
    // kNavCacheFilesPerPlan are removed.
    std::string NavCachePath(uint64_t inputHash) const;
    void MakeProps(NavMeshInput& input);
    LevelPlan m_plan;
    std::vector<LevelPropObject> m_props;
    Ref<Object> m_propRoot;
    Ref<MeshCollider> m_collider; // made on this object; another component may destroy it
    bool m_loaded = false;
};

} // namespace dr

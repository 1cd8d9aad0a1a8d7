#pragma once
// The designer field of a level plan (LevelGeometry's "plan"): the plan's asset path, checked
// as every asset name is (Assets::ResolveAsset) and the plan read when the scene file is read,
// so a bad plan refuses its scene with one message naming the scene, the field, the plan and
// the place in it. Include in the .cpp that registers it.
#include <memory>
#include <string>

#include "engine/core/FieldType.h"
#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"

namespace dr {

template <>
struct FieldTypeOf<LevelPlanAsset> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Asset;
        t.assetWhat = "the asset path of a level plan";
        t.assetKind = int(AssetKind::Plan);
        t.loadAsset = [](void* p, const std::string* path, std::string& error) {
            auto& out = *static_cast<LevelPlanAsset*>(p);
            out = LevelPlanAsset();
            if (!path) {
                error = "a level needs the asset path of its plan";
                return false;
            }
            out.path = *path;
            std::string full;
            if (!Assets::ResolveAsset(AssetKind::Plan, out.path, full, error)) return false;
            auto plan = std::make_shared<LevelPlan>();
            if (!ReadLevelPlan(full, out.path, *plan, error)) return false;
            out.plan = std::move(plan);
            return true;
        };
        t.assetPath = [](const void* p) { return static_cast<const LevelPlanAsset*>(p)->path; };
        return t;
    }
};

} // namespace dr

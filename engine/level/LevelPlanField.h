#pragma once
// The designer field of a level plan (LevelGeometry's "plan"): the plan's asset path, checked
// as every asset name is (Assets::ResolveAsset) and the plan read when the scene file is read,
// so a bad plan refuses its scene with one message naming the scene, the field, the plan and
// the place in it (a prop's model that cannot be read too). Include in the .cpp that registers it.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/FieldType.h"
#include "engine/data/Assets.h"
#include "engine/level/LevelGeometry.h"
#include "engine/model/Model.h"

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
            // A plan read before (by a loading scene reading ahead, or another scene) is shared
            // while its file is unchanged.
            static std::mutex cacheMutex;
            static std::map<std::string, std::pair<std::string, std::shared_ptr<const LevelPlan>>> cache;
            std::string stamp;
            {
                std::error_code ec;
                const auto size = std::filesystem::file_size(full, ec);
                const auto time = std::filesystem::last_write_time(full, ec);
                if (!ec) stamp = std::to_string(static_cast<unsigned long long>(size)) + "@" +
                                        std::to_string(static_cast<long long>(time.time_since_epoch().count()));
            }
            if (!stamp.empty()) {
                std::lock_guard<std::mutex> lock(cacheMutex);
                auto it = cache.find(full);
                if (it != cache.end() && it->second.first == stamp) {
                    out.plan = it->second.second;
                    return true;
                }
            }
            auto plan = std::make_shared<LevelPlan>();
            if (!ReadLevelPlan(full, out.path, *plan, error)) return false;
            // The props' models are read now too, so a missing one refuses the scene with the
            // place in the plan that names it.
            for (const LevelProp& prop : plan->props) {
                std::string why;
                if (!Model::Load(prop.model, why)) {
                    error = out.path + ":" + std::to_string(prop.line) + ":" + std::to_string(prop.modelColumn) + ": prop '" +
                            prop.name + "': " + why;
                    return false;
                }
            }
            if (!stamp.empty()) {
                std::lock_guard<std::mutex> lock(cacheMutex);
                cache[full] = {stamp, plan};
            }
            out.plan = std::move(plan);
            return true;
        };
        t.assetPath = [](const void* p) { return static_cast<const LevelPlanAsset*>(p)->path; };
        return t;
    }
};

} // namespace dr

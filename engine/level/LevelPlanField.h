#pragma once
// The designer field of a level plan (LevelGeometry's "plan"): the plan's asset path, checked
// as every asset name is (Assets::ResolveAsset) and the plan read when the scene file is read,
// so a bad plan refuses its scene with one message naming the scene, the field, the plan and
// the place in it. Include in the .cpp that registers it.
#include "engine/data/Assets.h"
#include "engine/data/FieldCodec.h"
#include "engine/level/LevelGeometry.h"

namespace dr {

template <>
struct FieldCodec<LevelPlanAsset> {
    static bool Read(const Json& v, LevelPlanAsset& out, LoadContext& ctx) {
        out = LevelPlanAsset();
        if (!ExpectKind(v, v.is_string(), "the asset path of a level plan", ctx)) return false;
        out.path = v.get<std::string>();
        std::string full, error;
        if (!Assets::ResolveAsset(AssetKind::Plan, out.path, full, error)) return ctx.Fail(error);
        auto plan = std::make_shared<LevelPlan>();
        if (!ReadLevelPlan(full, out.path, *plan, error)) return ctx.Fail(error);
        out.plan = std::move(plan);
        return true;
    }
};

} // namespace dr

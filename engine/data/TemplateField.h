#pragma once
// Designer fields holding an object template: the asset path of a template file
// ("templates/items/EyePills.json") or null. A name that leaves the assets folder, names no file
// or a file that is no valid template refuses the scene (file, place and reason). Include in the
// .cpp that registers such a field.
#include "engine/data/FieldCodec.h"
#include "engine/data/SceneFile.h"

namespace dr {

template <>
struct FieldCodec<Template> {
    static bool Read(const Json& v, Template& out, LoadContext& ctx) {
        out = Template{};
        if (v.is_null()) return true;
        if (!ExpectKind(v, v.is_string(), "the asset path of a template", ctx)) return false;
        const std::string name = v.get<std::string>();
        if (!AssetName{AssetKind::Template}.Check(name, ctx)) return false;
        std::string error;
        if (!Template::Load(name, out, error)) return ctx.Fail(error);
        return true;
    }
};

} // namespace dr

#pragma once
// Designer fields holding an object template: the asset path of a template file
// ("templates/items/EyePills.json") or null. A name that leaves the assets folder, names a folder
// or no file, or a file that is no valid template refuses the scene (file, place and reason).
// Include in the .cpp that registers such a field.
#include "engine/core/FieldType.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneFile.h"

namespace dr {

template <>
struct FieldTypeOf<Template> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Asset;
        t.assetWhat = "the asset path of a template";
        t.assetKind = int(AssetKind::Template);
        t.loadAsset = [](void* p, const std::string* path, std::string& error) {
            auto& tmpl = *static_cast<Template*>(p);
            tmpl = Template{};
            if (!path) return true;
            if (Template::Load(*path, tmpl, error)) return true;
            tmpl = Template{};
            return false;
        };
        t.assetPath = [](const void* p) { return static_cast<const Template*>(p)->path; };
        return t;
    }
};

} // namespace dr

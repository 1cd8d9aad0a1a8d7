#pragma once
// Designer fields holding a sound: the asset path of the clip ("sounds/Door.wav") or null.
// A name that leaves the assets folder, or names a folder or no file, refuses the scene (file,
// place and reason); a file that does not decode is logged (once) and leaves the field null, and
// the scene still loads. Include in the .cpp that registers such a field.
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldType.h"
#include "engine/data/Assets.h"

namespace dr {

template <>
struct FieldTypeOf<AudioClipPtr> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Asset;
        t.assetWhat = "the asset path of a sound";
        t.assetKind = int(AssetKind::Sound);
        // A sound that does not decode is logged once and leaves the field null; the scene loads.
        t.loadAsset = [](void* p, const std::string* path, std::string&) {
            auto& clip = *static_cast<AudioClipPtr*>(p);
            clip = path ? AudioClip::Load(*path) : nullptr;
            return true;
        };
        t.assetPath = [](const void* p) {
            const auto& clip = *static_cast<const AudioClipPtr*>(p);
            return clip ? clip->Path() : std::string();
        };
        return t;
    }
};

} // namespace dr

#pragma once
// Designer fields holding a sound: the asset path of the clip ("sounds/Door.wav") or null.
// A missing or undecodable file is logged (once) and leaves the field null; the scene still loads.
// Include in the .cpp that registers such a field.
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldType.h"

namespace dr {

template <>
struct FieldTypeOf<AudioClipPtr> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Asset;
        t.assetWhat = "the asset path of a sound";
        t.loadAsset = [](void* p, const std::string* path) {
            auto& clip = *static_cast<AudioClipPtr*>(p);
            clip = path ? AudioClip::Load(*path) : nullptr;
        };
        t.assetPath = [](const void* p) {
            const auto& clip = *static_cast<const AudioClipPtr*>(p);
            return clip ? clip->Path() : std::string();
        };
        return t;
    }
};

} // namespace dr

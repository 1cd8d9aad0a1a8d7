#pragma once
// Designer fields holding a sound: the asset path of the clip ("sounds/Door.wav") or null.
// A name that leaves the assets folder, or names a folder or no file, refuses the scene (file,
// place and reason); a file that does not decode is logged (once) and leaves the field null, and
// the scene still loads. Include in the .cpp that registers such a field.
#include "engine/audio/AudioClip.h"
#include "engine/data/FieldCodec.h"

namespace dr {

template <>
struct FieldCodec<AudioClipPtr> {
    static bool Read(const Json& v, AudioClipPtr& out, LoadContext& ctx) {
        out.reset();
        if (v.is_null()) return true;
        if (!ExpectKind(v, v.is_string(), "the asset path of a sound", ctx)) return false;
        const std::string name = v.get<std::string>();
        if (!AssetName{AssetKind::Sound}.Check(name, ctx)) return false;
        out = AudioClip::Load(name);
        return true;
    }
};

} // namespace dr

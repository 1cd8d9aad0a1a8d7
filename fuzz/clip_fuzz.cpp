// Animation clips: parse arbitrary bytes as a clip and sample every track across its length.
#include <cmath>

#include "engine/anim/Clip.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    dr::Clip clip;
    std::string error;
    if (!dr::Clip::Parse(dr::fuzz::Text(data, size), "clips/Fuzz.json", clip, error)) return 0;
    float out[4];
    for (const dr::ClipTrack& track : clip.tracks)
        for (float t : {-1.f, 0.f, clip.length * 0.37f, clip.length, clip.length + 1.f}) track.Sample(t, out);
    return 0;
}

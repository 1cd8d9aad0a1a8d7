#pragma once
// Animation clips: keyed property tracks and timed events, read from JSON assets.
//
// A clip file ("clips/DoorOpen.json"):
//   {
//     "name":   "DoorOpen",            optional; the file name without extension otherwise
//     "length": 1.5,                   seconds, >= 0
//     "loop":   false,                 optional, default false
//     "tracks": [ {"path": "Hinge", "property": "localRotation",
//                  "keys": [[0, 0, 0, 0], [1.5, 0, 90, 0]]} ],
//     "events": [ {"time": 1.5, "operation": "MyNewAnimationEvent"} ]
//   }
// A track's path names a descendant of the clip player's object by relative path ("" is the
// object itself). Properties and the values after each key's time (seconds, non-decreasing):
//   localPosition, localScale   3 numbers (scene units / factors)
//   localRotation               3 numbers, Euler degrees [pitch, yaw, roll]; interpolated as
//                               quaternions along the shortest arc
//   active                      true/false (or 0/1); a step, never interpolated
//   image.color, text.color     4 numbers RGBA 0..1 (3 numbers: alpha 1), on the object's
//                               Image / Text component
//   image.fillAmount            1 number
// Between keys values are interpolated linearly; before the first key the first value holds,
// after the last key the last value holds. Events call the argument-less operation on every
// component of the clip player's object (see CallOperation in engine/core/EventList.h).
//
// A file that breaks these rules is refused with one message naming the file and the place in
// it ("clips/Bad.json at /tracks/0/keys/1: ...").
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

enum class ClipProperty { LocalPosition, LocalRotation, LocalScale, Active, ImageColor, ImageFillAmount, TextColor };

// Numbers per key value of a property (quaternions are stored as 4: x, y, z, w).
int ClipPropertyWidth(ClipProperty p);
const char* ClipPropertyName(ClipProperty p);

struct ClipTrack {
    std::string path;
    ClipProperty property = ClipProperty::LocalPosition;
    std::vector<float> times;  // seconds, non-decreasing, at least one
    std::vector<float> values; // ClipPropertyWidth(property) numbers per key

    // The value at `time` (seconds), `width` numbers written to `out`.
    void Sample(float time, float* out) const;
};

struct ClipEvent {
    float time = 0.f; // seconds, 0..length
    std::string operation;
};

class Clip {
public:
    std::string name;
    float length = 0.f; // seconds
    bool loop = false;
    std::vector<ClipTrack> tracks;
    std::vector<ClipEvent> events; // sorted by time

    // Reads a clip from JSON text; `file` names it in messages and gives the default name.
    // False with one message in `error` when the text is refused.
    static bool Parse(const std::string& text, const std::string& file, Clip& out, std::string& error);
    // Reads an asset (a path inside assets/), cached by its full path: every player of the same
    // file shares one clip. Null with a message in `error` when it cannot be read or is refused.
    static std::shared_ptr<const Clip> Load(const std::string& assetPath, std::string& error);
    // Forgets every cached clip (tests that rewrite files).
    static void ClearCache();
};

// A clip named in a data file (a ClipPlayer's "clips"): its asset path, and the clip itself,
// read and checked with the scene or template that names it, so a bad clip refuses that file
// with one message at load. Set from code it holds only the path, read when it is first needed.
struct ClipAsset {
    std::string path;
    std::shared_ptr<const Clip> clip; // null until read

    ClipAsset() = default;
    ClipAsset(std::string assetPath) : path(std::move(assetPath)) {}
    ClipAsset(const char* assetPath) : path(assetPath) {}
};

} // namespace dr

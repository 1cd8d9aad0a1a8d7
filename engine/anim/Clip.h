#pragma once
// Animation clips: keyed property tracks and timed events, read from JSON assets.
//
// A clip file ("clips/DoorOpen.json"):
//   {
//     "name":   "DoorOpen",            optional; the file name without extension otherwise
//     "length": 1.5,                   seconds, >= 0
//     "loop":   false,                 optional, default false
//     "tracks": [ {"path": "Hinge", "property": "localRotation",
//                  "keys": [[0, 0, 0, 0], [1.5, 0, 90, 0]]},
//                 {"path": "Lamp", "component": "Light", "field": "intensity",
//                  "keys": [[0, 1], [1.5, 0]]} ],
//     "events": [ {"time": 1.5, "operation": "MyNewAnimationEvent"} ]
//   }
// A track's path names a descendant of the clip player's object by relative path ("" is the
// object itself). A track animates either a property of that object or a registered field of one
// of its components ("component" names the class, "field" the field as the registry knows it; the
// class must be registered when the clip is read). The values after each key's time (seconds,
// non-decreasing):
//   localPosition, localScale   3 numbers (scene units / factors)
//   localRotation               3 numbers, Euler degrees [pitch, yaw, roll]; interpolated as
//                               quaternions along the shortest arc
//   active                      true/false (or 0/1); a step, never interpolated
//   image.color, text.color     shorthand for the "color" field of the Image / Text component
//   image.fillAmount            shorthand for the "fillAmount" field of the Image component
//   a component field           by its kind: a number 1; a vector its width (a 4-number field,
//                               a colour, may be keyed with 3: the fourth is 1); a rotation 3
//                               Euler degrees, interpolated as localRotation; a boolean (true/false
//                               or 0/1) and an integer are steps, never interpolated. Fields of
//                               other kinds (texts, references, lists) cannot be animated.
// Between keys values are interpolated linearly; before the first key the first value holds,
// after the last key the last value holds. Events call the argument-less operation on every
// component of the clip player's object (see CallOperation in engine/core/EventList.h).
//
// A file that breaks these rules is refused with one message naming the file and the place in
// it ("clips/Bad.json at /tracks/0/keys/1: ...").
#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldType.h"
#include "engine/math/Math.h"

namespace dr {

// What a track drives: a property of the object itself, or a registered component field.
enum class ClipProperty { LocalPosition, LocalRotation, LocalScale, Active, Field };
// How values between keys are found.
enum class ClipBlend { Linear, Rotation, Step };

struct ClipTrack {
    std::string path;
    ClipProperty property = ClipProperty::LocalPosition;
    std::string component; // Field: the component class
    std::string field;     // Field: the registered field
    int width = 3;         // numbers per key value (quaternions are stored as 4: x, y, z, w)
    ClipBlend blend = ClipBlend::Linear;
    std::vector<float> times;  // seconds, non-decreasing, at least one
    std::vector<float> values; // `width` numbers per key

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

// Read as an asset field: the name checked against the clip folder, the clip read at once.
template <>
struct FieldTypeOf<ClipAsset> {
    static FieldType Make();
};

} // namespace dr

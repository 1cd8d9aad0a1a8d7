/*
 * Turns clip JSON into keyed tracks and sorted events, samples those tracks at a given time, and
 * shares parsed clips through a cache. Load resolves the asset path, looks in the cache and on a
 * miss reads the text and hands it to Parse, which passes each track and event to a reader
 * function. Those readers report a refusal through the DataReader, whose nested scopes record the
 * place in the file, and return false at once, so the first problem ends the parse. Width and
 * blend are settled before a track's keys are read, because both the key check and Sample depend
 * on them. The cache map is the only state shared between calls, and one mutex guards it.
 */
#include "engine/anim/Clip.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/Registry.h"
#include "engine/data/Assets.h"
#include "engine/data/FieldCodec.h" // JsonKindName
#include "engine/data/JsonText.h"
#include "engine/data/LoadContext.h"

namespace dr {


// Finds the bracketing keys by binary search, then holds, slerps or lerps according to the track's
// blend. `out` needs room for `width` floats; a track without keys leaves it untouched.
void ClipTrack::Sample(float time, float* out) const {
    const int w = width;
    const size_t n = times.size();
    if (n == 0) return;
    // First key after `time`: keys [hi-1, hi] bracket it.
    size_t hi = size_t(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    // hi == 0 means the time lies before the first key, hi == n that it is at or past the last. A
    // step track always takes the key at or before the time: with keys at 0 and 1, time 0.9 still
    // gives key 0.
    if (hi == 0 || hi == n || blend == ClipBlend::Step) {
        size_t k = hi == 0 ? 0 : hi - 1;
        std::copy_n(values.begin() + k * w, w, out);
        return;
    }
    const size_t lo = hi - 1;
    const float span = times[hi] - times[lo];
    // Keys at the same time make a jump, since the search passes all of them. With times 0, 1, 1,
    // 2 and time 1, hi is 3 and lo is 2, so the later of the two equal keys applies with t = 0.
    const float t = span > 0.f ? (time - times[lo]) / span : 1.f;
    const float* a = &values[lo * w];
    const float* b = &values[hi * w];
    if (blend == ClipBlend::Rotation) {
        // The Quat constructor takes w first while the keys store x, y, z, w, hence the reordering
        // here and on the way out. q and -q are the same rotation, so negating qb on a negative
        // dot product picks the shorter arc.
        Quat qa(a[3], a[0], a[1], a[2]), qb(b[3], b[0], b[1], b[2]);
        Quat q = glm::slerp(qa, glm::dot(qa, qb) < 0.f ? -qb : qb, t);
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        return;
    }
    for (int i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
}

namespace {

bool ReadNumber(DataReader& r, const Json& v, float& out) {
    if (!v.is_number()) return r.Fail(std::string("expected a number, got ") + JsonKindName(v));
    // Checked before the conversion, so a number beyond float range is refused rather than stored.
    if (!FitsFloat<float>(v)) return r.Fail("the number is too large");
    out = v.get<float>();
    return true;
}

// The object properties a track can name, and the shorthands for component fields.
struct PropertyName {
    const char* name;
    ClipProperty property;
    // Empty for the object's own properties; component and field are filled only for the
    // shorthands of component fields.
    const char* component;
    const char* field;
    int width;
    ClipBlend blend;
};
// The shorthands' widths are fixed so a clip reads without the registry; the player checks them
// against the field when it binds the track.
constexpr PropertyName kProperties[] = {
    {"localPosition", ClipProperty::LocalPosition, "", "", 3, ClipBlend::Linear},
    {"localRotation", ClipProperty::LocalRotation, "", "", 4, ClipBlend::Rotation},
    {"localScale", ClipProperty::LocalScale, "", "", 3, ClipBlend::Linear},
    {"active", ClipProperty::Active, "", "", 1, ClipBlend::Step},
    {"image.color", ClipProperty::Field, "Image", "color", 4, ClipBlend::Linear},
    {"image.fillAmount", ClipProperty::Field, "Image", "fillAmount", 1, ClipBlend::Linear},
    {"text.color", ClipProperty::Field, "Text", "color", 4, ClipBlend::Linear},
};

// What the keys of a component-field track hold, from the field's type.
bool DescribeField(DataReader& r, ClipTrack& track) {
    // Takes width and blend from the registered field type, so ReadKey can check the keys that
    // follow. The scopes open only on failure, to make the message point at the member that holds
    // the bad name.
    const ClassInfo* cls = Registry::Instance().Find(track.component);
    if (!cls) {
        DataReader::Scope s(r, "component");
        return r.Fail("unknown component class '" + track.component + "'");
    }
    const FieldInfo* f = cls->FindField(track.field);
    if (!f) {
        DataReader::Scope s(r, "field");
        return r.Fail(track.component + " has no field '" + track.field + "'");
    }
    track.width = NumericWidth(*f->type);
    // A width of 0 marks a field kind that has no numeric form to key.
    if (track.width == 0) {
        DataReader::Scope s(r, "field");
        return r.Fail(track.component + "." + track.field + " holds " + FieldKindName(f->type->kind) +
                      ", which a clip cannot animate");
    }
    switch (f->type->kind) {
    case FieldKind::Rotation: track.blend = ClipBlend::Rotation; break;
    case FieldKind::Bool:
    case FieldKind::Int: track.blend = ClipBlend::Step; break;
    default: track.blend = ClipBlend::Linear; break;
    }
    return true;
}

// Gives the name used in messages. A track written as component "Image" and field "color" matches
// the shorthand row and is reported as image.color.
std::string TrackName(const ClipTrack& t) {
    for (const PropertyName& p : kProperties)
        if (p.property == t.property && t.component == p.component && t.field == p.field) return p.name;
    return t.component + "." + t.field;
}

// One key: [time, values...] appended to the track.
bool ReadKey(DataReader& r, const Json& key, ClipTrack& track) {
    if (!key.is_array() || key.empty()) return r.Fail(std::string("expected a key [time, value...], got ") + JsonKindName(key));
    const bool rotation = track.blend == ClipBlend::Rotation;
    const bool step = track.blend == ClipBlend::Step;
    // Rotations are written as 3 Euler angles but stored 4 wide, so the count expected in the file
    // differs from track.width.
    size_t want = rotation ? 3 : size_t(track.width);
    const bool color = !rotation && track.width == 4;
    const size_t got = key.size() - 1;
    if (got != want && !(color && got == 3))
        return r.Fail("a " + TrackName(track) + " key needs the time and " + std::to_string(want) +
                      (color ? " (or 3)" : "") + " values, got " + std::to_string(got));
    float time;
    {
        DataReader::Scope s(r, 0);
        if (!ReadNumber(r, key[0], time)) return false;
        if (time < 0.f) return r.Fail("a key time is in seconds from 0, got a negative time");
        // Equal times pass: two keys at one time are how a clip makes an instant jump.
        if (!track.times.empty() && time < track.times.back())
            return r.Fail("key times must not decrease (" + std::to_string(time) + " after " +
                          std::to_string(track.times.back()) + ")");
    }
    // The fourth value starts at 1 for colours keyed with three numbers: [0, 1, 0, 0] on
    // image.color stores 1, 0, 0, 1.
    float v[4] = {0.f, 0.f, 0.f, 1.f};
    for (size_t i = 0; i < got; ++i) {
        DataReader::Scope s(r, i + 1);
        const Json& x = key[i + 1];
        // Only step tracks take true/false; on other tracks a boolean goes to ReadNumber and is
        // refused as not a number.
        if (step && x.is_boolean()) v[i] = x.get<bool>() ? 1.f : 0.f;
        else if (!ReadNumber(r, x, v[i])) return false;
    }
    // Appended only once the whole key has been read, so times and values stay matched at `width`
    // values per time, which Sample relies on for its indexing.
    track.times.push_back(time);
    if (rotation) {
        // Converted once here, so Sample works on quaternions alone. Full turns are lost by this:
        // yaw keys of 0 and 270 turn 90 degrees the other way.
        Quat q = FromEuler(Vec3(v[0], v[1], v[2]));
        track.values.insert(track.values.end(), {q.x, q.y, q.z, q.w});
    } else {
        track.values.insert(track.values.end(), v, v + track.width);
    }
    return true;
}

// Reads the naming members first and the keys last, so the order of members in the file does not
// matter.
bool ReadTrack(DataReader& r, const Json& j, ClipTrack& track) {
    if (!j.is_object()) return r.Fail(std::string("expected a track object, got ") + JsonKindName(j));
    bool hasProperty = false, hasKeys = false;
    std::string component, field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        DataReader::Scope s(r, it.key());
        const Json& v = it.value();
        if (it.key() == "path") {
            if (!v.is_string()) return r.Fail(std::string("expected a text, got ") + JsonKindName(v));
            track.path = v.get<std::string>();
        } else if (it.key() == "property") {
            if (!v.is_string()) return r.Fail(std::string("expected a text, got ") + JsonKindName(v));
            const PropertyName* found = nullptr;
            for (const PropertyName& p : kProperties)
                if (v.get<std::string>() == p.name) found = &p;
            if (!found)
                return r.Fail("unknown property '" + v.get<std::string>() +
                              "' (localPosition, localRotation, localScale, active, image.color, "
                              "image.fillAmount or text.color; or a component and a field)");
            track.property = found->property;
            track.component = found->component;
            track.field = found->field;
            track.width = found->width;
            track.blend = found->blend;
            hasProperty = true;
        } else if (it.key() == "component" || it.key() == "field") {
            // Empty names are refused here, so below an empty string can only mean that the member
            // was absent.
            if (!v.is_string() || v.get<std::string>().empty())
                return r.Fail(std::string("expected a name, got ") + JsonKindName(v));
            (it.key() == "component" ? component : field) = v.get<std::string>();
        } else if (it.key() != "keys") {
            return r.Fail("unknown track field '" + it.key() + "'");
        }
    }
    if (!component.empty() || !field.empty()) {
        if (hasProperty) return r.Fail("a track names either a property or a component and a field, not both");
        if (component.empty()) return r.Fail("a track with a field needs the component that has it");
        if (field.empty()) return r.Fail("a track with a component needs the field it animates");
        track.property = ClipProperty::Field;
        track.component = component;
        track.field = field;
        if (!DescribeField(r, track)) return false;
        hasProperty = true;
    }
    if (!hasProperty) return r.Fail("a track needs a property");
    // Width and blend are final from here on, which ReadKey needs to count and convert the values.
    if (auto it = j.find("keys"); it != j.end()) {
        DataReader::Scope s(r, "keys");
        if (!it->is_array()) return r.Fail(std::string("expected an array of keys, got ") + JsonKindName(*it));
        for (size_t i = 0; i < it->size(); ++i) {
            DataReader::Scope k(r, i);
            if (!ReadKey(r, (*it)[i], track)) return false;
        }
        // An empty keys array is refused with the same message as a missing one.
        hasKeys = !track.times.empty();
    }
    if (!hasKeys) return r.Fail("a track needs at least one key");
    return true;
}

// `length` must already be known. Both ends are allowed: in a clip of 1.5 seconds, 0 and 1.5 pass
// and 1.6 is refused.
bool ReadEvent(DataReader& r, const Json& j, float length, ClipEvent& ev) {
    if (!j.is_object()) return r.Fail(std::string("expected an event object, got ") + JsonKindName(j));
    bool hasTime = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        DataReader::Scope s(r, it.key());
        if (it.key() == "time") {
            if (!ReadNumber(r, it.value(), ev.time)) return false;
            if (ev.time < 0.f || ev.time > length)
                return r.Fail("an event time must be within the clip, 0.." + std::to_string(length) + " seconds");
            hasTime = true;
        } else if (it.key() == "operation") {
            if (!it.value().is_string() || it.value().get<std::string>().empty())
                return r.Fail("expected the name of an operation");
            ev.operation = it.value().get<std::string>();
        } else {
            return r.Fail("unknown event field '" + it.key() + "'");
        }
    }
    if (!hasTime) return r.Fail("an event needs a time");
    if (ev.operation.empty()) return r.Fail("an event needs an operation");
    return true;
}

} // namespace

bool Clip::Parse(const std::string& text, const std::string& file, Clip& out, std::string& error) {
    DataReader r(file);
    Json j;
    if (!ParseJsonText(text, file, j, error)) return false;
    // Copies the reader's message into `error` and gives the false to return, so a failure has to
    // be recorded in r before this is called.
    auto fail = [&] {
        error = r.Error();
        return false;
    };
    if (!j.is_object()) {
        r.Fail(std::string("expected a clip object, got ") + JsonKindName(j));
        return fail();
    }
    // Built in a local and moved to `out` at the very end, so a refused file leaves the caller's
    // clip unchanged.
    Clip c;
    // The default name, replaced if the file has a "name": "clips/DoorOpen.json" gives "DoorOpen".
    c.name = std::filesystem::path(file).stem().string();
    bool hasLength = false;
    // Length first: event times are checked against it.
    if (auto it = j.find("length"); it != j.end()) {
        DataReader::Scope s(r, "length");
        if (!ReadNumber(r, *it, c.length)) return fail();
        if (c.length < 0.f) {
            r.Fail("the length is in seconds and must not be negative");
            return fail();
        }
        hasLength = true;
    }
    if (!hasLength) {
        r.Fail("a clip needs a length (seconds)");
        return fail();
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        DataReader::Scope s(r, it.key());
        const Json& v = it.value();
        const std::string& key = it.key();
        // Already read above; without this skip it would be refused as an unknown field.
        if (key == "length") continue;
        if (key == "name") {
            if (!v.is_string() || v.get<std::string>().empty()) {
                r.Fail("expected a clip name");
                return fail();
            }
            c.name = v.get<std::string>();
        } else if (key == "loop") {
            if (!v.is_boolean()) {
                r.Fail(std::string("expected true or false, got ") + JsonKindName(v));
                return fail();
            }
            c.loop = v.get<bool>();
        } else if (key == "tracks" || key == "events") {
            if (!v.is_array()) {
                r.Fail(std::string("expected an array, got ") + JsonKindName(v));
                return fail();
            }
            for (size_t i = 0; i < v.size(); ++i) {
                DataReader::Scope e(r, i);
                if (key == "tracks") {
                    ClipTrack t;
                    if (!ReadTrack(r, v[i], t)) return fail();
                    c.tracks.push_back(std::move(t));
                } else {
                    ClipEvent ev;
                    if (!ReadEvent(r, v[i], c.length, ev)) return fail();
                    c.events.push_back(std::move(ev));
                }
            }
        } else {
            r.Fail("unknown clip field '" + key + "'");
            return fail();
        }
    }
    // The sort is stable, so events at the same time keep their order from the file.
    std::stable_sort(c.events.begin(), c.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    out = std::move(c);
    return true;
}

namespace {
std::mutex g_cacheMutex;
std::unordered_map<std::string, std::shared_ptr<const Clip>>& Cache() {
    // A function-local static is built on first use, so the map exists even if a clip is loaded
    // during static initialisation.
    static std::unordered_map<std::string, std::shared_ptr<const Clip>> cache;
    return cache;
}
} // namespace

// Failures are not cached: a file that could not be read or was refused is tried again on the next
// call.
std::shared_ptr<const Clip> Clip::Load(const std::string& assetPath, std::string& error) {
    std::string full;
    if (!Assets::Resolve(assetPath, full)) {
        error = "Clips: '" + assetPath + "' is not a path inside the assets folder";
        return nullptr;
    }
    {
        // The lock covers only the lookup, so reading and parsing one file does not hold up other
        // threads.
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = Cache().find(full);
        if (it != Cache().end()) return it->second;
    }
    std::string text;
    if (!Assets::ReadText(assetPath, text, error)) return nullptr;
    auto clip = std::make_shared<Clip>();
    if (!Parse(text, assetPath, *clip, error)) return nullptr;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    // Two threads may parse the same file at once. emplace keeps the entry already there, so the
    // later one drops its own copy and both return the same clip.
    return Cache().emplace(full, std::move(clip)).first->second;
}

// Clips still held through a shared_ptr stay alive; a later Load of the same path reads the file
// again and gives a separate object.
void Clip::ClearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    Cache().clear();
}

} // namespace dr

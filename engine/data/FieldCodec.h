#pragma once
// Reading designer-set field values from JSON, walking the field's type description
// (engine/core/FieldType.h):
//
//   Bool                         true / false
//   Int (int, uint32_t, enums)   an integer (a number with a fraction is refused; so is one out
//                                of the type's range)
//   Float                        a number
//   Text                         a text
//   Vector (Vec2/3/4, Color)     an array of 2, 3 or 4 numbers
//   Rotation (Quat)              Euler degrees [pitch, yaw, roll]
//   List (std::vector<T>)        an array of T
//   Object (Object*, Ref<Object>)         an object path ("Canvas/Pause"), or null
//   Component (T*, Ref<T>)       the path of an object that has a T, or null
//   Events (EventList)           an array of {"target": path, "component": class, "operation": name,
//                                "arg": value}; the operation must be registered and the argument
//                                of its kind
//   Record                       an object of the record's fields
//   Asset                        the asset's name, or null; checked against its asset kind
//   asset names                  a text (or an array of texts) naming an existing file of an
//                                asset kind inside the assets folder: register the field with
//                                c.Field("sprite", &Image::sprite, AssetName{AssetKind::Sprite})
//
// Only engine/data and the tools that read files include this header; components describe their
// fields through the registry and never see JSON.
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
#include "engine/core/FieldType.h"
#include "engine/core/Registry.h"
#include "engine/data/Assets.h"
#include "engine/data/LoadContext.h"
#include "engine/math/Math.h"

namespace dr {

using Json = nlohmann::json;

// "a number", "a text", ...: how messages name a JSON value's kind.
const char* JsonKindName(const Json& v);
bool ExpectKind(const Json& v, bool ok, const char* expected, LoadContext& ctx);

// Whether a JSON number converts to T without overflowing (a double's range is wider than a float's).
template <class T>
bool FitsFloat(const Json& v) {
    if (!v.is_number_float()) return true;
    const double d = v.get<double>();
    return !(d > double(std::numeric_limits<T>::max()) || d < double(std::numeric_limits<T>::lowest()));
}
bool ReadObjectPath(const Json& v, std::string& path, LoadContext& ctx);

// Reads `v` into the value at `field`, described by `type`; on failure reports through ctx and
// returns false. References are resolved once every object exists (LoadContext::Defer), so
// `field` must stay where it is until then.
bool ReadFieldValue(const Json& v, const FieldType& type, void* field, LoadContext& ctx);

// Reads a value of a registered field of `target`, honouring the field's asset kind. Each field
// is read at most once per file (LoadContext::ClaimField), so the storage that deferred
// references point into stays where it is until they run.
bool ReadRegisteredField(const Json& v, const FieldInfo& field, Component& target, LoadContext& ctx);

// Reads a field that names an asset: refused (file, place and reason) unless the name stays in
// the assets folder and its kind's folder there and names an existing file, so a scene never
// loads with a path that leads elsewhere. `emptyAllowed`: "" means none or the field's default.
struct AssetName {
    AssetKind kind;
    bool emptyAllowed = false;
    bool Read(const Json& v, std::string& out, LoadContext& ctx) const;
    bool Read(const Json& v, std::vector<std::string>& out, LoadContext& ctx) const;
    // The check alone, for fields that hold a loaded asset (sounds).
    bool Check(const std::string& name, LoadContext& ctx) const;
};

// Reads a value of a described C++ type.
template <class T>
struct FieldCodec {
    static bool Read(const Json& v, T& out, LoadContext& ctx) { return ReadFieldValue(v, TypeOf<T>(), &out, ctx); }
};

template <class T>
bool ReadField(const Json& v, T& out, LoadContext& ctx) {
    return FieldCodec<T>::Read(v, out, ctx);
}

// Reads an event list (the Events kind).
bool ReadEventList(const Json& v, EventList& out, LoadContext& ctx);

} // namespace dr

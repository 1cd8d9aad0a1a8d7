#pragma once
// Typed descriptions of designer-set fields, with no file format in them.
//
// Every C++ type a registered field can have is described once by a FieldType: its kind and the
// few accessors that reach a value of it through a plain pointer. The data layer
// (engine/data/FieldCodec.h) walks these descriptions to read a field from a scene file; clip
// tracks, event lists and gameplay get and set a field by name through FieldValue (see
// GetField/SetField in engine/core/Registry.h). None of them needs to know the field's C++ type.
//
//   kind       C++ types                           FieldValue held
//   Bool       bool                                bool
//   Int        int, uint32_t, ..., enums           int (refused when out of the type's range)
//   Float      float, double                       float (an int is accepted)
//   Vector     Vec2, Vec3, Vec4 / Color            Vec2, Vec3 or Vec4 of the same width
//   Rotation   Quat                                Quat (or Vec3 Euler degrees)
//   Text       std::string                         std::string
//   Object     Object*, Ref<Object>                Ref<Object> (empty: none)
//   Component  T*, Ref<T> (T a component)          Ref<Component> (must be a T; empty: none)
//   List       std::vector<T>                      not by value
//   Record     a struct with                       not by value
//              `static void Fields(RecordFields<T>&)`
//   Events     EventList                           not by value
//   Asset      a loaded asset (a sound, ...)       std::string: its asset path (empty: none)
//
// A new field type: specialise FieldTypeOf<T> with `static FieldType Make()` next to the type.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace dr {

class Object;
class Component;
class EventList;
struct ClassInfo;
struct FieldType;

enum class FieldKind { Bool, Int, Float, Vector, Rotation, Text, Object, Component, List, Record, Events, Asset };
const char* FieldKindName(FieldKind kind);

// A field value in transit (typed get/set by name).
using FieldValue = std::variant<std::monostate, bool, int, float, Vec2, Vec3, Vec4, Quat, std::string, Ref<Object>,
                                Ref<Component>>;

// One field of a record type.
struct RecordMember {
    std::string name;
    const FieldType* type = nullptr;
    std::function<void*(void*)> at; // the member inside a record
};

struct FieldType {
    FieldKind kind = FieldKind::Bool;

    // Int: the range the C++ type holds.
    int64_t minInt = 0;
    uint64_t maxInt = 0;
    void (*setInt)(void*, int64_t) = nullptr;
    int64_t (*getInt)(const void*) = nullptr;
    // Float: the largest magnitude the C++ type holds (a JSON double may not fit a float).
    double maxFloat = 0;
    void (*setFloat)(void*, double) = nullptr;
    double (*getFloat)(const void*) = nullptr;
    // Vector: `width` contiguous floats.
    int width = 0;
    float* (*floats)(void*) = nullptr;
    // Object: a reference to a scene object.
    void (*setObject)(void*, Object*) = nullptr;
    Object* (*getObject)(const void*) = nullptr;
    // Component: a reference to a component of class `componentClass()` (found on an object by
    // `pick`).
    const ClassInfo& (*componentClass)() = nullptr;
    Component* (*pick)(const Object&) = nullptr;
    bool (*setComponent)(void*, Component*) = nullptr; // false when it is not of the class
    Component* (*getComponent)(const void*) = nullptr;
    // List
    const FieldType* element = nullptr;
    size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, size_t) = nullptr; // clears first: every element is fresh
    void* (*at)(void*, size_t) = nullptr;
    // Record
    std::vector<RecordMember> members;
    // Asset: loads the asset at `path` into the field (null: clears it). A kind whose bad file
    // must refuse the scene (clips, level plans) returns false with the reason in `error`; one
    // that only logs (sounds) returns true and leaves the field empty. `assetWhat` names the
    // value in messages ("the asset path of a sound").
    const char* assetWhat = "an asset path";
    int assetKind = -1; // the AssetKind its names are checked against (engine/data/Assets.h)
    bool (*loadAsset)(void*, const std::string* path, std::string& error) = nullptr;
    std::string (*assetPath)(const void*) = nullptr;

    const RecordMember* FindMember(std::string_view name) const;
};

template <class T, class = void>
struct FieldTypeOf; // specialised per supported type

// The description of T, made once.
template <class T>
const FieldType& TypeOf() {
    static const FieldType type = FieldTypeOf<T>::Make();
    return type;
}

// Fields of a plain record type (a struct with `static void Fields(RecordFields<T>&)`).
template <class T>
class RecordFields {
public:
    template <class F>
    void Add(std::string name, F T::*member) {
        m_members.push_back({std::move(name), &TypeOf<F>(),
                             [member](void* r) -> void* { return &(static_cast<T*>(r)->*member); }});
    }
    std::vector<RecordMember>& Members() { return m_members; }

private:
    std::vector<RecordMember> m_members;
};

// Reads / writes a value of any description (Bool..Text, Object, Component, Asset); false with a
// message in `error` when the value does not fit the field.
bool GetFieldValue(const FieldType& type, const void* field, FieldValue& out);
bool SetFieldValue(const FieldType& type, void* field, const FieldValue& value, std::string* error = nullptr);

// Animatable fields as numbers (clip tracks): Bool/Int/Float 1, Vector its width, Rotation 4
// (quaternion x, y, z, w); 0 for any other kind.
int NumericWidth(const FieldType& type);
void ReadNumbers(const FieldType& type, const void* field, float* out);
void WriteNumbers(const FieldType& type, void* field, const float* in);

namespace detail {
template <class T>
struct IsRecord {
    template <class U>
    static auto Test(int) -> decltype(U::Fields(std::declval<RecordFields<U>&>()), std::true_type{});
    template <class U>
    static std::false_type Test(...);
    static constexpr bool value = decltype(Test<T>(0))::value;
};
} // namespace detail

template <>
struct FieldTypeOf<bool> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Bool;
        return t;
    }
};

template <class T>
struct FieldTypeOf<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    using Raw = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Int;
        t.minInt = int64_t(std::numeric_limits<Raw>::min());
        t.maxInt = uint64_t(std::numeric_limits<Raw>::max());
        t.setInt = [](void* p, int64_t v) { *static_cast<T*>(p) = static_cast<T>(static_cast<Raw>(v)); };
        t.getInt = [](const void* p) { return int64_t(static_cast<Raw>(*static_cast<const T*>(p))); };
        return t;
    }
};

template <class T>
struct FieldTypeOf<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Float;
        t.maxFloat = double(std::numeric_limits<T>::max());
        t.setFloat = [](void* p, double v) { *static_cast<T*>(p) = static_cast<T>(v); };
        t.getFloat = [](const void* p) { return double(*static_cast<const T*>(p)); };
        return t;
    }
};

template <>
struct FieldTypeOf<std::string> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Text;
        return t;
    }
};

template <glm::length_t N>
struct FieldTypeOf<glm::vec<N, float, glm::defaultp>> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Vector;
        t.width = int(N);
        t.floats = [](void* p) { return &(*static_cast<glm::vec<N, float, glm::defaultp>*>(p))[0]; };
        return t;
    }
};

template <>
struct FieldTypeOf<Quat> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Rotation;
        return t;
    }
};

template <class T>
struct FieldTypeOf<std::vector<T>> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::List;
        t.element = &TypeOf<T>();
        t.size = [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); };
        t.resize = [](void* p, size_t n) {
            auto& v = *static_cast<std::vector<T>*>(p);
            v.clear();
            v.resize(n);
        };
        t.at = [](void* p, size_t i) -> void* { return &(*static_cast<std::vector<T>*>(p))[i]; };
        return t;
    }
};

template <>
struct FieldTypeOf<Object*> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Object;
        t.setObject = [](void* p, Object* o) { *static_cast<Object**>(p) = o; };
        t.getObject = [](const void* p) { return *static_cast<Object* const*>(p); };
        return t;
    }
};

template <>
struct FieldTypeOf<Ref<Object>> {
    static FieldType Make(); // out of line: Object is complete there
};

namespace detail {
template <class T>
FieldType ComponentFieldType();
} // namespace detail

template <class T>
struct FieldTypeOf<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static FieldType Make() {
        FieldType t = detail::ComponentFieldType<T>();
        t.setComponent = [](void* p, Component* c) {
            T* typed = c ? dynamic_cast<T*>(c) : nullptr;
            if (c && !typed) return false;
            *static_cast<T**>(p) = typed;
            return true;
        };
        t.getComponent = [](const void* p) -> Component* { return *static_cast<T* const*>(p); };
        return t;
    }
};

template <class T>
struct FieldTypeOf<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static FieldType Make() {
        FieldType t = detail::ComponentFieldType<T>();
        t.setComponent = [](void* p, Component* c) {
            T* typed = c ? dynamic_cast<T*>(c) : nullptr;
            if (c && !typed) return false;
            static_cast<Ref<T>*>(p)->Reset(typed);
            return true;
        };
        t.getComponent = [](const void* p) -> Component* { return static_cast<const Ref<T>*>(p)->Get(); };
        return t;
    }
};

template <>
struct FieldTypeOf<EventList> {
    static FieldType Make() {
        FieldType t;
        t.kind = FieldKind::Events;
        return t;
    }
};

template <class T>
struct FieldTypeOf<T, std::enable_if_t<detail::IsRecord<T>::value>> {
    static FieldType Make() {
        RecordFields<T> f;
        T::Fields(f);
        FieldType t;
        t.kind = FieldKind::Record;
        t.members = std::move(f.Members());
        return t;
    }
};

} // namespace dr

#pragma once
// Reading designer-set field values from JSON, one codec per C++ type.
//
//   bool                         true / false
//   int, uint32_t, ...           an integer (a number with a fraction is refused)
//   float, double                a number
//   std::string                  a text
//   enum                         its integer value
//   Vec2, Vec3, Vec4 / Color     an array of 2, 3 or 4 numbers
//   Quat                         Euler degrees [pitch, yaw, roll]
//   std::vector<T>               an array of T
//   Object*, Ref<Object>         an object path ("Canvas/Pause"), or null
//   T*, Ref<T> (T a component)   the path of an object that has a T, or null
//   EventList                    an array of {"target": path, "component": class, "operation": name,
//                                "arg": value}; the operation must be registered and the argument
//                                of its kind
//   records                      an object of the record's fields, for a type with
//                                `static void Fields(RecordFields<T>&)`
//   asset names                  a text (or an array of texts) naming an existing file of an
//                                asset kind inside the assets folder: register the field with
//                                c.Field("sprite", &Image::sprite, AssetName{AssetKind::Sprite})
//
// Adding a codec for a new type: specialise FieldCodec<T> with a static Read.
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/EventList.h"
#include "engine/core/Object.h"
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

template <class T, class = void>
struct FieldCodec;

template <class T>
bool ReadField(const Json& v, T& out, LoadContext& ctx) {
    return FieldCodec<T>::Read(v, out, ctx);
}

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& v, bool& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_boolean(), "true or false", ctx)) return false;
        out = v.get<bool>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& v, T& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_number_integer() || v.is_number_unsigned(), "an integer", ctx)) return false;
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return ctx.Fail("the integer is too large");
            out = static_cast<T>(u);
        } else {
            auto i = v.get<int64_t>();
            if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                (i > 0 && static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                return ctx.Fail("the integer is out of range");
            out = static_cast<T>(i);
        }
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Read(const Json& v, T& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_number(), "a number", ctx)) return false;
        if (!FitsFloat<T>(v)) return ctx.Fail("the number is too large for this field");
        out = v.get<T>();
        return true;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static bool Read(const Json& v, T& out, LoadContext& ctx) {
        std::underlying_type_t<T> raw{};
        if (!FieldCodec<std::underlying_type_t<T>>::Read(v, raw, ctx)) return false;
        out = static_cast<T>(raw);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& v, std::string& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_string(), "a text", ctx)) return false;
        out = v.get<std::string>();
        return true;
    }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static bool Read(const Json& v, glm::vec<N, float, glm::defaultp>& out, LoadContext& ctx) {
        if (!v.is_array() || v.size() != N)
            return ctx.Fail("expected an array of " + std::to_string(N) + " numbers, got " + JsonKindName(v) +
                            (v.is_array() ? " of " + std::to_string(v.size()) : std::string()));
        for (glm::length_t i = 0; i < N; ++i) {
            LoadContext::Scope s(ctx, size_t(i));
            if (!ExpectKind(v[i], v[i].is_number(), "a number", ctx)) return false;
            if (!FitsFloat<float>(v[i])) return ctx.Fail("the number is too large for this field");
            out[i] = v[i].get<float>();
        }
        return true;
    }
};

template <>
struct FieldCodec<Quat> {
    static bool Read(const Json& v, Quat& out, LoadContext& ctx) {
        Vec3 euler;
        if (!FieldCodec<Vec3>::Read(v, euler, ctx)) return false;
        out = FromEuler(euler);
        return true;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool Read(const Json& v, std::vector<T>& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_array(), "an array", ctx)) return false;
        out.clear();
        out.resize(v.size()); // sized first: deferred references keep element addresses
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            if (!FieldCodec<T>::Read(v[i], out[i], ctx)) return false;
        }
        return true;
    }
};

bool ReadObjectPath(const Json& v, std::string& path, LoadContext& ctx);

template <>
struct FieldCodec<Object*> {
    static bool Read(const Json& v, Object*& out, LoadContext& ctx) {
        std::string path;
        out = nullptr;
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        ctx.Defer([&out, path](LoadContext& c) {
            out = c.FindObject(path);
            return out ? true : c.Fail("no object at the path '" + path + "'");
        });
        return true;
    }
};

template <>
struct FieldCodec<Ref<Object>> {
    static bool Read(const Json& v, Ref<Object>& out, LoadContext& ctx) {
        std::string path;
        out.Reset();
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        ctx.Defer([&out, path](LoadContext& c) {
            Object* o = c.FindObject(path);
            out.Reset(o);
            return o ? true : c.Fail("no object at the path '" + path + "'");
        });
        return true;
    }
};

namespace detail {
template <class T>
bool ResolveComponent(const std::string& path, T*& out, LoadContext& c) {
    Object* o = c.FindObject(path);
    if (!o) return c.Fail("no object at the path '" + path + "'");
    out = o->GetComponent<T>();
    if (!out) return c.Fail("the object '" + path + "' has no " + ClassOf<T>().name);
    return true;
}
} // namespace detail

template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Read(const Json& v, T*& out, LoadContext& ctx) {
        std::string path;
        out = nullptr;
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        ctx.Defer([&out, path](LoadContext& c) { return detail::ResolveComponent<T>(path, out, c); });
        return true;
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool Read(const Json& v, Ref<T>& out, LoadContext& ctx) {
        std::string path;
        out.Reset();
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        ctx.Defer([&out, path](LoadContext& c) {
            T* t = nullptr;
            if (!detail::ResolveComponent<T>(path, t, c)) return false;
            out.Reset(t);
            return true;
        });
        return true;
    }
};

template <>
struct FieldCodec<EventList> {
    static bool Read(const Json& v, EventList& out, LoadContext& ctx);
};

// Fields of a plain record type (a struct with `static void Fields(RecordFields<T>&)`).
template <class T>
class RecordFields {
public:
    template <class F>
    void Add(std::string name, F T::*member) {
        m_fields.push_back({std::move(name), [member](T& r, const Json& v, LoadContext& ctx) {
                                return FieldCodec<F>::Read(v, r.*member, ctx);
                            }});
    }
    struct Entry {
        std::string name;
        std::function<bool(T&, const Json&, LoadContext&)> read;
    };
    const std::vector<Entry>& Entries() const { return m_fields; }

private:
    std::vector<Entry> m_fields;
};

template <class T>
struct FieldCodec<T, std::void_t<decltype(T::Fields(std::declval<RecordFields<T>&>()))>> {
    static bool Read(const Json& v, T& out, LoadContext& ctx) {
        if (!ExpectKind(v, v.is_object(), "an object of fields", ctx)) return false;
        static const RecordFields<T> fields = [] {
            RecordFields<T> f;
            T::Fields(f);
            return f;
        }();
        for (auto it = v.begin(); it != v.end(); ++it) {
            LoadContext::Scope s(ctx, it.key());
            const typename RecordFields<T>::Entry* entry = nullptr;
            for (auto& e : fields.Entries())
                if (e.name == it.key()) entry = &e;
            if (!entry) return ctx.Fail("unknown field '" + it.key() + "'");
            if (!entry->read(out, it.value(), ctx)) return false;
        }
        return true;
    }
};

// Reads a field that names an asset: refused (file, place and reason) unless the name stays in
// the assets folder and its kind's folder there and names an existing file, so a scene never
// loads with a path that leads elsewhere. `emptyAllowed`: "" means none or the field's default.
struct AssetName {
    AssetKind kind;
    bool emptyAllowed = false;
    bool Read(const Json& v, std::string& out, LoadContext& ctx) const;
    bool Read(const Json& v, std::vector<std::string>& out, LoadContext& ctx) const;
    // The check alone, for codecs of types that hold a loaded asset (sounds).
    bool Check(const std::string& name, LoadContext& ctx) const;
};

template <class T>
template <class F, class C, class Reader>
ClassBuilder<T>& ClassBuilder<T>::Field(std::string name, F C::*member, Reader reader) {
    m_info.fields.push_back({std::move(name), [member, reader](Component& c, const Json& v, LoadContext& ctx) {
                                 return reader.Read(v, static_cast<T&>(c).*member, ctx);
                             }});
    return *this;
}

template <class T>
template <class F, class C>
ClassBuilder<T>& ClassBuilder<T>::Field(std::string name, F C::*member) {
    m_info.fields.push_back({std::move(name), [member](Component& c, const Json& v, LoadContext& ctx) {
                                 return FieldCodec<F>::Read(v, static_cast<T&>(c).*member, ctx);
                             }});
    return *this;
}

} // namespace dr

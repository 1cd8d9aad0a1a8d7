/*
 * Moves values in and out of fields that are known only by a FieldType and an untyped pointer. One
 * route carries a FieldValue and checks that its type fits; the other carries plain floats for
 * animation and converts without reporting errors. GetField and SetField sit on top of the first
 * route: they look a name up in the component's class, turn it into an address and delegate. A
 * description fills in only the accessors of its own kind, so the code switches on the kind before
 * it calls one. Of the ways to write a field here, only SetField runs the class's fieldSet hook.
 */
#include "engine/core/FieldType.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace dr {

// The names carry their article because Mismatch puts them straight after "the field holds ".
const char* FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool: return "a boolean";
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::Vector: return "a vector";
    case FieldKind::Rotation: return "a rotation";
    case FieldKind::Text: return "a text";
    case FieldKind::Object: return "an object reference";
    case FieldKind::Component: return "a component reference";
    case FieldKind::List: return "a list";
    case FieldKind::Record: return "a record";
    case FieldKind::Events: return "an event list";
    case FieldKind::Asset: return "an asset";
    }
    // Reached only by a value outside the enumerators, since the switch covers them all.
    return "?";
}

FieldType FieldTypeOf<Ref<Object>>::Make() {
    FieldType t;
    t.kind = FieldKind::Object;
    t.setObject = [](void* p, Object* o) { static_cast<Ref<Object>*>(p)->Reset(o); };
    t.getObject = [](const void* p) { return static_cast<const Ref<Object>*>(p)->Get(); };
    return t;
}

// Exact, case-sensitive match; the first member wins if a name was added twice. The pointer leads
// into `members`, so it lasts only as long as this description and its vector stay unchanged.
const RecordMember* FieldType::FindMember(std::string_view name) const {
    for (const RecordMember& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

bool GetFieldValue(const FieldType& type, const void* field, FieldValue& out) {
    switch (type.kind) {
    case FieldKind::Bool: out = *static_cast<const bool*>(field); return true;
    case FieldKind::Int: {
        int64_t v = type.getInt(field);
        // A FieldValue has only an int for whole numbers, so wider fields saturate instead of
        // wrapping: a uint32_t holding 4000000000 reads as 2147483647.
        out = int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        return true;
    }
    case FieldKind::Float: out = float(type.getFloat(field)); return true;
    case FieldKind::Vector: {
        // The accessor takes a mutable pointer because writers share it; here the floats are only
        // read.
        const float* f = type.floats(const_cast<void*>(field));
        if (type.width == 2) out = Vec2(f[0], f[1]);
        else if (type.width == 3) out = Vec3(f[0], f[1], f[2]);
        else out = Vec4(f[0], f[1], f[2], f[3]);
        return true;
    }
    case FieldKind::Rotation: out = *static_cast<const Quat*>(field); return true;
    case FieldKind::Text: out = *static_cast<const std::string*>(field); return true;
    case FieldKind::Object: out = Ref<Object>(type.getObject(field)); return true;
    case FieldKind::Component: out = Ref<Component>(type.getComponent(field)); return true;
    case FieldKind::Asset: out = type.assetPath(field); return true;
    // Containers have no FieldValue form, so `out` stays untouched.
    case FieldKind::List:
    case FieldKind::Record:
    case FieldKind::Events: return false;
    }
    return false;
}

namespace {
// Returns false in every case, so a caller can report and fail in one return statement. `why` is
// appended directly to the kind's name and has to bring its own leading space or comma.
bool Mismatch(const FieldType& type, std::string* error, const char* why = nullptr) {
    if (error) *error = std::string("the field holds ") + FieldKindName(type.kind) + (why ? why : "");
    return false;
}
} // namespace

bool SetFieldValue(const FieldType& type, void* field, const FieldValue& value, std::string* error) {
    switch (type.kind) {
    case FieldKind::Bool:
        if (auto* b = std::get_if<bool>(&value)) {
            *static_cast<bool*>(field) = *b;
            return true;
        }
        return Mismatch(type, error);
    case FieldKind::Int:
        if (auto* i = std::get_if<int>(&value)) {
            // The limits have different signedness, so the upper test first makes sure the value
            // is positive; cast to uint64_t, a negative one would look huge. For a uint8_t field
            // (0 to 255), -1 fails the first test and 300 the second.
            if (*i < type.minInt || (*i > 0 && uint64_t(*i) > type.maxInt))
                return Mismatch(type, error, " and the value is out of its range");
            type.setInt(field, *i);
            return true;
        }
        return Mismatch(type, error);
    // An int is accepted as well, so a whole number written without a decimal point still fits.
    case FieldKind::Float:
        if (auto* f = std::get_if<float>(&value)) type.setFloat(field, *f);
        else if (auto* i = std::get_if<int>(&value)) type.setFloat(field, *i);
        else return Mismatch(type, error);
        return true;
    case FieldKind::Vector: {
        float* f = type.floats(field);
        auto copy = [&](const auto& v) {
            // A vector is never cut or padded: a Vec3 offered to a field of width 4 is refused
            // before any float is written.
            if (int(v.length()) != type.width) return Mismatch(type, error, " of another width");
            for (int i = 0; i < type.width; ++i) f[i] = v[i];
            return true;
        };
        if (auto* v = std::get_if<Vec2>(&value)) return copy(*v);
        if (auto* v = std::get_if<Vec3>(&value)) return copy(*v);
        if (auto* v = std::get_if<Vec4>(&value)) return copy(*v);
        return Mismatch(type, error);
    }
    // A Quat is stored as given, without normalising; WriteNumbers does normalise.
    case FieldKind::Rotation:
        if (auto* q = std::get_if<Quat>(&value)) *static_cast<Quat*>(field) = *q;
        else if (auto* e = std::get_if<Vec3>(&value)) *static_cast<Quat*>(field) = FromEuler(*e);
        else return Mismatch(type, error);
        return true;
    case FieldKind::Text:
        if (auto* s = std::get_if<std::string>(&value)) {
            *static_cast<std::string*>(field) = *s;
            return true;
        }
        return Mismatch(type, error);
    // An empty value (monostate) clears the reference, as it does for components and assets.
    case FieldKind::Object:
        if (auto* o = std::get_if<Ref<Object>>(&value)) type.setObject(field, o->Get());
        else if (std::holds_alternative<std::monostate>(value)) type.setObject(field, nullptr);
        else return Mismatch(type, error);
        return true;
    case FieldKind::Component: {
        Component* c = nullptr;
        if (auto* r = std::get_if<Ref<Component>>(&value)) c = r->Get();
        else if (!std::holds_alternative<std::monostate>(value)) return Mismatch(type, error);
        // The setter accepts null as clearing, so a refusal means `c` is a real component of the
        // wrong class, and the message may read its class name.
        if (!type.setComponent(field, c)) {
            if (error) *error = "the field holds a " + type.componentClass().name + ", not a " + std::string(c->ClassName());
            return false;
        }
        return true;
    }
    case FieldKind::Asset:
        if (auto* s = std::get_if<std::string>(&value)) {
            std::string why;
            // An empty string means no asset and is passed on as a null path, which clears the
            // field.
            if (type.loadAsset(field, s->empty() ? nullptr : s, why)) return true;
            if (error) *error = why;
            return false;
        }
        if (std::holds_alternative<std::monostate>(value)) {
            std::string why;
            return type.loadAsset(field, nullptr, why);
        }
        return Mismatch(type, error, " path");
    case FieldKind::List:
    case FieldKind::Record:
    case FieldKind::Events: return Mismatch(type, error, ", which is not set as one value");
    }
    return false;
}

// Tells a caller how many floats ReadNumbers fills and WriteNumbers consumes for this field. The
// three switches must agree, or a buffer sized by this count would be overrun.
int NumericWidth(const FieldType& type) {
    switch (type.kind) {
    case FieldKind::Bool:
    case FieldKind::Int:
    case FieldKind::Float: return 1;
    case FieldKind::Vector: return type.width;
    case FieldKind::Rotation: return 4;
    default: return 0;
    }
}

void ReadNumbers(const FieldType& type, const void* field, float* out) {
    switch (type.kind) {
    case FieldKind::Bool: out[0] = *static_cast<const bool*>(field) ? 1.f : 0.f; break;
    case FieldKind::Int: out[0] = float(type.getInt(field)); break;
    case FieldKind::Float: out[0] = float(type.getFloat(field)); break;
    case FieldKind::Vector: {
        const float* f = type.floats(const_cast<void*>(field));
        for (int i = 0; i < type.width; ++i) out[i] = f[i];
        break;
    }
    case FieldKind::Rotation: {
        const Quat& q = *static_cast<const Quat*>(field);
        // Written out by name so that the order is x, y, z, w whatever the quaternion's layout in
        // memory; WriteNumbers relies on the same order.
        out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
        break;
    }
    default: break;
    }
}

void WriteNumbers(const FieldType& type, void* field, const float* in) {
    switch (type.kind) {
    // Blended values fall between 0 and 1, so the switch happens at the midpoint: 0.49 gives
    // false, 0.5 gives true.
    case FieldKind::Bool: *static_cast<bool*>(field) = in[0] >= 0.5f; break;
    case FieldKind::Int: {
        // Rounds to the nearest whole number, then limits to the field's range rather than
        // refusing as SetFieldValue does. In a uint8_t field 2.6 becomes 3 and 300 becomes 255.
        double v = std::round(double(in[0]));
        v = std::clamp(v, double(type.minInt), double(type.maxInt));
        type.setInt(field, int64_t(v));
        break;
    }
    case FieldKind::Float: type.setFloat(field, in[0]); break;
    case FieldKind::Vector: {
        float* f = type.floats(field);
        for (int i = 0; i < type.width; ++i) f[i] = in[i];
        break;
    }
    // The Quat constructor takes w first, hence in[3] in front. Numbers blended one by one rarely
    // form a unit quaternion, so the result is normalised before it is stored.
    case FieldKind::Rotation: *static_cast<Quat*>(field) = glm::normalize(Quat(in[3], in[0], in[1], in[2])); break;
    default: break;
    }
}

// Returns false alike for a component without class information, an unknown name and a kind that
// has no value form; `out` is then left unchanged.
bool GetField(const Component& target, std::string_view field, FieldValue& out) {
    const ClassInfo* cls = target.Class();
    const FieldInfo* f = cls ? cls->FindField(field) : nullptr;
    if (!f) return false;
    // `at` wants a mutable component, but GetFieldValue only reads through the address.
    return GetFieldValue(*f->type, f->at(const_cast<Component&>(target)), out);
}

bool SetField(Component& target, std::string_view field, const FieldValue& value, std::string* error) {
    const ClassInfo* cls = target.Class();
    const FieldInfo* f = cls ? cls->FindField(field) : nullptr;
    if (!f) {
        if (error) *error = std::string(target.ClassName()) + " has no field '" + std::string(field) + "'";
        return false;
    }
    if (!SetFieldValue(*f->type, f->at(target), value, error)) {
        // Puts class and field in front of the reason from SetFieldValue, giving "Class.field: the
        // field holds a number".
        if (error) *error = std::string(target.ClassName()) + "." + std::string(field) + ": " + *error;
        return false;
    }
    // Walks from the component's own class towards its bases and stops at the first hook, so a
    // derived class's hook replaces the base's; it must call that one itself if both are needed.
    // The hook runs after the write and sees the new value.
    for (const ClassInfo* k = cls; k; k = k->base)
        if (k->fieldSet) {
            k->fieldSet(target);
            break;
        }
    return true;
}

} // namespace dr

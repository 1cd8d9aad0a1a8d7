/*
 * Turns JSON values into typed fields of components, steered by runtime field descriptions instead
 * of a reader per class. A registered field is claimed first, then goes either to the asset name
 * rules or to ReadFieldValue, which calls itself for list elements and record members. Reading has
 * two stages: values are checked and stored at once, while references to objects and components,
 * and whole event lists, are finished by functions handed to the LoadContext. Those functions hold
 * raw addresses of their destinations, so the storage must neither move nor die before they run.
 * Failures are reported through the context and passed up as false.
 */
#include "engine/data/FieldCodec.h"

namespace dr {

const char* JsonKindName(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    // Reached by the JSON library's remaining kinds, binary and discarded values.
    default: return "an unsupported value";
    }
}

// Takes the test's result from the caller and only words the failure, as in "expected an integer,
// got a text". Callers must stop on false, since the typed get that follows relies on the kind
// being right.
bool ExpectKind(const Json& v, bool ok, const char* expected, LoadContext& ctx) {
    if (ok) return true;
    return ctx.Fail(std::string("expected ") + expected + ", got " + JsonKindName(v));
}

// The message mentions null, yet null fails here: callers must handle it first. ReadFieldValue
// returns early on null, and an event's null argument counts as absent.
bool ReadObjectPath(const Json& v, std::string& path, LoadContext& ctx) {
    if (!ExpectKind(v, v.is_string(), "an object path (a text) or null", ctx)) return false;
    path = v.get<std::string>();
    return true;
}


// The resolved path is thrown away: the call serves only to prove that the name leads to an
// existing file of this kind. The field keeps the short name as written in the data.
bool AssetName::Check(const std::string& name, LoadContext& ctx) const {
    if (name.empty() && emptyAllowed) return true;
    std::string full, error;
    return Assets::ResolveAsset(kind, name, full, error) || ctx.Fail(error);
}

bool AssetName::Read(const Json& v, std::string& out, LoadContext& ctx) const {
    const std::string expected = std::string("the name of a ") + InfoOf(kind).name + " (a text)";
    if (!ExpectKind(v, v.is_string(), expected.c_str(), ctx)) return false;
    std::string name = v.get<std::string>();
    if (!Check(name, ctx)) return false;
    // Assigned only after the check, so a refused name leaves the old value in place.
    out = std::move(name);
    return true;
}

bool AssetName::Read(const Json& v, std::vector<std::string>& out, LoadContext& ctx) const {
    const std::string expected = std::string("an array of ") + InfoOf(kind).name + " names";
    if (!ExpectKind(v, v.is_array(), expected.c_str(), ctx)) return false;
    // Names collect in a local list, so one bad entry leaves the whole field unchanged. Each entry
    // goes through the single-name reader, so emptyAllowed applies per entry.
    std::vector<std::string> names(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        if (!Read(v[i], names[i], ctx)) return false;
    }
    out = std::move(names);
    return true;
}

bool ReadRegisteredField(const Json& v, const FieldInfo& field, Component& target, LoadContext& ctx) {
    // Before anything is written: a second write would free storage the first one's deferred
    // references point into.
    if (!ctx.ClaimField(target, field)) return false;
    void* at = field.at(target);
    // A negative assetKind marks a field that names no asset, which takes the general path by type
    // alone.
    if (field.assetKind < 0) return ReadFieldValue(v, *field.type, at, ctx);
    const AssetName rule{AssetKind(field.assetKind), field.assetEmptyAllowed};
    const FieldType& t = *field.type;
    if (t.kind == FieldKind::Text) return rule.Read(v, *static_cast<std::string*>(at), ctx);
    if (t.kind == FieldKind::List && t.element->kind == FieldKind::Text)
        return rule.Read(v, *static_cast<std::vector<std::string>*>(at), ctx);
    // Asset names live in a text or a list of texts. A field registered with an asset kind but
    // holding another type fails here instead of being cast to the wrong type.
    return ctx.Fail("the field '" + field.name + "' names assets but holds " + FieldKindName(t.kind));
}

namespace {

bool ReadInt(const Json& v, const FieldType& t, void* out, LoadContext& ctx) {
    if (!ExpectKind(v, v.is_number_integer() || v.is_number_unsigned(), "an integer", ctx)) return false;
    // JSON keeps unsigned and signed integers apart. Reading a large unsigned value as int64_t
    // would wrap it to a negative number, so it is compared with the maximum while still unsigned.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > t.maxInt) return ctx.Fail("the integer is too large");
        t.setInt(out, int64_t(u));
    } else {
        auto i = v.get<int64_t>();
        // The upper bound is compared as unsigned, and only for positive values: -1 cast to
        // uint64_t would become the largest number there is and fail a range it belongs to.
        if (i < t.minInt || (i > 0 && uint64_t(i) > t.maxInt)) return ctx.Fail("the integer is out of range");
        t.setInt(out, i);
    }
    return true;
}

// Whether a JSON number converts without overflowing (a double's range is wider than a float's).
bool FitsMagnitude(const Json& v, double max) {
    // Integers skip the test: even the largest 64-bit one, about 1.8e19, is far below a float's
    // limit of about 3.4e38.
    if (!v.is_number_float()) return true;
    const double d = v.get<double>();
    return d <= max && d >= -max;
}

// Needs exactly n numbers and room for n floats in out. With n = 3, a two-element array gives
// "expected an array of 3 numbers, got an array of 2". Numbers are stored as they pass, so a
// failure at the third leaves the first two written; callers that need all or nothing pass a local
// array.
bool ReadNumbers(const Json& v, int n, float* out, LoadContext& ctx) {
    if (!v.is_array() || v.size() != size_t(n))
        return ctx.Fail("expected an array of " + std::to_string(n) + " numbers, got " + JsonKindName(v) +
                        (v.is_array() ? " of " + std::to_string(v.size()) : std::string()));
    for (int i = 0; i < n; ++i) {
        LoadContext::Scope s(ctx, size_t(i));
        if (!ExpectKind(v[i], v[i].is_number(), "a number", ctx)) return false;
        // Tested before narrowing, because a double such as 1e39 has no finite float to convert
        // to.
        if (!FitsFloat<float>(v[i])) return ctx.Fail("the number is too large for this field");
        out[i] = v[i].get<float>();
    }
    return true;
}

// Runs in the deferred stage, when the object can be looked up by path. A missing object and an
// object without the wanted component get separate messages, and out is set only when both are
// found.
bool ResolveComponent(const FieldType& t, const std::string& path, void* out, LoadContext& c) {
    Object* o = c.FindObject(path);
    if (!o) return c.Fail("no object at the path '" + path + "'");
    Component* comp = t.pick(*o);
    if (!comp) return c.Fail("the object '" + path + "' has no " + t.componentClass().name);
    t.setComponent(out, comp);
    return true;
}

} // namespace

// Expects out to point at live storage of exactly the type t describes, since the casts below
// check nothing. Lists and records are filled in place, so a failure partway keeps the elements or
// members already read.
bool ReadFieldValue(const Json& v, const FieldType& t, void* out, LoadContext& ctx) {
    switch (t.kind) {
    case FieldKind::Bool:
        if (!ExpectKind(v, v.is_boolean(), "true or false", ctx)) return false;
        *static_cast<bool*>(out) = v.get<bool>();
        return true;
    case FieldKind::Int: return ReadInt(v, t, out, ctx);
    case FieldKind::Float:
        if (!ExpectKind(v, v.is_number(), "a number", ctx)) return false;
        if (!FitsMagnitude(v, t.maxFloat)) return ctx.Fail("the number is too large for this field");
        t.setFloat(out, v.get<double>());
        return true;
    case FieldKind::Text:
        if (!ExpectKind(v, v.is_string(), "a text", ctx)) return false;
        *static_cast<std::string*>(out) = v.get<std::string>();
        return true;
    case FieldKind::Vector: return ReadNumbers(v, t.width, t.floats(out), ctx);
    case FieldKind::Rotation: {
        // The three angles go into a local array first, so the quaternion is replaced only when
        // all of them are valid.
        float e[3];
        if (!ReadNumbers(v, 3, e, ctx)) return false;
        *static_cast<Quat*>(out) = FromEuler(Vec3(e[0], e[1], e[2]));
        return true;
    }
    case FieldKind::Object: {
        std::string path;
        // Cleared before anything can fail: null in the data, a value of the wrong kind and a path
        // still waiting to be resolved all leave an empty reference, not an old one.
        t.setObject(out, nullptr);
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        // Only the path is copied into the function. The description t is captured by reference
        // and out as a bare pointer, so both must outlive the deferred stage.
        ctx.Defer([&t, out, path](LoadContext& c) {
            Object* o = c.FindObject(path);
            t.setObject(out, o);
            return o ? true : c.Fail("no object at the path '" + path + "'");
        });
        return true;
    }
    case FieldKind::Component: {
        std::string path;
        t.setComponent(out, nullptr);
        if (v.is_null()) return true;
        if (!ReadObjectPath(v, path, ctx)) return false;
        ctx.Defer([&t, out, path](LoadContext& c) { return ResolveComponent(t, path, out, c); });
        return true;
    }
    case FieldKind::List: {
        if (!ExpectKind(v, v.is_array(), "an array", ctx)) return false;
        t.resize(out, v.size()); // sized first: deferred references keep element addresses
        for (size_t i = 0; i < v.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            if (!ReadFieldValue(v[i], *t.element, t.at(out, i), ctx)) return false;
        }
        return true;
    }
    case FieldKind::Record: {
        if (!ExpectKind(v, v.is_object(), "an object of fields", ctx)) return false;
        // Walks the keys present in the data, not the members of the record: a member left out
        // keeps its current value, and a misspelled key is an error instead of being ignored.
        for (auto it = v.begin(); it != v.end(); ++it) {
            LoadContext::Scope s(ctx, it.key());
            const RecordMember* m = t.FindMember(it.key());
            if (!m) return ctx.Fail("unknown field '" + it.key() + "'");
            if (!ReadFieldValue(it.value(), *m->type, m->at(out), ctx)) return false;
        }
        return true;
    }
    case FieldKind::Events: return ReadEventList(v, *static_cast<EventList*>(out), ctx);
    case FieldKind::Asset: {
        std::string error;
        // Null is passed on as a null path, leaving it to the field type's loader to decide what
        // no asset means and whether that is allowed.
        if (v.is_null()) return t.loadAsset(out, nullptr, error) || ctx.Fail(error);
        if (!ExpectKind(v, v.is_string(), t.assetWhat, ctx)) return false;
        const std::string path = v.get<std::string>();
        // The name is checked before the loader sees it. Types with a negative assetKind skip this
        // and leave the path to the loader.
        if (t.assetKind >= 0 && !AssetName{AssetKind(t.assetKind)}.Check(path, ctx)) return false;
        return t.loadAsset(out, &path, error) || ctx.Fail(error);
    }
    }
    return ctx.Fail("a field of an unreadable kind");
}

namespace {
// A call that sets a field: {"target", "component", "field", "value"}. Only plain kinds can be
// set this way; references, lists, records, event lists and asset names are refused, so an event
// can never load a file or rewire the scene.
bool ReadFieldCall(const Json& call, EventCall& ec, std::string& target, LoadContext& ctx) {
    // All three keys are proven present and textual before use: reading a missing key from a const
    // JSON object with [] is undefined behaviour.
    for (const char* key : {"target", "component", "field"}) {
        if (!call.contains(key)) return ctx.Fail(std::string("the call has no \"") + key + "\"");
        LoadContext::Scope k(ctx, key);
        if (!ExpectKind(call[key], call[key].is_string(), "a text", ctx)) return false;
    }
    target = call["target"].get<std::string>();
    ec.className = call["component"].get<std::string>();
    const std::string name = call["field"].get<std::string>();
    const ClassInfo* info = Registry::Instance().Find(ec.className);
    if (!info) {
        LoadContext::Scope k(ctx, "component");
        return ctx.Fail("unknown component class '" + ec.className + "'");
    }
    const FieldInfo* field = info->FindField(name);
    if (!field) {
        LoadContext::Scope k(ctx, "field");
        return ctx.Fail(ec.className + " has no field '" + name + "'");
    }
    const FieldType& t = *field->type;
    if (!call.contains("value")) return ctx.Fail("the call has no \"value\" for " + ec.className + "." + name);
    LoadContext::Scope k(ctx, "value");
    const Json& v = call["value"];
    // Must come before the switch: an asset name is stored as plain text and would otherwise be
    // accepted by the Text case.
    if (field->assetKind >= 0) return ctx.Fail(ec.className + "." + name + " names an asset; events cannot set it");
    switch (t.kind) {
    case FieldKind::Bool: {
        bool b = false;
        if (!FieldCodec<bool>::Read(v, b, ctx)) return false;
        ec.value = b;
        break;
    }
    case FieldKind::Int: {
        int64_t n = 0;
        if (!FieldCodec<int64_t>::Read(v, n, ctx)) return false;
        // Two ranges apply, the field's own and that of the int an event value is kept in.
        // 3000000000 fits an unsigned 32-bit field but is still refused, as it exceeds 2147483647.
        if (n < t.minInt || (n > 0 && uint64_t(n) > t.maxInt) || n < INT32_MIN || n > INT32_MAX)
            return ctx.Fail("the integer is out of the field's range");
        ec.value = int(n);
        break;
    }
    case FieldKind::Float: {
        float f = 0.f;
        if (!FieldCodec<float>::Read(v, f, ctx)) return false;
        ec.value = f;
        break;
    }
    case FieldKind::Text: {
        std::string s;
        if (!FieldCodec<std::string>::Read(v, s, ctx)) return false;
        ec.value = std::move(s);
        break;
    }
    case FieldKind::Vector:
    case FieldKind::Rotation: {
        // A rotation stays three angles in the event value, unlike a rotation field, which is
        // converted to a quaternion when read.
        const int width = t.kind == FieldKind::Rotation ? 3 : t.width;
        // Room for the widest vector, so a Vector's width must not exceed four; a width other than
        // 2 or 3 is stored as a Vec4.
        float f[4] = {0, 0, 0, 0};
        if (!ReadNumbers(v, width, f, ctx)) return false;
        if (width == 2) ec.value = Vec2(f[0], f[1]);
        else if (width == 3) ec.value = Vec3(f[0], f[1], f[2]);
        else ec.value = Vec4(f[0], f[1], f[2], f[3]);
        break;
    }
    default: return ctx.Fail(ec.className + "." + name + " is " + FieldKindName(t.kind) + "; events set only plain fields");
    }
    ec.field = field;
    return true;
}
} // namespace

// Works in two stages. The first checks the shape of each call, its class, its operation or field
// and its argument, and collects the results in a shared list; the second, deferred, finds the
// objects and fills out. Until then out is empty, whatever it held before.
bool ReadEventList(const Json& v, EventList& out, LoadContext& ctx) {
    if (!ExpectKind(v, v.is_array(), "an array of calls", ctx)) return false;
    out.Clear();
    // Calls are checked now and their targets found once every object exists.
    auto calls = std::make_shared<std::vector<std::pair<std::string, EventCall>>>();
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        const Json& call = v[i];
        if (!ExpectKind(call, call.is_object(), "a call {target, component, operation, arg}", ctx)) return false;
        // The presence of "field" alone decides which form a call has, and so which keys are
        // known: "operation" next to "field" is reported as an unknown key.
        const bool setsField = call.contains("field");
        for (auto it = call.begin(); it != call.end(); ++it) {
            const std::string& key = it.key();
            const bool known = key == "target" || key == "component" ||
                               (setsField ? key == "field" || key == "value" : key == "operation" || key == "arg");
            if (!known) {
                LoadContext::Scope k(ctx, key);
                return ctx.Fail("unknown key '" + key + "' in a call (target, component, and operation with arg, or " +
                                "field with value)");
            }
        }
        if (setsField) {
            EventCall ec;
            std::string target;
            if (!ReadFieldCall(call, ec, target, ctx)) return false;
            calls->push_back({target, std::move(ec)});
            continue;
        }
        for (const char* key : {"target", "component", "operation"}) {
            if (!call.contains(key)) return ctx.Fail(std::string("the call has no \"") + key + "\"");
            LoadContext::Scope k(ctx, key);
            if (!ExpectKind(call[key], call[key].is_string(), "a text", ctx)) return false;
        }
        std::string target = call["target"].get<std::string>();
        std::string cls = call["component"].get<std::string>();
        std::string opName = call["operation"].get<std::string>();
        const ClassInfo* info = Registry::Instance().Find(cls);
        if (!info) {
            LoadContext::Scope k(ctx, "component");
            return ctx.Fail("unknown component class '" + cls + "'");
        }
        const OperationInfo* op = info->FindOperation(opName);
        if (!op) {
            LoadContext::Scope k(ctx, "operation");
            return ctx.Fail(cls + " has no operation '" + opName + "' that events can call");
        }
        EventCall ec;
        ec.className = cls;
        ec.operation = op;
        // A null argument counts as none: an operation without a parameter accepts it, and one
        // with a parameter reports that its argument is missing.
        bool hasArg = call.contains("arg") && !call["arg"].is_null();
        LoadContext::Scope k(ctx, "arg");
        if (op->arg == ArgKind::None) {
            if (hasArg) return ctx.Fail(cls + "." + opName + " takes no argument");
        } else if (!hasArg) {
            return ctx.Fail(cls + "." + opName + " needs " + ArgKindName(op->arg) + " argument");
        } else {
            const Json& a = call["arg"];
            switch (op->arg) {
            case ArgKind::Bool: {
                bool b = false;
                if (!FieldCodec<bool>::Read(a, b, ctx)) return false;
                ec.arg = b;
                break;
            }
            case ArgKind::Int: {
                int n = 0;
                if (!FieldCodec<int>::Read(a, n, ctx)) return false;
                ec.arg = n;
                break;
            }
            case ArgKind::Float: {
                float f = 0.f;
                if (!FieldCodec<float>::Read(a, f, ctx)) return false;
                ec.arg = f;
                break;
            }
            case ArgKind::String: {
                std::string str;
                if (!FieldCodec<std::string>::Read(a, str, ctx)) return false;
                ec.arg = str;
                break;
            }
            case ArgKind::Object: {
                std::string path;
                if (!ReadObjectPath(a, path, ctx)) return false;
                ec.arg = Ref<Object>();
                // The path of an object argument travels as an entry of its own, pushed before the
                // call it belongs to. A call on Door with Key as argument becomes "arg:Key", then
                // Door with the call; the deferred loop depends on that order.
                calls->push_back({"arg:" + path, {}});
                break;
            }
            case ArgKind::None: break;
            }
        }
        calls->push_back({target, std::move(ec)});
    }
    // The shared list keeps the checked calls alive after this function returns. The event list is
    // captured by reference and must stay at its address until the deferred stage.
    ctx.Defer([&out, calls](LoadContext& c) {
        std::string argPath;
        size_t index = 0;
        for (auto& [path, call] : *calls) {
            if (path.rfind("arg:", 0) == 0) {
                argPath = path.substr(4);
                continue;
            }
            // The index advances for calls only, not for argument entries, so it matches the
            // position in the JSON array. Two calls, the first with an object argument, make three
            // entries, yet the second call is still reported as 1.
            LoadContext::Scope s(c, index++);
            Object* target = c.FindObject(path);
            if (!target) {
                LoadContext::Scope k(c, "target");
                return c.Fail("no object at the path '" + path + "'");
            }
            // Checked at load time, so a target lacking the component fails the load. The call
            // itself keeps the object and the class name, not the component found here.
            if (!target->GetComponentByClass(call.className)) {
                LoadContext::Scope k(c, "target");
                return c.Fail("the object '" + path + "' has no " + call.className);
            }
            call.target.Reset(target);
            if (!argPath.empty()) {
                Object* a = c.FindObject(argPath);
                if (!a) {
                    LoadContext::Scope k(c, "arg");
                    return c.Fail("no object at the path '" + argPath + "'");
                }
                call.arg = Ref<Object>(a);
                // Emptied once used, or the next call without an object argument would have its
                // own argument overwritten by this one.
                argPath.clear();
            }
            out.Add(call);
        }
        return true;
    });
    return true;
}

} // namespace dr

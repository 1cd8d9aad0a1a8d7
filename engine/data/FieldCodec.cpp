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
    default: return "an unsupported value";
    }
}

bool ExpectKind(const Json& v, bool ok, const char* expected, LoadContext& ctx) {
    if (ok) return true;
    return ctx.Fail(std::string("expected ") + expected + ", got " + JsonKindName(v));
}

bool ReadObjectPath(const Json& v, std::string& path, LoadContext& ctx) {
    if (!ExpectKind(v, v.is_string(), "an object path (a text) or null", ctx)) return false;
    path = v.get<std::string>();
    return true;
}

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
    out = std::move(name);
    return true;
}

bool AssetName::Read(const Json& v, std::vector<std::string>& out, LoadContext& ctx) const {
    const std::string expected = std::string("an array of ") + InfoOf(kind).name + " names";
    if (!ExpectKind(v, v.is_array(), expected.c_str(), ctx)) return false;
    std::vector<std::string> names(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        if (!Read(v[i], names[i], ctx)) return false;
    }
    out = std::move(names);
    return true;
}

bool FieldCodec<EventList>::Read(const Json& v, EventList& out, LoadContext& ctx) {
    if (!ExpectKind(v, v.is_array(), "an array of calls", ctx)) return false;
    out.Clear();
    // Calls are checked now and their targets found once every object exists.
    auto calls = std::make_shared<std::vector<std::pair<std::string, EventCall>>>();
    for (size_t i = 0; i < v.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        const Json& call = v[i];
        if (!ExpectKind(call, call.is_object(), "a call {target, component, operation, arg}", ctx)) return false;
        for (auto it = call.begin(); it != call.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "arg") {
                LoadContext::Scope k(ctx, it.key());
                return ctx.Fail("unknown key '" + it.key() + "' in a call (target, component, operation, arg)");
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
                calls->push_back({"arg:" + path, {}});
                break;
            }
            case ArgKind::None: break;
            }
        }
        calls->push_back({target, std::move(ec)});
    }
    ctx.Defer([&out, calls](LoadContext& c) {
        std::string argPath;
        size_t index = 0;
        for (auto& [path, call] : *calls) {
            if (path.rfind("arg:", 0) == 0) {
                argPath = path.substr(4);
                continue;
            }
            LoadContext::Scope s(c, index++);
            Object* target = c.FindObject(path);
            if (!target) {
                LoadContext::Scope k(c, "target");
                return c.Fail("no object at the path '" + path + "'");
            }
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
                argPath.clear();
            }
            out.Add(call);
        }
        return true;
    });
    return true;
}

} // namespace dr

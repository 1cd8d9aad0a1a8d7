#pragma once
// A scene file written out flat by the tests' own reading of the scene format: templates inline,
// base scenes built and their overrides applied, and references inside templates (which name
// objects from the template's root) turned into paths from the scene's roots, using the class
// registry's field types to tell references from other values.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"

namespace dr::test {

using FlatJson = nlohmann::json;

inline FlatJson ReadSceneAsset(const std::string& assetPath) {
    std::string text, error;
    EXPECT_TRUE(Assets::ReadText(assetPath, text, error)) << error;
    return text.empty() ? FlatJson::object() : FlatJson::parse(text);
}

inline std::string JoinPath(const std::string& parent, const std::string& name) { return parent.empty() ? name : parent + "/" + name; }

// References inside a template name objects from the template's root (falling back to the
// scene): written flat they become paths from the scene's roots. Which values are references
// comes from the class registry's field types.
class Flattener {
public:
    explicit Flattener(const Scene& built) : m_scene(built) {}

    std::string Absolute(const std::string& path, const std::string& root) const {
        if (root.empty()) return path;
        const std::string mine = path.empty() || path == "." ? root : root + "/" + path;
        return m_scene.FindPath(mine) ? mine : path;
    }
    void Value(FlatJson& v, const FieldType& type, const std::string& root) const {
        switch (type.kind) {
        case FieldKind::Object:
        case FieldKind::Component:
            if (v.is_string()) v = Absolute(v.get<std::string>(), root);
            break;
        case FieldKind::List:
            if (v.is_array() && type.element)
                for (FlatJson& e : v) Value(e, *type.element, root);
            break;
        case FieldKind::Record:
            if (v.is_object())
                for (const RecordMember& m : type.members)
                    if (v.contains(m.name) && m.type) Value(v[m.name], *m.type, root);
            break;
        case FieldKind::Events:
            if (v.is_array())
                for (FlatJson& call : v) Call(call, root);
            break;
        default: break;
        }
    }
    void Call(FlatJson& call, const std::string& root) const {
        if (!call.is_object() || !call.contains("target") || !call["target"].is_string()) return;
        call["target"] = Absolute(call["target"].get<std::string>(), root);
        const ClassInfo* cls = call.contains("component") && call["component"].is_string()
                                   ? Registry::Instance().Find(call["component"].get<std::string>())
                                   : nullptr;
        if (!cls) return;
        if (call.contains("operation") && call.contains("arg") && call["arg"].is_string())
            if (const OperationInfo* op = cls->FindOperation(call["operation"].get<std::string>()); op && op->arg == ArgKind::Object)
                call["arg"] = Absolute(call["arg"].get<std::string>(), root);
        if (call.contains("field") && call.contains("value"))
            if (const FieldInfo* f = cls->FindField(call["field"].get<std::string>()); f && f->type) Value(call["value"], *f->type, root);
    }
    // An object as the loader builds it, with templates written inline and references from the
    // scene's roots; `root` is where references inside it resolve from first.
    FlatJson Object(const FlatJson& j, const std::string& parentPath, const std::string& root) const {
        const std::string path = JoinPath(parentPath, j["name"].get<std::string>());
        FlatJson out = FlatJson::object();
        if (j.contains("template")) out = Object(ReadSceneAsset(j["template"].get<std::string>())["object"], parentPath, path);
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            if (key == "template") continue;
            if (key == "components") {
                for (FlatJson c : it.value()) {
                    Fields(c, root);
                    out["components"].push_back(c);
                }
            } else if (key == "children") {
                for (const FlatJson& c : it.value()) out["children"].push_back(Object(c, path, root));
            } else if (key != "overrides") {
                out[key] = it.value();
            }
        }
        // A template instance's overrides, by path inside it ("" the instance), applied last; their
        // references name objects from the instance's root first.
        if (j.contains("overrides"))
            for (auto o = j["overrides"].begin(); o != j["overrides"].end(); ++o) {
                const std::string inner = CanonicalPath(o.key());
                FlatJson* obj = inner.empty() || inner == "." ? &out : (out.contains("children") ? Find(out["children"], inner) : nullptr);
                EXPECT_NE(obj, nullptr) << path << ": " << o.key();
                if (!obj) continue;
                FlatJson entry = o.value();
                for (auto c = entry.begin(); c != entry.end(); ++c)
                    if (c.value().is_object()) {
                        FlatJson component = {{"class", c.key()}, {"fields", c.value()}};
                        Fields(component, path);
                        c.value() = component["fields"];
                    }
                Apply(*obj, entry);
            }
        return out;
    }
    static std::string CanonicalPath(const std::string& path) {
        std::string out, part;
        for (size_t i = 0; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/') {
                if (!part.empty()) out += (out.empty() ? "" : "/") + part;
                part.clear();
            } else {
                part += path[i];
            }
        return out;
    }
    // One override entry on an object written out: its own keys, and fields by component class.
    static void Apply(FlatJson& obj, const FlatJson& entry) {
        for (auto c = entry.begin(); c != entry.end(); ++c) {
            if (!c.value().is_object()) {
                obj[c.key()] = c.value(); // active, position, rotation, scale
                continue;
            }
            for (FlatJson& comp : obj["components"])
                if (comp["class"] == c.key())
                    for (auto f = c.value().begin(); f != c.value().end(); ++f) comp["fields"][f.key()] = f.value();
        }
    }
    void Fields(FlatJson& component, const std::string& root) const {
        const ClassInfo* cls = Registry::Instance().Find(component.value("class", std::string()));
        if (!cls || !component.contains("fields")) return;
        for (auto f = component["fields"].begin(); f != component["fields"].end(); ++f)
            if (const FieldInfo* info = cls->FindField(f.key()); info && info->type) Value(f.value(), *info->type, root);
    }
    static FlatJson* Find(FlatJson& objects, const std::string& path) {
        const std::string first = path.substr(0, path.find('/'));
        for (FlatJson& o : objects)
            if (o["name"] == first) {
                if (first.size() == path.size()) return &o;
                return o.contains("children") ? Find(o["children"], path.substr(first.size() + 1)) : nullptr;
            }
        return nullptr;
    }
    // A scene file as the loader builds it: the base flattened, the overrides applied, own
    // objects added.
    FlatJson Scene(const FlatJson& file) const {
        FlatJson objects = FlatJson::array();
        if (file.contains("base")) objects = Scene(ReadSceneAsset(file["base"].get<std::string>()))["objects"];
        if (file.contains("overrides"))
            for (auto o = file["overrides"].begin(); o != file["overrides"].end(); ++o) {
                FlatJson* obj = Find(objects, CanonicalPath(o.key()));
                EXPECT_NE(obj, nullptr) << o.key();
                if (!obj) continue;
                Apply(*obj, o.value());
            }
        if (file.contains("objects"))
            for (const FlatJson& o : file["objects"]) objects.push_back(Object(o, "", ""));
        return {{"objects", objects}};
    }

private:
    const dr::Scene& m_scene;
};

// What the engine built, one line per object in scene order: path, tag, layer, active flag and
// transform. Without fields the line ends with its components' classes (and "(off)" for a
// switched-off one); with fields each component has a line of its own with every field that has a
// value form (references by the path of what they name).
enum class DescribeFields { No, Yes };

inline std::vector<std::string> DescribeScene(const Scene& scene, DescribeFields fields) {
    std::vector<std::string> lines;
    auto num = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        return std::string(buf);
    };
    auto value = [&](const FieldValue& v) -> std::string {
        if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
        if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
        if (auto* f = std::get_if<float>(&v)) return num(*f);
        if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
        if (auto* o = std::get_if<Ref<dr::Object>>(&v)) return o->Get() ? "@" + o->Get()->Path() : "@none";
        if (auto* c = std::get_if<Ref<Component>>(&v)) return c->Get() ? "@" + c->Get()->GetObject().Path() : "@none";
        if (auto* v2 = std::get_if<Vec2>(&v)) return num(v2->x) + "," + num(v2->y);
        if (auto* v3 = std::get_if<Vec3>(&v)) return num(v3->x) + "," + num(v3->y) + "," + num(v3->z);
        if (auto* v4 = std::get_if<Vec4>(&v)) return num(v4->x) + "," + num(v4->y) + "," + num(v4->z) + "," + num(v4->w);
        if (auto* q = std::get_if<Quat>(&v)) return num(q->x) + "," + num(q->y) + "," + num(q->z) + "," + num(q->w);
        return "-";
    };
    std::function<void(const dr::Object&)> walk = [&](const dr::Object& o) {
        std::string line = o.Path() + " tag=" + o.Tag() + " layer=" + std::to_string(o.Layer()) +
                           " active=" + std::to_string(o.ActiveSelf()) + " pos=";
        for (int i = 0; i < 3; ++i) line += num(o.LocalPosition()[i]) + ",";
        line += " rot=";
        for (int i = 0; i < 4; ++i) line += num(o.LocalRotation()[i]) + ",";
        line += " scale=";
        for (int i = 0; i < 3; ++i) line += num(o.LocalScale()[i]) + ",";
        if (fields == DescribeFields::No) {
            line += " components:";
            for (const auto& c : o.Components()) line += " " + c->Class()->name + (c->Enabled() ? "" : "(off)");
            lines.push_back(line);
        } else {
            lines.push_back(line);
            for (const auto& c : o.Components()) {
                std::string text = "  " + c->Class()->name + (c->Enabled() ? "" : "(off)");
                for (const ClassInfo* cls = c->Class(); cls; cls = cls->base)
                    for (const FieldInfo& f : cls->fields) {
                        FieldValue v;
                        if (GetField(*c, f.name, v)) text += " " + f.name + "=" + value(v);
                    }
                lines.push_back(text);
            }
        }
        for (const auto& child : o.Children()) walk(*child);
    };
    for (const auto& r : scene.Roots()) walk(*r);
    return lines;
}

} // namespace dr::test

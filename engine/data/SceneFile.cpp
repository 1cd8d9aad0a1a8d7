#include "engine/data/SceneFile.h"

#include <functional>
#include <map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/FieldCodec.h"
#include "engine/data/JsonText.h"

namespace dr {

namespace {

bool ReadObject(const Json& j, Object* parent, LoadContext& ctx, Object*& made, int depth);
bool ReadInstanceOverrides(Object& instance, const Json& overrides, LoadContext& ctx);

bool ReadComponents(const Json& list, Object& obj, LoadContext& ctx) {
    if (!ExpectKind(list, list.is_array(), "an array of components", ctx)) return false;
    for (size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        const Json& c = list[i];
        if (!ExpectKind(c, c.is_object(), "a component {class, enabled, fields}", ctx)) return false;
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "class" && it.key() != "enabled" && it.key() != "fields") {
                LoadContext::Scope k(ctx, it.key());
                return ctx.Fail("unknown key '" + it.key() + "' in a component (class, enabled, fields)");
            }
        if (!c.contains("class")) return ctx.Fail("the component has no \"class\"");
        std::string clsName;
        {
            LoadContext::Scope k(ctx, "class");
            if (!FieldCodec<std::string>::Read(c["class"], clsName, ctx)) return false;
        }
        const ClassInfo* cls = Registry::Instance().Find(clsName);
        if (!cls || !cls->create) {
            LoadContext::Scope k(ctx, "class");
            return ctx.Fail("unknown component class '" + clsName + "'");
        }
        if (!ctx.CountComponent()) return false;
        Component* comp = obj.AddComponent(*cls);
        if (c.contains("enabled")) {
            LoadContext::Scope k(ctx, "enabled");
            bool enabled = true;
            if (!FieldCodec<bool>::Read(c["enabled"], enabled, ctx)) return false;
            comp->SetEnabled(enabled);
        }
        if (c.contains("fields")) {
            LoadContext::Scope k(ctx, "fields");
            const Json& fields = c["fields"];
            if (!ExpectKind(fields, fields.is_object(), "an object of field values", ctx)) return false;
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                LoadContext::Scope f(ctx, it.key());
                const FieldInfo* field = cls->FindField(it.key());
                if (!field) return ctx.Fail(clsName + " has no field '" + it.key() + "'");
                if (!ReadRegisteredField(it.value(), *field, *comp, ctx)) return false;
            }
        }
    }
    return true;
}

bool ReadObject(const Json& j, Object* parent, LoadContext& ctx, Object*& made, int depth) {
    if (depth > kMaxObjectDepth) return ctx.Fail("objects are nested too deeply (or a template includes itself)");
    if (!ExpectKind(j, j.is_object(), "an object", ctx)) return false;
    static const char* kKeys[] = {"name", "tag", "layer", "active", "position", "rotation",
                                  "scale", "template", "overrides", "components", "children"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known |= it.key() == k;
        if (!known) {
            LoadContext::Scope k(ctx, it.key());
            return ctx.Fail("unknown key '" + it.key() +
                            "' in an object (name, tag, layer, active, position, rotation, scale, template, "
                            "overrides, components, children)");
        }
    }
    if (j.contains("overrides") && !j.contains("template")) {
        LoadContext::Scope k(ctx, "overrides");
        return ctx.Fail("overrides change the objects of a template, and this object names no \"template\"");
    }
    std::string name;
    if (!j.contains("name")) return ctx.Fail("the object has no \"name\"");
    {
        LoadContext::Scope k(ctx, "name");
        if (!FieldCodec<std::string>::Read(j["name"], name, ctx)) return false;
        if (name.empty() || name.find('/') != std::string::npos)
            return ctx.Fail("an object name must be a non-empty text without '/'");
    }
    Scene& scene = ctx.GetScene();
    Object* obj = nullptr;
    if (j.contains("template")) {
        LoadContext::Scope k(ctx, "template");
        std::string path;
        if (!FieldCodec<std::string>::Read(j["template"], path, ctx)) return false;
        Template t;
        std::string error;
        if (!Template::Load(path, t, error)) return ctx.Fail(error);
        // The template's own paths are relative to its root, in its own context.
        LoadContext inner(ctx, path);
        bool ok = ReadObject(*t.json, parent, inner, obj, depth + 1);
        if (ok) {
            inner.SetRoot(obj);
            ok = inner.RunDeferred();
        }
        if (!ok) return ctx.Fail("the template is bad: " + inner.Error());
    } else {
        if (!ctx.CountObject()) return false;
        obj = scene.CreateObject(name, parent);
    }
    made = obj;
    obj->SetName(name);
    if (j.contains("tag")) {
        LoadContext::Scope k(ctx, "tag");
        std::string tag;
        if (!FieldCodec<std::string>::Read(j["tag"], tag, ctx)) return false;
        obj->SetTag(tag);
    }
    if (j.contains("layer")) {
        LoadContext::Scope k(ctx, "layer");
        int layer = 0;
        if (!FieldCodec<int>::Read(j["layer"], layer, ctx)) return false;
        if (layer < 0 || layer > 31) return ctx.Fail("a layer is 0 to 31");
        obj->SetLayer(layer);
    }
    if (j.contains("position")) {
        LoadContext::Scope k(ctx, "position");
        Vec3 p;
        if (!FieldCodec<Vec3>::Read(j["position"], p, ctx)) return false;
        obj->SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        LoadContext::Scope k(ctx, "rotation");
        Quat q;
        if (!FieldCodec<Quat>::Read(j["rotation"], q, ctx)) return false;
        obj->SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        LoadContext::Scope k(ctx, "scale");
        Vec3 s;
        if (!FieldCodec<Vec3>::Read(j["scale"], s, ctx)) return false;
        obj->SetLocalScale(s);
    }
    if (j.contains("active")) {
        LoadContext::Scope k(ctx, "active");
        bool active = true;
        if (!FieldCodec<bool>::Read(j["active"], active, ctx)) return false;
        // While building, only the flag changes; the build's end settles what is created.
        obj->SetActive(active);
    }
    if (j.contains("components")) {
        LoadContext::Scope k(ctx, "components");
        if (!ReadComponents(j["components"], *obj, ctx)) return false;
    }
    if (j.contains("children")) {
        LoadContext::Scope k(ctx, "children");
        const Json& children = j["children"];
        if (!ExpectKind(children, children.is_array(), "an array of objects", ctx)) return false;
        for (size_t i = 0; i < children.size(); ++i) {
            LoadContext::Scope s(ctx, i);
            Object* child = nullptr;
            if (!ReadObject(children[i], obj, ctx, child, depth + 1)) return false;
        }
    }
    if (j.contains("overrides") && !ReadInstanceOverrides(*obj, j["overrides"], ctx)) return false;
    return true;
}

std::map<std::string, std::shared_ptr<const Json>>& TemplateCache() {
    static std::map<std::string, std::shared_ptr<const Json>> cache;
    return cache;
}

// One object's entry of "overrides": its own "active", "position", "rotation" and "scale", and
// fields of its components by class ({ "<class>": { "<field>": value, ... } }). `shown` is the
// path as written, for messages. Each value is set once per file (LoadContext::ClaimField,
// ClaimObjectValue), whichever spelling of the path names it.
bool ApplyOverride(Object& obj, const std::string& shown, const Json& entry, LoadContext& ctx) {
    if (!ExpectKind(entry, entry.is_object(), "an object of component classes (or active, position, rotation, scale)", ctx))
        return false;
    for (auto c = entry.begin(); c != entry.end(); ++c) {
        LoadContext::Scope cs(ctx, c.key());
        const std::string& key = c.key();
        if (key == "active" || key == "position" || key == "rotation" || key == "scale") {
            if (!ctx.ClaimObjectValue(obj, key)) return false;
            if (key == "active") {
                bool active = true;
                if (!FieldCodec<bool>::Read(c.value(), active, ctx)) return false;
                obj.SetActive(active); // while building only the flag changes
            } else if (key == "rotation") {
                Quat q;
                if (!FieldCodec<Quat>::Read(c.value(), q, ctx)) return false;
                obj.SetLocalRotation(q);
            } else {
                Vec3 v;
                if (!FieldCodec<Vec3>::Read(c.value(), v, ctx)) return false;
                if (key == "position") obj.SetLocalPosition(v);
                else obj.SetLocalScale(v);
            }
            continue;
        }
        const ClassInfo* cls = Registry::Instance().Find(key);
        if (!cls)
            return ctx.Fail("unknown component class '" + key + "' (an override sets active, position, rotation, scale or the "
                            "fields of a component class)");
        Component* comp = nullptr;
        int count = 0;
        for (const auto& have : obj.Components())
            if (have->Class() == cls) {
                comp = have.get();
                ++count;
            }
        if (count == 0) return ctx.Fail("the object '" + shown + "' has no " + key);
        if (count > 1)
            return ctx.Fail("the object '" + shown + "' has " + std::to_string(count) + " " + key +
                            " components; an override cannot tell which one");
        if (!ExpectKind(c.value(), c.value().is_object(), "an object of field values", ctx)) return false;
        for (auto f = c.value().begin(); f != c.value().end(); ++f) {
            LoadContext::Scope fs(ctx, f.key());
            const FieldInfo* field = cls->FindField(f.key());
            if (!field) return ctx.Fail(key + " has no field '" + f.key() + "'");
            if (!ReadRegisteredField(f.value(), *field, *comp, ctx)) return false;
        }
    }
    return true;
}

// "overrides": { "<object path>": <override>, ... }, applied to the objects the base made. Paths
// are made canonical first ("Room/" is "Room").
bool ReadOverrides(Scene& scene, const Json& overrides, LoadContext& ctx) {
    LoadContext::Scope k(ctx, "overrides");
    if (!ExpectKind(overrides, overrides.is_object(), "an object of object paths", ctx)) return false;
    for (auto o = overrides.begin(); o != overrides.end(); ++o) {
        LoadContext::Scope p(ctx, o.key());
        const std::string path = CanonicalObjectPath(o.key());
        Object* obj = path.empty() ? nullptr : scene.FindPath(path);
        if (!obj) return ctx.Fail("the base scene has no object at the path '" + o.key() + "'");
        if (!ApplyOverride(*obj, path, o.value(), ctx)) return false;
    }
    return true;
}

// A template instance's "overrides": { "<path inside the instance>": <override>, ... }, "" (or
// ".") being the instance's root. Read in a context of its own whose references resolve from the
// instance's root first, as the template's own do, then from the objects made so far.
bool ReadInstanceOverrides(Object& instance, const Json& overrides, LoadContext& ctx) {
    LoadContext::Scope k(ctx, "overrides");
    if (!ExpectKind(overrides, overrides.is_object(), "an object of paths inside the template", ctx)) return false;
    LoadContext part(ctx, &instance);
    for (auto o = overrides.begin(); o != overrides.end(); ++o) {
        LoadContext::Scope p(part, o.key());
        const std::string path = CanonicalObjectPath(o.key());
        Object* obj = path.empty() || path == "." ? &instance : instance.Find(path);
        if (!obj) {
            part.Fail("the template has no object at the path '" + o.key() + "' (\"\" is the instance itself)");
            return ctx.Adopt(part);
        }
        const std::string shown = path.empty() || path == "." ? instance.Name() : instance.Name() + "/" + path;
        if (!ApplyOverride(*obj, shown, o.value(), part)) return ctx.Adopt(part);
    }
    if (!part.RunDeferred()) return ctx.Adopt(part);
    return true;
}

// One file of a chain of base scenes: how it is named, the file itself, and its text (a base's;
// the opened file's text is the caller's). Only the text is kept between the walk down the chain
// and the build: one file's parsed values at a time, however long the chain.
struct ChainLink {
    std::string name, full;
    std::string text;
};

// An error of the file at `level` of the chain as the files above it report it.
std::string AsReportedAbove(const std::vector<ChainLink>& chain, size_t level, std::string what) {
    for (size_t i = level; i-- > 0;) what = chain[i].name + " at /base: the base scene is bad: " + what;
    return what;
}

// Reads the chain of bases under the file, outermost first, without recursion: each file is
// parsed and its shape checked before its base is read. False with the message in `error`.
bool ReadChain(Scene& scene, const std::string& text, const std::string& fileName, std::vector<ChainLink>& chain,
               std::string& error) {
    auto fail = [&](size_t level, const std::string& what) {
        error = AsReportedAbove(chain, level, what);
        return false;
    };
    std::string name = fileName, current;
    for (;;) {
        const size_t level = chain.size();
        Json root;
        std::string parseError;
        if (!ParseJsonText(level == 0 ? text : current, name, root, parseError)) return fail(level, parseError);
        LoadContext ctx(scene, name);
        if (!root.is_object()) {
            ctx.Fail(std::string("a scene file is an object {\"objects\": [...]}, got ") + JsonKindName(root));
            return fail(level, ctx.Error());
        }
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects" && it.key() != "base" && it.key() != "overrides") {
                LoadContext::Scope k(ctx, it.key());
                ctx.Fail("unknown key '" + it.key() + "' in a scene file (base, overrides, objects)");
                return fail(level, ctx.Error());
            }
        if (root.contains("overrides") && !root.contains("base")) {
            LoadContext::Scope k(ctx, "overrides");
            ctx.Fail("overrides change a base scene, and this file names no \"base\"");
            return fail(level, ctx.Error());
        }
        std::string full;
        if (!Assets::Resolve(name, full)) full = name;
        const bool hasBase = root.contains("base");
        std::string basePath;
        if (hasBase) {
            LoadContext::Scope k(ctx, "base");
            if (!FieldCodec<std::string>::Read(root["base"], basePath, ctx)) return fail(level, ctx.Error());
        }
        chain.push_back({name, full, level == 0 ? std::string() : std::move(current)});
        if (!hasBase) return true;

        LoadContext::Scope k(ctx, "base");
        std::string baseFull;
        if (!Assets::Resolve(basePath, baseFull)) baseFull = basePath; // ReadText below says what is wrong
        for (size_t i = 0; i < chain.size(); ++i)
            if (chain[i].full == baseFull) {
                std::string cycle;
                for (size_t n = i; n < chain.size(); ++n) cycle += chain[n].name + " -> ";
                ctx.Fail("the bases make a cycle: " + cycle + basePath);
                return fail(level, ctx.Error());
            }
        if (chain.size() > kMaxBaseDepth) {
            // Said by the file that was opened, with the whole chain: no file in it is wrong alone.
            std::string names;
            for (const ChainLink& l : chain) names += l.name + " -> ";
            error = fileName + " at /base: the base scenes go more than " + std::to_string(kMaxBaseDepth) +
                    " deep: " + names + basePath;
            return false;
        }
        std::string readError;
        if (!Assets::ReadText(basePath, current, readError)) {
            ctx.Fail(readError);
            return fail(level, ctx.Error());
        }
        name = basePath;
    }
}

// Builds a scene file: its chain of bases first (innermost first), each file's overrides on what
// the files under it made, then its own objects. Every file of the chain draws on one budget.
bool LoadScene(Scene& scene, const std::string& text, const std::string& fileName, std::string& error) {
    std::vector<ChainLink> chain;
    if (!ReadChain(scene, text, fileName, chain, error)) return false;
    LoadContext::Budget budget;
    for (size_t level = chain.size(); level-- > 0;) {
        ChainLink& link = chain[level];
        Json root;
        if (!ParseJsonText(level == 0 ? text : link.text, link.name, root, error)) {
            error = AsReportedAbove(chain, level, error);
            return false;
        }
        std::string().swap(link.text);
        LoadContext ctx(scene, link.name, budget);
        bool ok = true;
        if (root.contains("overrides")) ok = ReadOverrides(scene, root["overrides"], ctx);
        if (ok && root.contains("objects")) {
            LoadContext::Scope k(ctx, "objects");
            const Json& objects = root["objects"];
            ok = ExpectKind(objects, objects.is_array(), "an array of objects", ctx);
            for (size_t i = 0; ok && i < objects.size(); ++i) {
                LoadContext::Scope s(ctx, i);
                Object* made = nullptr;
                ok = ReadObject(objects[i], nullptr, ctx, made, 0);
            }
        }
        ok = ok && ctx.RunDeferred();
        if (!ok) {
            error = AsReportedAbove(chain, level, ctx.Error());
            return false;
        }
    }
    return true;
}

// Runs the content checks of every component under `root` (every root of the scene when null).
bool CheckContent(const Scene& scene, const Object* root, const std::string& fileName, std::string& error) {
    std::string problem;
    auto visit = [&](const Object& o) {
        if (!problem.empty()) return false;
        for (const auto& c : o.Components()) {
            for (const ClassInfo* cls = c->Class(); cls && problem.empty(); cls = cls->base) {
                if (!cls->contentCheck) continue;
                std::string why = cls->contentCheck(*c);
                if (!why.empty()) problem = fileName + ": " + c->Class()->name + " on '" + o.Path() + "': " + why;
            }
            if (!problem.empty()) return false;
        }
        return true;
    };
    if (root) {
        std::function<void(const Object&)> walk = [&](const Object& o) {
            if (!visit(o)) return;
            for (const auto& child : o.Children()) walk(*child);
        };
        walk(*root);
    } else {
        scene.Walk([&](Object& o) { return visit(o); });
    }
    if (problem.empty()) return true;
    error = problem;
    return false;
}

} // namespace

bool LoadSceneText(Scene& scene, const std::string& text, const std::string& fileName, std::string& error) {
    // Checked once the whole file (its bases and overrides included) is built: a base scene may
    // leave to the file on it what its own content needs.
    return LoadScene(scene, text, fileName, error) && CheckContent(scene, nullptr, fileName, error);
}

bool LoadSceneFile(Scene& scene, const std::string& assetPath, std::string& error) {
    std::string text;
    if (!Assets::ReadText(assetPath, text, error)) return false;
    return LoadSceneText(scene, text, assetPath, error);
}

bool Template::Load(const std::string& assetPath, Template& out, std::string& error) {
    auto& cache = TemplateCache();
    // Keyed by the file itself: the same name under another assets folder is another template.
    std::string full;
    if (!Assets::Resolve(assetPath, full)) full = assetPath; // ReadText below says what is wrong
    if (auto it = cache.find(full); it != cache.end()) {
        out.path = assetPath;
        out.json = it->second;
        return true;
    }
    std::string text;
    if (!Assets::ReadText(assetPath, text, error)) return false;
    Template parsed;
    if (!Parse(text, assetPath, parsed, error)) return false;
    cache[full] = parsed.json;
    out = std::move(parsed);
    return true;
}

void Template::ClearCache() { TemplateCache().clear(); }

bool Template::Parse(const std::string& text, const std::string& assetPath, Template& out, std::string& error) {
    Json root;
    if (!ParseJsonText(text, assetPath, root, error)) return false;
    if (!root.is_object() || !root.contains("object") || root.size() != 1) {
        error = assetPath + " at /: a template file is an object {\"object\": {...}}";
        return false;
    }
    out.path = assetPath;
    out.json = std::make_shared<const Json>(std::move(root["object"]));
    return true;
}

Object* Instantiate(Scene& scene, const Template& tmpl, const Vec3& position, const Quat& rotation, Object* parent) {
    if (!tmpl) {
        Log::Error("Data: Instantiate was given no template");
        return nullptr;
    }
    // Built under an inactive holder so no callback runs until the whole instance is sound.
    Object* holder = scene.CreateObject("(instantiating)", parent);
    holder->SetActive(false);
    LoadContext ctx(scene, tmpl.path);
    Object* made = nullptr;
    bool ok = ReadObject(*tmpl.json, holder, ctx, made, 0);
    if (ok) {
        ctx.SetRoot(made);
        ok = ctx.RunDeferred();
    }
    std::string contentError;
    if (ok && !CheckContent(scene, made, tmpl.path, contentError)) {
        Log::Error("Data: " + contentError);
        scene.DestroyNow(holder);
        return nullptr;
    }
    if (!ok) {
        Log::Error("Data: " + ctx.Error());
        scene.DestroyNow(holder);
        return nullptr;
    }
    // The holder sits at the parent's origin, so this is the world pose; keeping it while moving
    // out of the holder makes the instance active and creates its components already in place.
    made->SetPosition(position);
    made->SetRotation(rotation);
    made->SetParent(parent, true);
    scene.DestroyNow(holder);
    // Reparenting out of the inactive holder has created its components.
    return made;
}

} // namespace dr

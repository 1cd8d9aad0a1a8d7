#include "engine/data/ScenePrefetch.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/data/Assets.h"
#include "engine/data/JsonText.h"
#include "engine/data/SceneFile.h"

namespace dr {

namespace {

using Json = nlohmann::json;

// The loader of a field's value (the field itself, or each element of a list of them).
const FieldType* AssetType(const FieldType& t) {
    if (t.loadAsset) return &t;
    if (t.kind == FieldKind::List && t.element && t.element->loadAsset) return t.element;
    return nullptr;
}

} // namespace

ScenePrefetch::ScenePrefetch(const std::string& assetPath) { ListFile(assetPath, false); }

void ScenePrefetch::ListFile(const std::string& assetPath, bool isTemplate) {
    if (m_nesting >= kMaxListedNesting) return;
    if (std::find(m_files.begin(), m_files.end(), assetPath) != m_files.end()) return; // a cycle, or listed
    m_files.push_back(assetPath);
    struct Nested {
        int& n;
        explicit Nested(int& d) : n(++d) {}
        ~Nested() { --n; }
    } nested(m_nesting);
    std::string error;
    if (isTemplate) {
        // Through the template cache: the build reads the same parsed file.
        Template t;
        if (Template::Load(assetPath, t, error) && t.json) Visit(*t.json);
        return;
    }
    std::string text;
    Json root;
    if (!Assets::ReadText(assetPath, text, error) || !ParseJsonText(text, assetPath, root, error)) return;
    Visit(root);
}

void ScenePrefetch::Visit(const Json& j) {
    if (j.is_array()) {
        for (const Json& v : j) Visit(v);
        return;
    }
    if (!j.is_object()) return;
    // A base scene is built first, so its assets come first.
    if (auto b = j.find("base"); b != j.end() && b->is_string()) ListFile(b->get<std::string>(), false);
    if (auto t = j.find("template"); t != j.end() && t->is_string()) ListFile(t->get<std::string>(), true);
    auto cls = j.find("class");
    auto fields = j.find("fields");
    if (cls != j.end() && cls->is_string() && fields != j.end() && fields->is_object())
        ListFields(cls->get<std::string>(), *fields);
    // "overrides": { "<object path>": { "<class>": { "<field>": value } } }
    if (auto o = j.find("overrides"); o != j.end() && o->is_object())
        for (const auto& [path, classes] : o->items())
            if (classes.is_object())
                for (const auto& [className, values] : classes.items())
                    if (values.is_object()) ListFields(className, values);
    for (const auto& [key, value] : j.items())
        if (key != "fields" && key != "overrides" && (value.is_object() || value.is_array())) Visit(value);
}

void ScenePrefetch::ListFields(const std::string& className, const Json& fields) {
    const ClassInfo* cls = Registry::Instance().Find(className);
    if (!cls || !cls->create) return;
    for (const auto& [name, value] : fields.items()) {
        const FieldInfo* field = cls->FindField(name);
        if (field && field->type && field->assetKind >= 0 && !AssetType(*field->type)) {
            if (value.is_string()) {
                AddCheck(field->assetKind, value.get<std::string>());
            } else if (value.is_array()) {
                for (const Json& v : value)
                    if (v.is_string()) AddCheck(field->assetKind, v.get<std::string>());
            }
            continue;
        }
        if (!field || !field->type || !AssetType(*field->type)) continue;
        if (value.is_string()) {
            Add(*cls, *field, value.get<std::string>());
        } else if (value.is_array()) {
            for (const Json& v : value)
                if (v.is_string()) Add(*cls, *field, v.get<std::string>());
        }
    }
}

void ScenePrefetch::AddCheck(int kind, const std::string& name) {
    if (name.empty()) return; // "none", where a field allows it
    for (const Entry& e : m_entries)
        if (!e.field && e.checkKind == kind && e.name == name) return;
    Entry e;
    e.checkKind = kind;
    e.name = name;
    e.bytes = kCheckBytes;
    m_totalBytes += e.bytes;
    m_entries.push_back(std::move(e));
}

void ScenePrefetch::Add(const ClassInfo& cls, const FieldInfo& field, const std::string& name) {
    const FieldType& type = *AssetType(*field.type);
    for (const Entry& e : m_entries)
        if (e.field && AssetType(*e.field->type) == &type && e.name == name) return;
    Entry e;
    e.cls = &cls;
    e.field = &field;
    e.name = name;
    std::string full, error;
    if (type.assetKind >= 0 && Assets::ResolveAsset(AssetKind(type.assetKind), name, full, error)) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(full, ec);
        if (!ec) e.bytes = size_t(size);
    }
    m_totalBytes += e.bytes;
    m_entries.push_back(std::move(e));
}

void ScenePrefetch::Read(const Entry& e) {
    if (!e.field) {
        std::string full, error;
        Assets::ResolveAsset(AssetKind(e.checkKind), e.name, full, error);
        return;
    }
    // A scratch component of the class holds the value the field's loader makes; what counts
    // is that the loader's cache now has the file.
    std::unique_ptr<Component> scratch = e.cls->create();
    void* at = e.field->at(*scratch);
    const FieldType& t = *e.field->type;
    std::string error;
    if (t.loadAsset) {
        t.loadAsset(at, &e.name, error);
    } else {
        t.resize(at, 1);
        t.element->loadAsset(t.at(at, 0), &e.name, error);
    }
}

std::vector<std::string> ScenePrefetch::Names() const {
    std::vector<std::string> out;
    for (const Entry& e : m_entries) out.push_back(e.name);
    return out;
}

bool ScenePrefetch::ReadBytes(size_t bytes) {
    size_t read = 0;
    while (m_next < m_entries.size()) {
        const Entry& e = m_entries[m_next];
        // The split nearest the share asked for: a file that would overshoot it by more than
        // half its size waits for the next call (one file at least is read).
        if (read > 0 && read + e.bytes / 2 > bytes) break;
        Read(e);
        ++m_next;
        read += e.bytes;
        m_doneBytes += e.bytes;
        if (read >= bytes) break;
    }
    return m_next == m_entries.size();
}

} // namespace dr

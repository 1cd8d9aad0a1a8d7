/*
 * Keeps the state of one file's load: the place being read, work put off until the objects exist,
 * values already written and the count of things made. Readers push and pop the place through
 * Scope while they walk the JSON, and errors, deferred work and claims each record it. Whoever
 * builds the objects must call RunDeferred afterwards, or the references stay unresolved.
 */
#include "engine/data/LoadContext.h"

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace dr {

std::string DataReader::Pointer() const {
    if (m_pointer.empty()) return "/";
    std::string out;
    for (const std::string& t : m_pointer) {
        out += '/';
        // Escapes keep a key that holds '/' as one step: the key "Room/Lamp" under overrides gives
        // "/overrides/Room~1Lamp".
        for (char c : t) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
    }
    return out;
}

// Must be called while the Scopes of the faulty value are still alive, since the place is taken
// from them here. Later failures leave the first message as it is.
bool DataReader::Fail(const std::string& what) {
    if (m_error.empty()) m_error = m_file + " at " + Pointer() + ": " + what;
    return false;
}

void LoadContext::Defer(std::function<bool(LoadContext&)> resolve) {
    m_deferred.push_back({m_pointer, std::move(resolve)});
}

bool LoadContext::RunDeferred() {
    auto saved = m_pointer;
    // Moved out so that a resolver may call Defer without changing the list being walked; what it
    // adds waits for another RunDeferred. After a failure the rest of this list is dropped.
    auto list = std::move(m_deferred);
    m_deferred.clear();
    for (auto& d : list) {
        m_pointer = d.pointer;
        if (!d.fn(*this)) {
            m_pointer = saved;
            return false;
        }
    }
    m_pointer = saved;
    return true;
}

std::string CanonicalObjectPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    size_t i = 0;
    while (i < path.size()) {
        if (path[i] == '/') {
            ++i;
            continue;
        }
        size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        if (!out.empty()) out += '/';
        out.append(path.substr(i, end - i));
        i = end;
    }
    return out;
}

// An object under the root hides one at the same path in the scene. Without a root, an empty path
// finds nothing.
Object* LoadContext::FindObject(std::string_view written) const {
    const std::string path = CanonicalObjectPath(written);
    if (m_root) {
        if (path.empty() || path == ".") return m_root;
        if (Object* o = m_root->Find(path)) return o;
    }
    return path.empty() ? nullptr : m_scene.FindPath(path);
}

bool LoadContext::ClaimField(const Component& target, const FieldInfo& field) {
    // emplace leaves an existing entry alone, so on a second claim it->second is still the first
    // place. Each context has its own map, so an instance's overrides may set a field that the
    // template's file already set.
    auto [it, fresh] = m_written.emplace(std::make_pair(&target, &field), Pointer());
    if (fresh) return true;
    return Fail(target.Class()->name + "." + field.name + " of '" + target.GetObject().Path() +
                "' is set twice in this file: at " + it->second + " and here (two overrides of one field?)");
}

bool LoadContext::ClaimObjectValue(const Object& target, const std::string& key) {
    auto [it, fresh] = m_writtenObjectValues.emplace(std::make_pair(&target, key), Pointer());
    if (fresh) return true;
    return Fail("'" + key + "' of '" + target.Path() + "' is set twice in this file: at " + it->second +
                " and here (two overrides of one object?)");
}

bool LoadContext::CountObject() {
    // The 10000th object passes and the 10001st is refused. The count is never lowered here, so
    // later calls on the same budget fail too.
    if (++m_budget->objects <= kMaxObjectsPerLoad) return true;
    return Fail("the load would make more than " + std::to_string(kMaxObjectsPerLoad) +
                " objects, counting the scene's bases and every template included (templates that include "
                "each other over and over?)");
}

bool LoadContext::CountComponent() {
    if (++m_budget->components <= kMaxComponentsPerLoad) return true;
    return Fail("the load would make more than " + std::to_string(kMaxComponentsPerLoad) + " components");
}

} // namespace dr

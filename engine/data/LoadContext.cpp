#include "engine/data/LoadContext.h"

#include "engine/core/Scene.h"

namespace dr {

std::string DataReader::Pointer() const {
    if (m_pointer.empty()) return "/";
    std::string out;
    for (const std::string& t : m_pointer) {
        out += '/';
        for (char c : t) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
    }
    return out;
}

bool DataReader::Fail(const std::string& what) {
    if (m_error.empty()) m_error = m_file + " at " + Pointer() + ": " + what;
    return false;
}

void LoadContext::Defer(std::function<bool(LoadContext&)> resolve) {
    m_deferred.push_back({m_pointer, std::move(resolve)});
}

bool LoadContext::RunDeferred() {
    auto saved = m_pointer;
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

Object* LoadContext::FindObject(std::string_view path) const {
    if (m_root) {
        if (path.empty() || path == ".") return m_root;
        if (Object* o = m_root->Find(path)) return o;
    }
    return m_scene.FindPath(path);
}

bool LoadContext::CountObject() {
    if (++m_budget->objects <= kMaxObjectsPerLoad) return true;
    return Fail("the load would make more than " + std::to_string(kMaxObjectsPerLoad) +
                " objects (templates that include each other over and over?)");
}

bool LoadContext::CountComponent() {
    if (++m_budget->components <= kMaxComponentsPerLoad) return true;
    return Fail("the load would make more than " + std::to_string(kMaxComponentsPerLoad) + " components");
}

} // namespace dr

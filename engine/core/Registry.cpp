/*
 * Keeps one entry per component class and finds it by C++ type or by registered name. Ensure makes
 * the entry, which the type map owns; SetName then adds a name pointing at that same entry. Field
 * and operation lookups start at a class and climb its base links.
 */
#include "engine/core/Registry.h"

#include <cxxabi.h>

#include "engine/core/Log.h"
#include "engine/core/Object.h"

#include <cstdlib>

namespace dr {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "a boolean";
    case ArgKind::Int: return "an integer";
    case ArgKind::Float: return "a number";
    case ArgKind::String: return "a text";
    case ArgKind::Object: return "an object path";
    }
    return "?";
}

// The class itself is searched before its bases, so a derived field hides a base field of the same
// name.
const FieldInfo* ClassInfo::FindField(std::string_view field) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const FieldInfo& f : c->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const OperationInfo* ClassInfo::FindOperation(std::string_view op) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const OperationInfo& o : c->operations)
            if (o.name == op) return &o;
    return nullptr;
}

Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

const ClassInfo* Registry::Find(std::string_view name) const {
    auto it = m_byName.find(std::string(name));
    return it == m_byName.end() ? nullptr : it->second;
}

const ClassInfo* Registry::Find(std::type_index type) const {
    auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : it->second.get();
}

// A new entry is filled before it is stored; an existing one is returned without calling `init`.
// Entries sit on the heap, so the reference survives rehashing as more classes arrive.
ClassInfo& Registry::Ensure(std::type_index type, const std::function<void(ClassInfo&)>& init) {
    auto it = m_byType.find(type);
    if (it != m_byType.end()) return *it->second;
    auto info = std::make_unique<ClassInfo>();
    info->type = type;
    init(*info);
    ClassInfo& ref = *info;
    m_byType.emplace(type, std::move(info));
    return ref;
}

bool Registry::SetName(ClassInfo& cls, std::string name) {
    auto it = m_byName.find(name);
    if (it != m_byName.end() && it->second != &cls) {
        Log::Error("Registry: the class name '" + name + "' is taken by " + detail::Demangle(it->second->type.name()) +
                   "; registering " + detail::Demangle(cls.type.name()) + " under it is refused");
        return false;
    }
    // On a rename the old key goes only if it points at this class: the default name from ClassOf
    // was not put in m_byName, and another class may hold it.
    if (!cls.name.empty() && cls.name != name) {
        auto old = m_byName.find(cls.name);
        if (old != m_byName.end() && old->second == &cls) m_byName.erase(old);
    }
    cls.name = std::move(name);
    m_byName[cls.name] = &cls;
    return true;
}

std::vector<const ClassInfo*> Registry::All() const {
    std::vector<const ClassInfo*> out;
    for (auto& [name, cls] : m_byName) out.push_back(cls);
    return out;
}

namespace detail {
Component* FirstComponent(const Object& o, bool (*is)(const Component&)) {
    for (Component* c : o.GetComponents<Component>())
        if (is(*c)) return c;
    return nullptr;
}

std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = (status == 0 && out) ? out : name;
    std::free(out);
    // Keeps what follows the last "::", so "dr::Door" gives "Door".
    auto colon = result.rfind("::");
    return colon == std::string::npos ? result : result.substr(colon + 2);
}
} // namespace detail

} // namespace dr

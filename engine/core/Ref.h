#pragma once
// Weak handles. A Ref<T> points at an object or component that the scene owns and can say
// "gone" once its target is destroyed (a collected paper, an emptied slot, a replaced scene),
// instead of dangling. Copying is cheap; reading the pointer checks the target's life token.
#include <cassert>
#include <memory>
#include <vector>

namespace dr {

// Shared by everything a Ref can point at: the token dies with the target.
class Lifetime {
public:
    Lifetime() : m_token(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    const std::weak_ptr<char> Token() const { return m_token; }
    bool Alive() const { return m_token != nullptr; }
    // Called when the target is destroyed; every Ref to it reports gone from now on.
    void End() { m_token.reset(); }

private:
    std::shared_ptr<char> m_token;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <class U>
    Ref(const Ref<U>& other) : m_ptr(other.m_ptr), m_token(other.m_token) {}

    void Reset(T* target = nullptr) {
        m_ptr = target;
        m_token = target ? target->GetLifetime().Token() : std::weak_ptr<char>();
    }
    // The target, or nullptr when none was set or it has been destroyed.
    T* Get() const { return (m_ptr && !m_token.expired()) ? m_ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "Ref: the target is not set or has been destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    // True when a target was set and has since been destroyed.
    bool IsGone() const { return m_ptr && m_token.expired(); }

private:
    template <class U>
    friend class Ref;
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_token;
};

// Handles to many targets, some of which may be gone.
template <class T>
std::vector<Ref<T>> RefsTo(const std::vector<T*>& targets) {
    return std::vector<Ref<T>>(targets.begin(), targets.end());
}
// The targets still alive, in order (gone ones and empty handles left out).
template <class T>
std::vector<T*> Alive(const std::vector<Ref<T>>& refs) {
    std::vector<T*> out;
    out.reserve(refs.size());
    for (const Ref<T>& r : refs)
        if (T* t = r.Get()) out.push_back(t);
    return out;
}

} // namespace dr

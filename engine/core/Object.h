#pragma once
// Scene objects: a named node in the scene's hierarchy with a transform, an active flag, a tag,
// a render layer and the components attached to it. The scene owns every object; an object owns
// its children and its components.
//
// Transforms: local position / rotation / scale are relative to the parent; the world getters
// and setters compose the chain (scale is applied to child positions, rotations compose without
// skew). Forward/right/up are the world rotation applied to +Z / +X / +Y.
//
// Active: ActiveSelf() is the object's own flag; ActiveInHierarchy() is true when it and every
// ancestor is active. Callbacks only reach components of objects active in hierarchy.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace dr {

class Scene;
struct ClassInfo;

// Told when an object's world transform changes (its own local values, SetParent, or any
// ancestor's change) or its layer does: what a physics body that follows the object listens to
// instead of comparing the transform every frame. Called at the change, so keep it cheap (mark
// and queue); it must not change the hierarchy.
class ObjectListener {
public:
    virtual void OnObjectChanged() = 0;

protected:
    ~ObjectListener() = default;
};

class Object {
public:
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Scene& GetScene() const { return *m_scene; }
    const Lifetime& GetLifetime() const { return m_life; }
    bool IsDestroyed() const { return m_destroyed; }

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return m_tag == tag; }
    // Render layer 0..31; cameras draw the layers in their mask.
    int Layer() const { return m_layer; }
    void SetLayer(int layer) {
        if (m_layer == layer) return;
        m_layer = layer;
        for (ObjectListener* l : m_listeners) l->OnObjectChanged();
    }

    // --- hierarchy ---
    Object* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Object>>& Children() const { return m_children; }
    size_t ChildCount() const { return m_children.size(); }
    Object* Child(size_t index) const { return index < m_children.size() ? m_children[index].get() : nullptr; }
    // Moves this object under `parent` (nullptr: a root of its scene) at the end of its children.
    // keepWorld keeps the world position and rotation; otherwise the local values are kept.
    void SetParent(Object* parent, bool keepWorld = true);
    // Position among its siblings (roots: among the scene's roots); 0 is drawn and found first.
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(SIZE_MAX); }
    // A descendant by a path of names relative to this object ("Panel/Button"); nullptr if none.
    Object* Find(std::string_view path) const;
    // "Root/Child/Grandchild": how data files name this object.
    std::string Path() const;
    bool IsChildOf(const Object* ancestor) const;

    // --- transform ---
    const Vec3& LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vec3& p) {
        m_localPosition = p;
        Moved();
    }
    const Quat& LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quat& q) {
        m_localRotation = glm::normalize(q);
        Moved();
    }
    const Vec3& LocalScale() const { return m_localScale; }
    void SetLocalScale(const Vec3& s) {
        m_localScale = s;
        Moved();
    }
    Vec3 LocalEulerAngles() const { return ToEuler(m_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) {
        m_localRotation = FromEuler(degrees);
        Moved();
    }

    Vec3 Position() const;
    void SetPosition(const Vec3& world);
    Quat Rotation() const;
    void SetRotation(const Quat& world);
    Vec3 EulerAngles() const { return ToEuler(Rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(FromEuler(degrees)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q) {
        SetPosition(p);
        SetRotation(q);
    }
    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }
    Mat4 LocalToWorld() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    // Turns by `degrees` about an axis given in this object's own frame (local) or in the world.
    void RotateLocal(const Vec3& axis, float degrees);
    void RotateWorld(const Vec3& axis, float degrees);

    // --- listeners (ObjectListener above) ---
    // A listener is told of this object's changes until it is removed; remove it before it
    // goes (a component: in OnDestroy, while the hierarchy still stands).
    void AddListener(ObjectListener* listener);
    void RemoveListener(ObjectListener* listener);

    // --- active flag ---
    bool ActiveSelf() const { return m_activeSelf; }
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    // Deactivating stops the timed sequences of its components and disables them; activating an
    // object that was never active creates its components (and its children's).
    void SetActive(bool active);

    // --- components ---
    template <class T> T* AddComponent();
    Component* AddComponent(const ClassInfo& cls);
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
    // The first component of class T (or derived) on this object, nullptr if none.
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // On this object or the nearest ancestor that has one (active or not).
    template <class T> T* GetComponentInParent() const;
    // On this object or the first descendant in scene order that has one.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    // The first component whose class is named `className`, nullptr if none.
    Component* GetComponentByClass(std::string_view className) const;

private:
    friend class Scene;
    Object(Scene& scene, std::string name) : m_scene(&scene), m_name(std::move(name)) {}
    void AttachComponent(std::unique_ptr<Component> c, const ClassInfo* cls);
    std::vector<std::unique_ptr<Object>>& SiblingList();
    // The world transform changed: listeners here and below hear of it (nothing to do, and no
    // walk, where nobody listens).
    void Moved() {
        if (m_listenersBelow) TellMoved();
    }
    void TellMoved();
    void CountListeners(int delta);

    Scene* m_scene;
    Lifetime m_life;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    Object* m_parent = nullptr;
    std::vector<std::unique_ptr<Object>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_localPosition{0.f};
    Quat m_localRotation{1.f, 0.f, 0.f, 0.f};
    Vec3 m_localScale{1.f};
    std::vector<ObjectListener*> m_listeners;
    uint32_t m_listenersBelow = 0; // listeners on this object and its descendants
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false; // set by the scene once the object is placed in it
    bool m_destroyed = false;
};

// ---- templates ----

template <class T>
T* Object::GetComponent() const {
    for (auto& c : m_components)
        if (!c->m_destroyed)
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : m_components)
        if (!c->m_destroyed)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* Object::GetComponentInParent() const {
    for (const Object* o = this; o; o = o->m_parent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : m_children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return m_object->GetComponent<T>();
}

template <class T>
T* Component::GetComponentInParent() const {
    return m_object->GetComponentInParent<T>();
}

} // namespace dr

#include "engine/core/Registry.h"

namespace dr {
template <class T>
T* Object::AddComponent() {
    return static_cast<T*>(AddComponent(ClassOf<T>()));
}
} // namespace dr

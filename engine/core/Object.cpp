/*
 * Implements the scene tree: ownership, lookup by path, transforms, change listeners and
 * components. A parent owns its children and the scene owns the roots, so moving an object means
 * handing its unique_ptr from one sibling list to another. Only local transforms are used as
 * state; world values are worked out by walking up the parents. Listener counts are kept along the
 * same chain, so a change can skip subtrees where nobody listens. Activity and new components are
 * passed on to the scene.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Scene.h"

namespace dr {

Object::~Object() {
    // The subtree goes without recursion (a chain of thousands of objects, such as a model's
    // bones, would otherwise take a stack frame per level), in the order recursion would take:
    // an object's components, then its children's, first child first.
    m_components.clear();
    std::vector<std::unique_ptr<Object>> stack;
    // Pushed in reverse so that the first child is popped first. With children A (holding A1) and
    // B, the stack gives A, A1, B.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) stack.push_back(std::move(*it));
    m_children.clear();
    while (!stack.empty()) {
        std::unique_ptr<Object> o = std::move(stack.back());
        stack.pop_back();
        o->m_components.clear();
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(std::move(*it));
        // With its lists emptied, `o` has nothing left to descend into when its own destructor
        // runs at the end of this pass.
        o->m_children.clear();
    }
}

void Object::SetTag(std::string tag) { m_tag = std::move(tag); }

// The list that owns this object. It follows m_parent, so ask again after changing the parent.
std::vector<std::unique_ptr<Object>>& Object::SiblingList() {
    return m_parent ? m_parent->m_children : m_scene->m_roots;
}

// Puts the object last among its new siblings. With keepWorld, world position and rotation survive
// but scale does not: the local scale stays and the new parent's scale applies. A null parent
// makes it a root.
void Object::SetParent(Object* parent, bool keepWorld) {
    assert(!m_destroyed && "SetParent on a destroyed object");
    if (parent == m_parent) return;
    // A cycle would make the walks up the parents endless; where asserts are compiled out, the
    // call changes nothing.
    for (Object* p = parent; p; p = p->m_parent)
        if (p == this) {
            assert(false && "SetParent: an object cannot become its own descendant");
            return;
        }
    // Must be read while the old parent is still in place.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    const int listeners = int(m_listenersBelow);
    if (listeners) CountListeners(-listeners); // leaves the old ancestors' counts
    auto& from = SiblingList();
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    assert(it != from.end());
    // Take ownership before erasing; erasing a slot that still held the pointer would delete this
    // object.
    std::unique_ptr<Object> self = std::move(*it);
    from.erase(it);
    m_parent = parent;
    SiblingList().push_back(std::move(self));
    if (listeners) CountListeners(listeners);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    Moved();
    m_scene->RefreshActive(this, parent ? parent->m_activeInHierarchy : true);
}

size_t Object::SiblingIndex() const {
    auto& list = const_cast<Object*>(this)->SiblingList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void Object::SetSiblingIndex(size_t index) {
    auto& list = SiblingList();
    size_t from = SiblingIndex();
    // The list holds at least this object, so size() - 1 cannot wrap below zero.
    index = std::min(index, list.size() - 1);
    if (from == index) return;
    std::unique_ptr<Object> self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    // The index counts positions after the removal: moving A to 2 in A, B, C, D gives B, C, A, D.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

// Names are relative to this object, and an empty path returns the object itself. Among children
// of the same name only the first live one is followed, with no return to the others if the rest
// of the path fails there.
Object* Object::Find(std::string_view path) const {
    const Object* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (auto& c : cur->m_children)
            if (!c->m_destroyed && c->m_name == part) {
                next = c.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Object*>(cur);
}

// Starts with the root's own name, which Find called on that root does not expect.
std::string Object::Path() const {
    return m_parent ? m_parent->Path() + "/" + m_name : m_name;
}

// True at any depth, not just for the direct parent; an object is not a child of itself.
bool Object::IsChildOf(const Object* ancestor) const {
    for (const Object* p = m_parent; p; p = p->m_parent)
        if (p == ancestor) return true;
    return false;
}

Mat4 Object::LocalToWorld() const {
    Mat4 local = Compose(m_localPosition, m_localRotation, m_localScale);
    return m_parent ? m_parent->LocalToWorld() * local : local;
}

Vec3 Object::Position() const {
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void Object::SetPosition(const Vec3& world) {
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Moved();
}

Quat Object::Rotation() const {
    return m_parent ? glm::normalize(m_parent->Rotation() * m_localRotation) : m_localRotation;
}

void Object::SetRotation(const Quat& world) {
    m_localRotation = m_parent ? glm::normalize(glm::inverse(m_parent->Rotation()) * world) : glm::normalize(world);
    Moved();
}

// Scales, rotates, then shifts, and lets the parent do the same. With scale 2, no rotation and
// position (5, 0, 0), a root maps (1, 0, 0) to (7, 0, 0).
Vec3 Object::TransformPoint(const Vec3& local) const {
    Vec3 p = m_localPosition + m_localRotation * (m_localScale * local);
    return m_parent ? m_parent->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, starting at the root. An axis with zero scale has no inverse
// and yields 0 instead of infinity or NaN.
Vec3 Object::InverseTransformPoint(const Vec3& world) const {
    Vec3 p = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Vec3 unrotated = glm::inverse(m_localRotation) * (p - m_localPosition);
    auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    return {safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
            safeDiv(unrotated.z, m_localScale.z)};
}

void Object::RotateLocal(const Vec3& axis, float degrees) {
    // Multiplying on the right turns about the object's own axes; RotateWorld multiplies on the
    // left to turn about the world's.
    m_localRotation = glm::normalize(m_localRotation * AngleAxis(degrees, axis));
    Moved();
}

void Object::RotateWorld(const Vec3& axis, float degrees) {
    SetRotation(AngleAxis(degrees, axis) * Rotation());
}

void Object::AddListener(ObjectListener* listener) {
    m_listeners.push_back(listener);
    CountListeners(1);
}

// Removes one registration, so a listener added twice must be removed twice. An unknown one
// returns early, which keeps the ancestors' counts matched to the lists.
void Object::RemoveListener(ObjectListener* listener) {
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it == m_listeners.end()) return;
    m_listeners.erase(it);
    CountListeners(-1);
}

// Keeps m_listenersBelow equal to the listeners on an object plus those on its descendants, by
// applying the change here and on each ancestor.
void Object::CountListeners(int delta) {
    for (Object* o = this; o; o = o->m_parent) o->m_listenersBelow = uint32_t(int(o->m_listenersBelow) + delta);
}

// OnObjectChanged must not add or remove listeners on this object or change its children, since
// both loops run over the live vectors.
void Object::TellMoved() {
    for (ObjectListener* l : m_listeners) l->OnObjectChanged();
    for (auto& child : m_children)
        if (child->m_listenersBelow) child->TellMoved();
}

void Object::SetActive(bool active) {
    if (m_destroyed || m_activeSelf == active) return;
    m_activeSelf = active;
    // The parent's effective state goes along because an object under an inactive parent stays
    // inactive whatever its own flag says.
    m_scene->RefreshActive(this, m_parent ? m_parent->m_activeInHierarchy : true);
}

Component* Object::AddComponent(const ClassInfo& cls) {
    assert(cls.create && "AddComponent: the class cannot be made (abstract?)");
    std::unique_ptr<Component> c = cls.create();
    Component* raw = c.get();
    AttachComponent(std::move(c), &cls);
    return raw;
}

// `cls` must not be null and must outlive the component, which keeps the pointer. The fields are
// filled before the scene is told, so OnComponentAdded receives a component that already knows its
// object, class and order.
void Object::AttachComponent(std::unique_ptr<Component> c, const ClassInfo* cls) {
    c->m_object = this;
    c->m_class = cls;
    c->m_order = cls->order;
    c->m_hasFrame = cls->hasFrame;
    Component* raw = c.get();
    m_components.push_back(std::move(c));
    m_scene->OnComponentAdded(raw);
}

// Also matches by base class: asking for a base's name returns the first live component derived
// from it, in the order they were attached.
Component* Object::GetComponentByClass(std::string_view className) const {
    for (auto& c : m_components) {
        if (c->m_destroyed) continue;
        for (const ClassInfo* k = c->m_class; k; k = k->base)
            if (k->name == className) return c.get();
    }
    return nullptr;
}

} // namespace dr

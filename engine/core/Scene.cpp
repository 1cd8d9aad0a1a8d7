/*
 * Runs the life of a scene's objects and components, from creation to destruction. While the scene
 * is building, components are only listed; FinishBuild then settles the active flags and creates
 * them. CreateComponents, ActivateComponent and RunStarts move a component through m_created,
 * m_live and m_started, and RunFrames calls those that are live and started. Destroying a target
 * ends its life token but parks its memory in a graveyard until FlushDestroyed or Close, because
 * running callbacks may still hold raw pointers to it.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"

namespace dr {


// --- Component members that need the scene ---

Scene& Component::GetScene() const { return m_object->GetScene(); }
const Time& Component::GetTime() const { return GetScene().Services().GetTime(); }
Random& Component::GetRandom() const { return GetScene().Services().GetRandom(); }
std::string_view Component::ClassName() const { return m_class ? std::string_view(m_class->name) : "?"; }

// The flag is stored even when no callback can run yet; CreateComponents and RefreshActive read it
// once the component is created or its object turns active.
void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) return;
    m_enabled = enabled;
    Scene& scene = GetScene();
    if (!m_created || !m_object->ActiveInHierarchy() || scene.IsBuilding()) return;
    if (enabled) scene.ActivateComponent(this);
    else scene.DeactivateComponent(this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    if (m_destroyed || !m_object->ActiveInHierarchy()) {
        Log::Warning("Sequences: " + std::string(ClassName()) + " on '" + m_object->Name() +
                     "' cannot start a sequence while its object is inactive");
        return {};
    }
    return GetScene().Sequences().Start(this, std::move(sequence));
}

void Component::StopSequence(SequenceHandle handle) { GetScene().Sequences().Stop(handle); }
void Component::StopAllSequences() { GetScene().Sequences().StopAll(this); }
bool Component::IsSequenceRunning(SequenceHandle handle) const { return GetScene().Sequences().IsRunning(handle); }

// --- Scene ---

Scene::Scene(EngineServices& services, std::string name)
    : m_services(services), m_name(std::move(name)), m_scheduler(services.GetTime()) {}

Scene::~Scene() { Close(); }

// An object's own flag starts true, so its hierarchy flag is the parent's, or true for a root.
// OnComponentAdded reads it, so it must be right before components are attached.
Object* Scene::CreateObject(std::string name, Object* parent) {
    auto obj = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object* raw = obj.get();
    raw->m_parent = parent;
    raw->m_activeInHierarchy = parent ? parent->m_activeInHierarchy : true;
    (parent ? parent->m_children : m_roots).push_back(std::move(obj));
    return raw;
}

// Roots may share a name, so a failed search under one goes on to the next. For "A/B/C" the root
// must be "A" and Find gets "B/C".
Object* Scene::FindPath(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : m_roots) {
        if (r->m_destroyed || r->Name() != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (Object* o = r->Find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}

// A visitor returning false skips that object's children, but the walk goes on with its siblings.
void Scene::Walk(const std::function<bool(Object&)>& fn) const {
    // Index loops: a visitor may add objects; they are visited if they land after the cursor.
    std::function<void(const std::vector<std::unique_ptr<Object>>&)> visit =
        [&](const std::vector<std::unique_ptr<Object>>& list) {
            for (size_t i = 0; i < list.size(); ++i) {
                Object* o = list[i].get();
                if (o->m_destroyed) continue;
                if (fn(*o)) visit(o->m_children);
            }
        };
    visit(m_roots);
}

std::vector<Object*> Scene::FindWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    Walk([&](Object& o) {
        // Everything below an inactive object is inactive too, so the whole subtree can be
        // skipped.
        if (!o.ActiveInHierarchy()) return false;
        if (o.Tag() == tag) out.push_back(&o);
        return true;
    });
    return out;
}

Object* Scene::FindFirstWithTag(std::string_view tag) const {
    auto all = FindWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

// Lists the component under its exact runtime class and remembers the slot, which Unlist needs.
// Outside a build, on an active object, OnCreate and OnEnable can run before this returns.
void Scene::OnComponentAdded(Component* c) {
    c->m_serial = m_nextSerial++;
    ++m_componentCount;
    std::vector<Component*>& bucket = m_byClass[&typeid(*c)];
    c->m_bucket = &bucket;
    c->m_bucketSlot = bucket.size();
    bucket.push_back(c);
    if (c->m_hasFrame) {
        m_frameList.push_back(c);
        m_frameListDirty = true;
    }
    if (!m_building && c->m_object->ActiveInHierarchy()) CreateComponents({c});
}

// Removes in constant time by moving the last entry into the gap: unlisting a from [a, b, c]
// leaves [c, b], with c's slot now 0. A null bucket means it was already removed.
void Scene::Unlist(Component* c) {
    std::vector<Component*>* bucket = c->m_bucket;
    if (!bucket) return;
    Component* last = bucket->back();
    (*bucket)[c->m_bucketSlot] = last;
    last->m_bucketSlot = c->m_bucketSlot;
    bucket->pop_back();
    c->m_bucket = nullptr;
}

// Collects the components that `isA` accepts, in bucket order rather than scene order. False means
// there were more matches than kFewComponents allows, and `out` is then incomplete.
bool Scene::Listed(const std::type_info& t, bool (*isA)(Component*), bool liveOnly, std::vector<Component*>& out) const {
    auto& verdicts = m_isA[&t];
    for (const auto& [type, bucket] : m_byClass) {
        if (bucket.empty()) continue;
        auto v = verdicts.find(type);
        // All components in a bucket share one exact class, so testing the first settles the rest,
        // and the verdict is kept for later queries.
        if (v == verdicts.end()) v = verdicts.emplace(type, isA(bucket.front())).first;
        if (!v->second) continue;
        for (Component* c : bucket) {
            if (liveOnly && !(c->m_enabled && c->m_object->m_activeInHierarchy)) continue;
            if (out.size() == kFewComponents) return false;
            out.push_back(c);
        }
    }
    return true;
}

void Scene::SortInSceneOrder(std::vector<Component*>& list) {
    if (list.size() < 2) return;
    // Each component's place: its object's sibling positions from a root down, each plus one,
    // then 0 and its place on the object. Compared as words, an object's components come before
    // anything below it (0 sorts ahead of any child's position plus one), as a depth-first walk
    // finds them.
    struct Keyed {
        Component* c;
        std::vector<size_t> place;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(list.size());
    for (Component* c : list) {
        // The second component on the third child of the first root gets {1, 3, 0, 1}; that root's
        // own first component gets {1, 0, 0} and sorts ahead of it.
        Keyed k{c, {}};
        for (const Object* o = c->m_object; o; o = o->Parent()) k.place.push_back(o->SiblingIndex() + 1);
        std::reverse(k.place.begin(), k.place.end());
        const auto& comps = c->m_object->m_components;
        size_t slot = 0;
        while (slot < comps.size() && comps[slot].get() != c) ++slot;
        k.place.push_back(0);
        k.place.push_back(slot);
        keyed.push_back(std::move(k));
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.place < b.place; });
    for (size_t i = 0; i < list.size(); ++i) list[i] = keyed[i].c;
}

// Lower m_order goes first, and m_serial, the order of attachment, breaks ties. Each component is
// created and enabled before the next one's OnCreate, so later ones can rely on earlier ones.
void Scene::CreateComponents(const std::vector<Component*>& input) {
    std::vector<Component*> list = input;
    std::stable_sort(list.begin(), list.end(), [](const Component* a, const Component* b) {
        return a->m_order != b->m_order ? a->m_order < b->m_order : a->m_serial < b->m_serial;
    });
    for (Component* c : list) {
        // An earlier creation may have deactivated or destroyed this one's object.
        if (c->m_destroyed || c->m_created || !c->m_object->ActiveInHierarchy()) continue;
        // Set before OnCreate so that a SetEnabled call inside it already takes effect; the m_live
        // test below then avoids a second activation.
        c->m_created = true;
        c->OnCreate();
        if (!c->m_destroyed && c->m_enabled && c->m_object->ActiveInHierarchy() && !c->m_live) ActivateComponent(c);
    }
}

// m_live is set before OnEnable, so a nested call returns at once. A component disabled and
// enabled again before its start is queued twice; RunStarts skips the second entry through
// m_started.
void Scene::ActivateComponent(Component* c) {
    if (c->m_live || c->m_destroyed) return;
    c->m_live = true;
    if (!c->m_started) m_startQueue.push_back(c);
    c->OnEnable();
}

// OnDisable runs only for a live component, which pairs it with an earlier OnEnable. Sequences are
// not stopped here; RefreshActive and the destroy paths do that themselves.
void Scene::DeactivateComponent(Component* c) {
    if (!c->m_live) return;
    c->m_live = false;
    c->OnDisable();
}

void Scene::CollectComponents(Object* root, std::vector<Component*>& out, bool activeOnly) const {
    // Depth first in scene order, without recursion (object trees can be deep).
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (activeOnly && !o->m_activeInHierarchy) continue;
        for (auto& c : o->m_components)
            if (!c->m_destroyed) out.push_back(c.get());
        // Pushed in reverse because the stack pops the last entry first: children A, B go on as B,
        // A, and A's whole subtree comes out before B.
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it)
            if (!(*it)->m_destroyed) stack.push_back(it->get());
    }
}

void Scene::RefreshActive(Object* root, bool parentActive) {
    // Flags first for the whole subtree, then callbacks, so a callback sees a settled hierarchy.
    std::vector<Component*> rising, falling;
    std::function<void(Object*, bool)> update = [&](Object* o, bool parent) {
        bool now = parent && o->m_activeSelf && !o->m_destroyed;
        bool was = o->m_activeInHierarchy;
        o->m_activeInHierarchy = now;
        if (now != was)
            for (auto& c : o->m_components)
                if (!c->m_destroyed) (now ? rising : falling).push_back(c.get());
        for (auto& child : o->m_children) update(child.get(), now);
    };
    update(root, parentActive);
    if (m_building || m_closed) return;
    for (Component* c : falling) {
        if (c->m_destroyed) continue;
        DeactivateComponent(c);
        m_scheduler.StopAll(c);
    }
    std::vector<Component*> fresh;
    for (Component* c : rising) {
        if (c->m_destroyed || !c->m_object->ActiveInHierarchy()) continue;
        if (!c->m_created) fresh.push_back(c);
        else if (c->m_enabled) ActivateComponent(c);
    }
    CreateComponents(fresh);
}

void Scene::FinishBuild() {
    m_building = false;
    // Objects were placed while building without callbacks; settle their flags, then create.
    for (auto& r : m_roots) {
        std::function<void(Object*, bool)> settle = [&](Object* o, bool parent) {
            o->m_activeInHierarchy = parent && o->m_activeSelf;
            for (auto& child : o->m_children) settle(child.get(), o->m_activeInHierarchy);
        };
        settle(r.get(), true);
    }
    // Gathered over all roots before any creation, so m_order holds across the whole scene and not
    // root by root.
    std::vector<Component*> all;
    for (auto& r : m_roots) CollectComponents(r.get(), all, true);
    CreateComponents(all);
}

void Scene::RunStarts() {
    // Components created by a start run their own start in this same pass.
    while (!m_startQueue.empty()) {
        std::vector<Component*> batch;
        // The swap empties the queue, so components activated during this batch form the next one,
        // even if their m_order is lower.
        batch.swap(m_startQueue);
        std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
            return a->m_order != b->m_order ? a->m_order < b->m_order : a->m_serial < b->m_serial;
        });
        for (Component* c : batch) {
            if (c->m_destroyed || !c->m_live || c->m_started) continue; // re-queued on enable
            c->m_started = true;
            c->OnStart();
        }
    }
}

void Scene::RunFrames() {
    if (m_frameListDirty) {
        // Empty slots go before sorting, since the comparison reads through both pointers.
        std::erase(m_frameList, nullptr);
        std::stable_sort(m_frameList.begin(), m_frameList.end(), [](const Component* a, const Component* b) {
            return a->m_order != b->m_order ? a->m_order < b->m_order : a->m_serial < b->m_serial;
        });
        m_frameListDirty = false;
    }
    // Components added during the pass wait for the next frame; destroyed ones are nulled.
    const size_t n = m_frameList.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_frameList[i];
        if (c && c->m_live && c->m_started) c->OnFrame();
    }
}

void Scene::RunSystems(FrameStep step) {
    for (size_t i = 0; i < m_systems.size(); ++i) {
        SceneSystem* s = m_systems[i].second.get();
        switch (step) {
        case FrameStep::Input: s->OnInput(); break;
        case FrameStep::Physics: s->OnPhysics(); break;
        case FrameStep::Late: s->OnLate(); break;
        case FrameStep::Render: s->OnRender(); break;
        }
    }
}

void Scene::Destroy(Object* object) {
    if (object && !object->m_destroyed) m_pendingDestroy.emplace_back(object);
}

// Raw pointers are enough for this queue: FlushDestroyed empties it before freeing the graveyards,
// and an entry destroyed in the meantime is skipped by its flag.
void Scene::Destroy(Component* component) {
    if (component && !component->m_destroyed) m_pendingComponentDestroy.push_back(component);
}

void Scene::DestroyNow(Object* object) {
    if (object && !object->m_destroyed) DestroyObjectNow(object, true);
}

void Scene::DestroyNow(Component* component) {
    if (component && !component->m_destroyed) DestroyComponentNow(component);
}

// OnDestroy runs only if the component was created, and before the token ends, so handles to the
// component still resolve inside it.
void Scene::DestroyComponentNow(Component* c) {
    if (c->m_live) DeactivateComponent(c);
    m_scheduler.StopAll(c);
    if (c->m_created) c->OnDestroy();
    c->m_destroyed = true;
    Unlist(c);
    c->m_live = false;
    c->m_life.End();
    if (c->m_hasFrame) {
        auto it = std::find(m_frameList.begin(), m_frameList.end(), c);
        // Nulled, not erased, so indices stay put for a RunFrames pass in progress; the next pass
        // drops the slot.
        if (it != m_frameList.end()) *it = nullptr;
        m_frameListDirty = true;
    }
    std::erase(m_startQueue, c);
    --m_componentCount;
    auto& comps = c->m_object->m_components;
    auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
    if (it != comps.end()) {
        // Ownership moves to the graveyard because the component's own method may still be on the
        // call stack.
        m_componentGraveyard.push_back(std::move(*it));
        comps.erase(it);
    }
}

void Scene::DestroyObjectNow(Object* o, bool detach) {
    // Disable the whole subtree first, then destroy: OnDestroy may still look at siblings.
    std::vector<Component*> comps;
    CollectComponents(o, comps, false);
    for (Component* c : comps)
        if (c->m_live) DeactivateComponent(c);
    // The subtree's objects, without recursion.
    std::vector<Object*> subtree{o};
    for (size_t i = 0; i < subtree.size(); ++i)
        for (auto& child : subtree[i]->m_children) subtree.push_back(child.get());
    // With the whole subtree marked before any OnDestroy, Walk skips these objects, and a callback
    // that destroys one of them again has no effect.
    for (Object* x : subtree) x->m_destroyed = true;
    std::vector<Component*> withFrames;
    for (Component* c : comps) {
        m_scheduler.StopAll(c);
        if (c->m_created && !c->m_destroyed) c->OnDestroy();
        c->m_destroyed = true;
        Unlist(c);
        c->m_live = false;
        c->m_life.End();
        --m_componentCount;
    }
    bool anyFrame = false;
    for (Component*& slot : m_frameList)
        if (slot && slot->m_destroyed) {
            slot = nullptr;
            anyFrame = true;
        }
    if (anyFrame) m_frameListDirty = true;
    std::erase_if(m_startQueue, [](Component* c) { return c->m_destroyed; });
    // Again: OnDestroy may have made objects under it.
    subtree.assign(1, o);
    for (size_t i = 0; i < subtree.size(); ++i)
        for (auto& child : subtree[i]->m_children) subtree.push_back(child.get());
    for (Object* x : subtree) {
        // Handles to the objects give up only now, so they still resolved during the OnDestroy
        // calls above.
        x->m_life.End();
        x->m_activeInHierarchy = false;
    }
    if (detach) {
        auto& list = o->SiblingList();
        auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
        if (it != list.end()) {
            m_graveyard.push_back(std::move(*it));
            list.erase(it);
        }
    }
}

void Scene::FlushDestroyed() {
    while (!m_pendingDestroy.empty() || !m_pendingComponentDestroy.empty()) {
        // Moved out first, so an OnDestroy that queues more does not disturb the loops below; the
        // outer loop picks those up.
        auto objects = std::move(m_pendingDestroy);
        m_pendingDestroy.clear();
        auto comps = std::move(m_pendingComponentDestroy);
        m_pendingComponentDestroy.clear();
        for (Component* c : comps)
            if (!c->m_destroyed) DestroyComponentNow(c);
        for (auto& r : objects)
            if (Object* o = r.Get(); o && !o->m_destroyed) DestroyObjectNow(o, true);
    }
    // This frees the memory, so no method of a destroyed object or component may still be running
    // when it is reached.
    m_graveyard.clear();
    m_componentGraveyard.clear();
}

void Scene::Close() {
    if (m_closed) return;
    for (auto& [type, sys] : m_systems) sys->OnClose();
    // Roots from last to first, so OnDestroy of later objects still finds earlier ones.
    while (!m_roots.empty()) {
        Object* r = m_roots.back().get();
        if (!r->m_destroyed) DestroyObjectNow(r, false);
        m_graveyard.push_back(std::move(m_roots.back()));
        m_roots.pop_back();
    }
    m_closed = true;
    m_frameList.clear();
    m_startQueue.clear();
    // Objects and components are freed before the systems, so their destructors still run with the
    // systems in place.
    m_graveyard.clear();
    m_componentGraveyard.clear();
    m_systems.clear();
}

} // namespace dr

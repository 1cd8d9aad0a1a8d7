#pragma once
// A scene: the objects of one level or menu, their components and timed sequences.
//
// Lifecycle of a loaded scene:
//   1. Building: objects and components are made and their fields set; no callback runs.
//   2. FinishBuild(): every component on an object active in hierarchy is created (OnCreate,
//      then OnEnable when enabled) in class execution order, then scene order. A component whose
//      object another component's OnCreate deactivated first is created later, when the object
//      becomes active.
//   3. Frames (Engine::Frame): starts due, per-frame steps, sequences, end-of-frame destruction.
//   4. Close(): every live component gets OnDisable, every created one OnDestroy; weak handles
//      to its objects report gone.
//
// Enumeration (FindAll, FindWithTag, FindFirst) is depth-first scene order and stable. The scene
// keeps its components listed by class, so finding a class that has few components in the scene
// (the player, the patrol points' container) looks at those only, not at every object; a class
// with many is found by walking the scene.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Sequence.h"

namespace dr {

class EngineServices;

// The steps of a frame at which scene systems run, in frame order (Engine::Frame lists the
// whole frame; starts, per-frame callbacks and sequences run between Physics and Late).
enum class FrameStep {
    Input,   // step 1: virtual input, then pointer events for the user interface
    Physics, // step 2: the physics step, trigger and collision callbacks
    Late,    // step 5: navigation agents, clip players, audio
    Render,  // step 6: cameras, after-render hooks, the user interface drawn
};

// A service of one scene that the engine calls at fixed steps of the frame (physics world,
// navigation, user interface, renderer). Made on demand with Scene::System<T>().
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    // Lower runs first within a step.
    virtual int Order() const { return 0; }
    virtual void OnInput() {}   // FrameStep::Input
    virtual void OnPhysics() {} // FrameStep::Physics
    virtual void OnLate() {}    // FrameStep::Late
    virtual void OnRender() {}  // FrameStep::Render
    // Called just before the scene's objects are destroyed.
    virtual void OnClose() {}
};

class Scene {
public:
    Scene(EngineServices& services, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return m_name; }
    // The clock, random source, screen and services of the engine that runs this scene.
    EngineServices& Services() const { return m_services; }
    Scheduler& Sequences() { return m_scheduler; }

    // --- objects ---
    // A new active object (a root when parent is nullptr). Outside building, creating
    // components on it happens as they are added.
    Object* CreateObject(std::string name, Object* parent = nullptr);
    const std::vector<std::unique_ptr<Object>>& Roots() const { return m_roots; }
    // An object by its path from the roots ("Canvas/Pause/Resume"); nullptr when none.
    Object* FindPath(std::string_view path) const;
    // Every active object with the tag, in scene order.
    std::vector<Object*> FindWithTag(std::string_view tag) const;
    Object* FindFirstWithTag(std::string_view tag) const;

    // Every enabled component of class T on an object active in hierarchy, in scene order
    // (also those whose creation has not run yet, as during a scene's creation pass).
    template <class T> std::vector<T*> FindAll() const;
    // The first such component of class T, or nullptr.
    template <class T> T* FindFirst() const;
    // Also disabled components and inactive objects.
    template <class T> std::vector<T*> FindAllIncludingInactive() const;

    // Destroys the object (with its children) or component at the end of this frame (step 7).
    void Destroy(Object* object);
    void Destroy(Component* component);
    // Destroys at once: callbacks run and handles report gone now; the memory goes at the end of
    // the frame, so it is safe to call from the object's own callbacks.
    void DestroyNow(Object* object);
    void DestroyNow(Component* component);

    // --- building ---
    bool IsBuilding() const { return m_building; }
    void BeginBuild() { m_building = true; }
    void FinishBuild();

    // --- frame steps (Engine::Frame calls these) ---
    void RunStarts();
    void RunFrames();
    void RunSequences() { m_scheduler.Resume(); }
    void RunSystems(FrameStep step);
    void FlushDestroyed();
    void Close();
    bool IsClosed() const { return m_closed; }

    // Scene services, made on first use and kept for the scene's life.
    template <class T> T& System();
    template <class T> T* FindSystem() const;

    // Walks every object depth-first in scene order; fn returns false to skip the children.
    void Walk(const std::function<bool(Object&)>& fn) const;

    size_t ComponentCount() const { return m_componentCount; }

private:
    friend class Object;
    friend class Component;

    void Adopt(Object* child, Object* parent);
    void OnComponentAdded(Component* c);
    // Updates activeInHierarchy under `root` and runs the create/enable/disable callbacks.
    void RefreshActive(Object* root, bool parentActive);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void CreateComponents(const std::vector<Component*>& list);
    void DestroyObjectNow(Object* o, bool detach);
    void DestroyComponentNow(Component* c);
    void CollectComponents(Object* o, std::vector<Component*>& out, bool activeOnly) const;
    template <class T> void Collect(std::vector<T*>& out, bool liveOnly, bool firstOnly) const;
    template <class T> void Walk(std::vector<T*>& out, bool liveOnly, bool firstOnly) const;
    // The listed components of every class that is a T (`isA` tells, on one of them), undestroyed
    // and, with liveOnly, enabled on an object active in hierarchy; false (out unspecified) when
    // there are more than kFewComponents candidates, which a walk finds faster.
    bool Listed(const std::type_info& t, bool (*isA)(Component*), bool liveOnly, std::vector<Component*>& out) const;
    // Sorts components into scene order (depth-first, then their place on their object).
    static void SortInSceneOrder(std::vector<Component*>& list);
    void Unlist(Component* c);
    static constexpr size_t kFewComponents = 32;

    EngineServices& m_services;
    std::string m_name;
    Scheduler m_scheduler;
    std::vector<std::unique_ptr<Object>> m_roots;
    bool m_building = false;
    bool m_closed = false;
    uint64_t m_nextSerial = 1;
    size_t m_componentCount = 0;

    // Per-frame steps, sorted by (order, serial); entries of destroyed components are nulled and
    // compacted before the next pass.
    std::vector<Component*> m_frameList;
    bool m_frameListDirty = false;
    std::vector<Component*> m_startQueue;
    std::vector<Ref<Object>> m_pendingDestroy;
    std::vector<Component*> m_pendingComponentDestroy;
    std::vector<std::unique_ptr<Object>> m_graveyard;
    std::vector<std::unique_ptr<Component>> m_componentGraveyard;

    std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> m_systems;
    // Every undestroyed component by its exact class (a component keeps its own slot). Keyed by
    // the address of the class's type_info: cheap to hash, and should one class ever have two,
    // its components are only listed in two places.
    std::unordered_map<const std::type_info*, std::vector<Component*>> m_byClass;
    // Whether a class (second) is a T (first), learnt once per pair.
    mutable std::unordered_map<const std::type_info*, std::unordered_map<const std::type_info*, bool>> m_isA;
};

// ---- templates ----

template <class T>
void Scene::Collect(std::vector<T*>& out, bool liveOnly, bool firstOnly) const {
    if constexpr (std::is_base_of_v<Component, T>) {
        std::vector<Component*> listed;
        if (Listed(typeid(T), [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, liveOnly, listed)) {
            SortInSceneOrder(listed);
            for (Component* c : listed) {
                out.push_back(static_cast<T*>(c));
                if (firstOnly) break;
            }
            return;
        }
    }
    Walk(out, liveOnly, firstOnly);
}

template <class T>
void Scene::Walk(std::vector<T*>& out, bool liveOnly, bool firstOnly) const {
    Walk([&](Object& o) {
        if (!firstOnly || out.empty()) {
            if (liveOnly && !o.ActiveInHierarchy()) return false;
            for (auto& c : o.Components()) {
                // Enabled on an active object counts, created or not: a component looking for its
                // partners during creation finds the ones whose creation is still to come.
                if (c->m_destroyed || (liveOnly && !c->Enabled())) continue;
                if (T* t = dynamic_cast<T*>(c.get())) {
                    out.push_back(t);
                    if (firstOnly) return false;
                }
            }
            return true;
        }
        return false;
    });
}

template <class T>
std::vector<T*> Scene::FindAll() const {
    std::vector<T*> out;
    Collect(out, true, false);
    return out;
}

template <class T>
T* Scene::FindFirst() const {
    std::vector<T*> out;
    Collect(out, true, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Scene::FindAllIncludingInactive() const {
    std::vector<T*> out;
    Collect(out, false, false);
    return out;
}

template <class T>
T& Scene::System() {
    if (T* s = FindSystem<T>()) return *s;
    auto sys = std::make_unique<T>(*this);
    T* raw = sys.get();
    auto it = m_systems.begin();
    while (it != m_systems.end() && it->second->Order() <= raw->Order()) ++it;
    m_systems.insert(it, {std::type_index(typeid(T)), std::move(sys)});
    return *raw;
}

template <class T>
T* Scene::FindSystem() const {
    for (auto& [type, sys] : m_systems)
        if (type == typeid(T)) return static_cast<T*>(sys.get());
    return nullptr;
}

} // namespace dr

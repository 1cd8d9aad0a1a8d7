#pragma once
// Components: the behaviour attached to scene objects.
//
// Callbacks, in the order they fire (none fires on an object that is not active in hierarchy,
// nor on a disabled component, except OnDisable/OnDestroy as noted):
//   OnCreate     once, when the object is first active in hierarchy (for a loaded scene: after
//                every object and field of the scene exists, in class execution order, then
//                scene order). A component whose object was deactivated before its turn is
//                created later, when its object becomes active.
//   OnEnable     after OnCreate, and whenever the component or its object becomes live again.
//   OnStart      once, in step 3 of the first frame after creation, before its first OnFrame.
//   OnFrame      every frame, step 3, in execution order then scene order.
//   OnTriggerEnter/Stay/Leave, OnCollision   step 2, after physics has stepped.
//   OnPointerDown/Up/Drag/EndDrag            step 1, user-interface events on this object.
//   OnAfterRender  step 6, after the camera on this object has rendered (post effects).
//   OnDisable    when the component or its object stops being live (also before destruction).
//   OnDestroy    when the component is destroyed (with its object or its scene).
// Deactivating an object stops the timed sequences of its components.
//
// Holding other objects and components (the lifetime rule):
//   - A pointer is fine for what cannot die before the holder: its own object, a partner on the
//     same object that nothing removes, a scene system, a designer-set partner that the scene
//     never destroys (panels, the player, the game controller).
//   - Whatever can be destroyed while the holder lives (collected or dropped items, pictures,
//     pills, slot contents, claimed points, enemies, anything Destroy may reach) is held as a
//     Ref<T> (engine/core/Ref.h), in fields and in lists (std::vector<Ref<T>>; Alive() gives the
//     live ones). A Ref reads as null once its target is destroyed, so check it before each use;
//     never keep the raw pointer from Get() past the current call.
//   - A deactivated target is not destroyed: its Ref stays valid. A holder that must not act on
//     an inactive target checks IsLive() (or its object's ActiveInHierarchy()).
//   - Pointers handed to callbacks (Contact, Collision, PointerEvent) are valid during the call
//     only.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/math/Math.h"

namespace dr {

class Object;
class Scene;
class Engine;
struct ClassInfo;
struct Time;
class Random;

// What a trigger or collision callback receives about the other side.
struct Contact {
    Object* other = nullptr;         // the other collider's object
    Component* otherCollider = nullptr;
};
struct Collision {
    Object* other = nullptr;
    Component* otherCollider = nullptr;
    Vec3 relativeVelocity{0.f};      // metres per second, at the start of the contact
    Vec3 point{0.f};
};

// A pointer (mouse or finger) event from the user interface, in screen pixels, origin at the
// bottom-left corner of the screen, +Y up.
struct PointerEvent {
    int pointerId = 0;       // -1 for the mouse, the finger id for touches
    Vec2 position{0.f};      // where the pointer is now
    Vec2 pressPosition{0.f}; // where it went down
    Vec2 delta{0.f};         // moved since the last event
    Component* camera = nullptr; // the camera that saw the press (nullptr: screen-space overlay)
};

class RenderImage;
class DebugDraw;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& GetObject() const { return *m_object; }
    Scene& GetScene() const;
    // The engine this component runs in; defined with Engine (engine/Engine.h), above core.
    Engine& GetEngine() const;
    const Time& GetTime() const;
    Random& GetRandom() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in hierarchy, and created.
    bool IsLive() const { return m_live; }
    const ClassInfo* Class() const { return m_class; }
    std::string_view ClassName() const;

    // Timed sequences owned by this component (see Sequence.h).
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    bool IsSequenceRunning(SequenceHandle handle) const;

    // Look-ups relative to this component's object.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInParent() const;

    const Lifetime& GetLifetime() const { return m_life; }

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerStay(const Contact&) {}
    virtual void OnTriggerLeave(const Contact&) {}
    virtual void OnCollision(const Collision&) {}
    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnEndDrag(const PointerEvent&) {}
    virtual void OnAfterRender(RenderImage& /*source*/, RenderImage& /*destination*/) {}
    virtual void OnDebugDraw(DebugDraw&) {}
    // True when this component handles pointer events (the user interface asks this).
    virtual bool WantsPointerEvents() const { return false; }

private:
    friend class Object;
    friend class Scene;
    Object* m_object = nullptr;
    const ClassInfo* m_class = nullptr;
    Lifetime m_life;
    uint64_t m_serial = 0;      // scene order: position in the scene file, then creation order
    std::vector<Component*>* m_bucket = nullptr; // the scene's list of components of its class
    size_t m_bucketSlot = 0;                      // its place in that list
    int m_order = 0;            // class execution order (lower runs first)
    bool m_hasFrame = false;    // the class overrides OnFrame
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_live = false;
    bool m_destroyed = false;
};

} // namespace dr

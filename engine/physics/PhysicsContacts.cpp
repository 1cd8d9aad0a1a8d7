// Contact events: collisions found after each substep and trigger enter/stay/leave after Step.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/PhysicsDetail.h"

namespace dr {

using namespace physics_detail;

// Runs before a substep's solve and saves velocities that PostTick later subtracts to get the
// impact speed. Objects whose user pointer is null are skipped.
void PhysicsWorld::Impl::PreTick() {
    // Velocities before the solver reacts, so a collision reports the speed of the impact.
    auto& bodies = world.getNonStaticRigidBodies();
    for (int i = 0; i < bodies.size(); ++i)
        if (Body* body = FromObject(bodies[i])) body->preStepVelocity = bodies[i]->getLinearVelocity();
}

// Gathers the touching pairs of this substep in touchingNow, then emits a Collision event for
// those absent from touching, which still holds the previous substep's pairs. A lasting contact is
// therefore reported once, and again only after a substep in which the pair did not touch.
void PhysicsWorld::Impl::PostTick() {
    touchingNow.clear();
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const Body* a = FromObject(manifold->getBody0());
        const Body* b = FromObject(manifold->getBody1());
        if (!a || !b || a->trigger || b->trigger) continue;
        if (a->kind != BodyKind::Dynamic && b->kind != BodyKind::Dynamic) continue;
        bool touches = false;
        // A manifold can exist while its points are still apart, so one point within 0.001 (or
        // penetrating, a negative distance) is required.
        for (int p = 0; p < manifold->getNumContacts() && !touches; ++p)
            touches = manifold->getContactPoint(p).getDistance() <= btScalar(0.001);
        if (!touches) continue;
        // Ordering the indices gives a pair the same key whichever way round Bullet stores it:
        // slots 7 and 3 give (3 << 32) | 7. The 64-bit type matters, as shifting a 32-bit value by
        // 32 is undefined.
        uint64_t lo = std::min(a->id.index, b->id.index), hi = std::max(a->id.index, b->id.index);
        touchingNow.emplace_back((lo << 32) | hi, manifold);
    }
    std::sort(touchingNow.begin(), touchingNow.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < touchingNow.size(); ++i) {
        // One pair can own several manifolds; sorting made them neighbours, so only the first of a
        // run makes an event.
        if (i > 0 && touchingNow[i].first == touchingNow[i - 1].first) continue;
        // The binary search relies on touching being sorted, which the rebuild below and
        // DropContactPairs both preserve.
        if (std::binary_search(touching.begin(), touching.end(), touchingNow[i].first)) continue;
        const btPersistentManifold* manifold = touchingNow[i].second;
        const Body* a = FromObject(manifold->getBody0());
        const Body* b = FromObject(manifold->getBody1());
        ContactEvent event;
        event.type = ContactEventType::Collision;
        event.a = a->id;
        event.b = b->id;
        event.userA = a->user;
        event.userB = b->user;
        // The velocity is a's minus b's, in manifold order rather than key order: 5 against -2
        // along one axis gives 7. A body without a rigid body counts as still.
        btVector3 va = a->rigid ? a->preStepVelocity : btVector3(0, 0, 0);
        btVector3 vb = b->rigid ? b->preStepVelocity : btVector3(0, 0, 0);
        event.relativeVelocity = ToVec3(va - vb);
        // Points beyond the capacity of the event's array are dropped.
        int points = std::min(manifold->getNumContacts(), int(event.points.size()));
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& mp = manifold->getContactPoint(p);
            event.points[p] = {ToVec3(mp.getPositionWorldOnB()), ToVec3(mp.m_normalWorldOnB),
                               float(mp.getDistance())};
        }
        event.pointCount = uint32_t(points);
        events.push_back(event);
    }
    touching.clear();
    for (size_t i = 0; i < touchingNow.size(); ++i)
        if (i == 0 || touchingNow[i].first != touchingNow[i - 1].first)
            touching.push_back(touchingNow[i].first);
}

// Keys hold slot indices without generations, so a pair left behind would silence the first
// collision of a new body reusing the slot.
void PhysicsWorld::Impl::DropContactPairs(uint32_t slotIndex) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [slotIndex](uint64_t key) {
                                      return uint32_t(key >> 32) == slotIndex ||
                                             uint32_t(key) == slotIndex;
                                  }),
                   touching.end());
}

// The other body's user pointer is passed in because on a Leave that body may no longer exist.
ContactEvent PhysicsWorld::Impl::MakeTriggerEvent(ContactEventType type, const Body& trigger,
                                                  BodyId other, void* otherUser) const {
    ContactEvent event;
    event.type = type;
    event.a = trigger.id;
    event.b = other;
    event.userA = trigger.user;
    event.userB = otherUser;
    return event;
}

namespace {
// Further than Bullet reports points apart (its contact threshold, a few centimetres for the
// shapes that walk into triggers): a box this far off cannot change what a trigger finds.
constexpr btScalar kQuietPad = btScalar(0.5);
} // namespace

void PhysicsWorld::Impl::CollectMovedBoxes() {
    // Boxes gathered in goneBoxes count for this update only; swapping also keeps both buffers'
    // storage.
    movedBoxes.swap(goneBoxes);
    goneBoxes.clear();
    for (Slot& slot : slots) {
        Body* b = slot.body.get();
        if (!b || b->trigger) continue;
        if (b->kind == BodyKind::Static) continue; // never in a trigger (OverlapCallback)
        if (b->memo.Same(*b)) continue;
        // The old box must be saved before Take overwrites it: it wakes the trigger the body left,
        // while the new box wakes the one it entered.
        if (b->memo.valid && b->memo.inWorld) movedBoxes.push_back({b->memo.boxMin, b->memo.boxMax});
        b->memo.Take(*b);
        if (b->inWorld) movedBoxes.push_back({b->memo.boxMin, b->memo.boxMax});
    }
}

// Emits one event per trigger and occupant, retesting only triggers that changed or that a moved
// box reaches.
void PhysicsWorld::Impl::UpdateTriggers() {
    CollectMovedBoxes();
    std::vector<const Body*>& found = queryScratch;
    for (uint32_t slotIndex : triggerSlots) {
        Body& trigger = *slots[slotIndex].body;
        if (trigger.memo.Same(trigger)) {
            const btVector3 pad(kQuietPad, kQuietPad, kQuietPad);
            // A trigger spanning 0 to 2 on an axis is checked as -0.5 to 2.5.
            const btVector3 lo = trigger.memo.boxMin - pad, hi = trigger.memo.boxMax + pad;
            bool reached = false;
            for (const Box& box : movedBoxes)
                if (TestAabbAgainstAabb2(lo, hi, box.min, box.max)) {
                    reached = true;
                    break;
                }
            if (!reached) {
                // The same occupants as last time: each stays.
                for (const BodyId& id : trigger.inside)
                    if (const Body* body = Get(id))
                        events.push_back(MakeTriggerEvent(ContactEventType::TriggerStay, trigger, id, body->user));
                continue;
            }
        }
        trigger.memo.Take(trigger);
        // Cleared even when the trigger is out of the world, so that all its former occupants get
        // a Leave.
        found.clear();
        if (trigger.inWorld) {
            OverlapCallback callback;
            callback.m_self = trigger.object.get();
            callback.m_out = &found;
            callback.m_triggerMode = true;
            callback.m_layerBits = 1u << trigger.layer;
            callback.m_mask = trigger.mask;
            world.contactTest(trigger.object.get(), callback);
            SortUnique(found);
        }
        overlapScratch.clear();
        for (const Body* body : found) overlapScratch.push_back(body->id);
        // SortUnique ordered by address; the merge needs the Key order that inside has.
        std::sort(overlapScratch.begin(), overlapScratch.end(), KeyLess);

        // Merge the sorted lists: in both = Stay, only now = Enter, only before = Leave.
        const std::vector<BodyId>& before = trigger.inside;
        size_t i = 0, j = 0;
        // With keys 2, 5 before and 5, 9 now, this emits Leave 2, Stay 5, Enter 9.
        while (i < before.size() || j < overlapScratch.size()) {
            if (j == overlapScratch.size() ||
                (i < before.size() && KeyLess(before[i], overlapScratch[j]))) {
                const Body* gone = Get(before[i]);
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerLeave, trigger,
                                                  before[i], gone ? gone->user : nullptr));
                ++i;
            } else if (i == before.size() || KeyLess(overlapScratch[j], before[i])) {
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerEnter, trigger,
                                                  overlapScratch[j],
                                                  Get(overlapScratch[j])->user));
                ++j;
            } else {
                events.push_back(MakeTriggerEvent(ContactEventType::TriggerStay, trigger,
                                                  overlapScratch[j],
                                                  Get(overlapScratch[j])->user));
                ++i;
                ++j;
            }
        }
        // Must follow the merge, since before refers to trigger.inside.
        trigger.inside.swap(overlapScratch);
    }
}

} // namespace dr

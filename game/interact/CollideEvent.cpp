/*
 * Turns a hard physics contact into a sound and a call to the enemies. The content check covers
 * the components this depends on, while the collision handler filters by speed and does the work.
 */
#include "game/interact/CollideEvent.h"

#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/EnemyCall.h"

namespace dr {

DR_REGISTER(CollideEvent, c) {
    c.Field("collideSound", &CollideEvent::collideSound);
    c.ContentCheck(&CollideEvent::CheckContent);
}

namespace {
constexpr float kHardCollision = 2.f; // units per second; a collision must be faster than this
} // namespace

// Gathers all that is missing into one message, so a scene with two faults reports both; an empty
// string means nothing is missing.
std::string CollideEvent::CheckContent(const CollideEvent& noise) {
    const Object& o = noise.GetObject();
    std::string missing;
    auto need = [&missing](bool ok, const char* what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(o.GetComponent<EnemyCall>() != nullptr, "an EnemyCall on its object");
    need(o.GetComponent<Rigidbody>() != nullptr, "a Rigidbody on its object");
    bool solid = false;
    // One solid collider is enough; triggers beside it do no harm.
    for (const ColliderComponent* c : o.GetComponents<ColliderComponent>()) solid |= !c->IsTrigger();
    need(solid, "a collider that is not a trigger on its object");
    return missing.empty() ? std::string() : "needs " + missing;
}

void CollideEvent::OnCollision(const Collision& collision) {
    // Written as a negated "greater than" so that a speed of exactly 2, or NaN, is also turned
    // away.
    if (!(glm::length(collision.relativeVelocity) > kHardCollision)) return;
    PlayClipAtPoint(GetScene(), collideSound, GetObject().Position(), 1.f);
    if (EnemyCall* call = GetComponent<EnemyCall>()) call->CallEnemy();
}

} // namespace dr

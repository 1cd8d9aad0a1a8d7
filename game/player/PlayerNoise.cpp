/*
 * Adds up the player's horizontal movement and turns each full stride, and each hard landing, into
 * a noise for enemies. OnFrame measures against the position of the frame before, so OnEnable must
 * set that start first; both kinds of noise go through Make, which also records them.
 */
#include "game/player/PlayerNoise.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/Hearing.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(PlayerNoise, c) {
    c.Field("m_stride", &PlayerNoise::m_stride);
    c.Field("m_runLoudness", &PlayerNoise::m_runLoudness);
    c.Field("m_walkLoudness", &PlayerNoise::m_walkLoudness);
    c.Field("m_crouchLoudness", &PlayerNoise::m_crouchLoudness);
    c.Field("m_landLoudness", &PlayerNoise::m_landLoudness);
    c.Field("m_landSpeed", &PlayerNoise::m_landSpeed);
    c.ContentCheck(&PlayerNoise::CheckContent);
}

// Empty when all is well. A stride of 0 and a landing speed of -1 give "needs an m_stride above 0,
// an m_landSpeed of 0 or more".
std::string PlayerNoise::CheckContent(const PlayerNoise& n) {
    std::string missing;
    auto need = [&missing](bool ok, const char* what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(n.GetComponent<PlayerController>() != nullptr, "a PlayerController on its object");
    need(n.m_stride > 0.f, "an m_stride above 0");
    need(n.m_runLoudness >= 0.f && n.m_walkLoudness >= 0.f && n.m_crouchLoudness >= 0.f && n.m_landLoudness >= 0.f,
         "loudnesses of 0 or more");
    need(n.m_landSpeed >= 0.f, "an m_landSpeed of 0 or more");
    return missing.empty() ? std::string() : "needs " + missing;
}

void PlayerNoise::OnCreate() { m_player = GetComponent<PlayerController>(); }

void PlayerNoise::OnEnable() {
    // Distance covered while disabled must not count as a step.
    m_last = GetObject().Position();
    m_walked = 0.f;
    m_wasGrounded = true;
    m_fallSpeed = 0.f;
}

void PlayerNoise::Make(float loudness) {
    m_lastLoudness = loudness;
    ++m_made;
    MakeNoise(GetScene(), GetObject().Position(), loudness);
}

void PlayerNoise::OnFrame() {
    const Vec3 now = GetObject().Position();
    const float moved = std::hypot(now.x - m_last.x, now.z - m_last.z);
    // Updated before the lock check, so movement during a lock is not counted when it ends.
    m_last = now;
    const float dt = GetTime().deltaTime;
    if (!m_player || m_player->locked || dt <= 0.f) {
        m_walked = 0.f;
        return;
    }
    if (const CharacterController* body = m_player->Controller()) {
        const bool grounded = body->IsGrounded();
        if (grounded && !m_wasGrounded && m_fallSpeed > m_landSpeed) Make(m_landLoudness);
        // Keeps the fastest fall so far, since the velocity may already be gone on the landing
        // frame; the landing test above must read it before this resets it.
        m_fallSpeed = grounded ? 0.f : std::max(m_fallSpeed, -body->Velocity().y);
        m_wasGrounded = grounded;
    }
    if (!std::isfinite(moved) || moved > kMaxStepDistance) return;
    m_walked += moved;
    // The floor of 0.1 keeps a stride of 0 from making a noise every frame.
    if (m_walked < std::max(m_stride, 0.1f)) return;
    m_walked = 0.f;
    // Crouch is tested first because `m_running` can stay set while crouching.
    Make(m_player->crouch ? m_crouchLoudness : m_player->m_running ? m_runLoudness : m_walkLoudness);
}

} // namespace dr

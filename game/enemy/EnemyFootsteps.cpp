/*
 * Turns the object's horizontal movement between frames into step sounds: OnEnable takes the
 * starting position, and OnFrame adds up the distance and plays the next clip once a full stride
 * is reached.
 */
#include "game/enemy/EnemyFootsteps.h"
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace dr {

DR_REGISTER(EnemyFootsteps, c) {
    c.Field("m_steps", &EnemyFootsteps::m_steps);
    c.Field("m_stride", &EnemyFootsteps::m_stride);
    c.Field("m_walkVolume", &EnemyFootsteps::m_walkVolume);
    c.Field("m_runVolume", &EnemyFootsteps::m_runVolume);
    c.Field("m_walkSpeed", &EnemyFootsteps::m_walkSpeed);
    c.Field("m_runSpeed", &EnemyFootsteps::m_runSpeed);
}

void EnemyFootsteps::OnEnable() {
    m_last = GetObject().Position();
    m_walked = 0.f;
}

void EnemyFootsteps::OnFrame() {
    const Vec3 now = GetObject().Position();
    const float moved = std::hypot(now.x - m_last.x, now.z - m_last.z);
    m_last = now;
    const float dt = GetTime().deltaTime;
    // m_last has already moved on, so a skipped jump is dropped whole and the next frame measures
    // from the new place.
    if (!std::isfinite(moved) || moved > kMaxStepDistance || dt <= 0.f) return;
    m_walked += moved;
    if (m_walked < std::max(m_stride, 0.1f)) return;
    // The overshoot is dropped, so one frame plays at most one step.
    m_walked = 0.f;
    if (m_steps.empty()) return;
    const AudioClipPtr& clip = m_steps[static_cast<size_t>(m_played) % m_steps.size()];
    ++m_played;
    const float speed = moved / dt;
    const float span = m_runSpeed - m_walkSpeed;
    // With the defaults, 2.5 units per second gives t 0.5 and volume 0.85.
    const float t = span > 0.f ? std::clamp((speed - m_walkSpeed) / span, 0.f, 1.f) : 1.f;
    // At the feet: the object stands at body height above the floor.
    PlayClipAtPoint(GetScene(), clip, now, Clamp01(m_walkVolume + (m_runVolume - m_walkVolume) * t));
}

} // namespace dr

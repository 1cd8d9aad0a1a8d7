#pragma once
// Noises the enemies can hear. Whatever makes a noise (the player's steps and landings,
// PlayerNoise.h) calls MakeNoise with where it is and how loud: loudness 1 is a run, heard as
// far as an enemy's m_hearingRadius in the open. Each enemy with m_hearing on that stands within
// that reach then counts what lies on the straight line between it and the noise: each wall
// crossed keeps m_wallHearing of the reach, each shut door m_doorHearing (Enemy::HearNoise).
//
// The enemies listening are kept in a list of the scene's (an enemy joins while it is live
// with m_hearing on), so a noise costs one distance test per listening enemy, and the line is
// cast only for those within the undamped reach.
#include <vector>

#include "engine/core/Scene.h"
#include "engine/math/Math.h"

namespace dr {

class Enemy;

class Hearing : public SceneSystem {
public:
    explicit Hearing(Scene&) {}
    void Listen(Enemy* enemy);
    void StopListening(Enemy* enemy);
    // Every listening enemy hears the noise or not; returns how many heard it.
    int Noise(const Vec3& at, float loudness);
    size_t Listeners() const { return m_listeners.size(); }

private:
    std::vector<Enemy*> m_listeners;
};

// A noise at `at`, `loudness` times a run's (0: nothing). Returns how many enemies heard it.
int MakeNoise(Scene& scene, const Vec3& at, float loudness);

} // namespace dr

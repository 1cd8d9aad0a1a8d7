#pragma once
// An enemy's footsteps: one step sound for every `m_stride` scene units it walks or runs, played
// where it is (placed in the world: it falls off with distance and pans to its side), louder the
// faster it goes, so a player can tell where it is and whether it hunts. The steps take the
// clips in turn (not the run's random source, which the enemies' choices draw from).
//
// It watches its object's own motion, so it needs nothing of the enemy's behaviour: a standing,
// paused or deactivated enemy makes no sound, and a jump of more than kMaxStepDistance in one
// frame (placed at a spawn point, warped) is no walking.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class EnemyFootsteps : public Component {
public:
    static constexpr float kMaxStepDistance = 2.f; // scene units in one frame

    std::vector<AudioClipPtr> m_steps;
    float m_stride = 0.9f;     // scene units walked per step sound
    float m_walkVolume = 0.7f; // 0..1 at walking pace and below
    float m_runVolume = 1.f;   // 0..1 at m_runSpeed and above
    float m_walkSpeed = 1.5f;  // scene units per second
    float m_runSpeed = 3.5f;

    void OnEnable() override;
    void OnFrame() override;

    int StepsPlayed() const { return m_played; }

private:
    Vec3 m_last{0.f};
    float m_walked = 0.f;
    int m_played = 0;
};

} // namespace dr

#pragma once
// The noise the player makes for the enemies to hear (game/enemy/Hearing.h): one noise for every
// m_stride scene units walked, as loud as the gait (running loud, walking less, crouching almost
// nothing), and one on landing from a fall faster than m_landSpeed. Loudness 1 carries as far as
// an enemy's m_hearingRadius. A locked player (intro, pause, special views, the catch) makes none.
//
// It sits beside the PlayerController it reads (running, crouching, its CharacterController);
// without this component the player is silent to the enemies.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class PlayerController;

class PlayerNoise : public Component {
public:
    static constexpr float kMaxStepDistance = 2.f; // scene units in one frame: more is a warp, not a step

    float m_stride = 0.9f;          // scene units walked per noise
    float m_runLoudness = 1.f;      // each 0 or more
    float m_walkLoudness = 0.45f;
    float m_crouchLoudness = 0.05f;
    float m_landLoudness = 1.f;
    float m_landSpeed = 4.f;        // units per second downward at landing that make a noise

    void OnCreate() override;
    void OnEnable() override;
    void OnFrame() override;

    // The loudness of the last noise made (0: none yet) and how many were made.
    float LastLoudness() const { return m_lastLoudness; }
    int NoisesMade() const { return m_made; }
    // Makes one noise where the player stands (also used by the tests).
    void Make(float loudness);

    static std::string CheckContent(const PlayerNoise& noise);

private:
    PlayerController* m_player = nullptr;
    Vec3 m_last{0.f};
    float m_walked = 0.f;
    bool m_wasGrounded = true;
    float m_fallSpeed = 0.f;
    float m_lastLoudness = 0.f;
    int m_made = 0;
};

} // namespace dr

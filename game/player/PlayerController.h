#pragma once
// The first-person player: turns the virtual input into looking, walking, running and
// crouching; drains and refills stamina on a HUD bar; bobs the camera; drives the body model's
// state machine; breathes harder while an enemy sees it; and hands over to the game
// controller's death flow when an enemy catches it.
//
// It knows the game controller only as the one that answers a catch (CatchResponder.h).
//
// Other parts steer it through public fields: the game controller locks it (intro, pause,
// special views), sets the look sensitivity and whether an enemy sees the player; enemies read
// `locked`, `lockedByDying` and `cameraTransform` and call CatchPlayer.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class CatchResponder;
class AudioSource;
class Image;
class ClipPlayer;
class Animator;
class CharacterController;

class PlayerController : public Component {
public:
    CatchResponder* gameControll = nullptr; // the level's GameControll; set in the scene or found on creation
    float walkSpeed = 2.5f;  // units per second
    float runSpeed = 5.f;
    float crouchSpeed = 1.2f;
    bool locked = false;
    bool lockedByDying = false;
    bool m_enemySeePlayer = false;
    Image* m_staminaBar = nullptr;
    Object* m_runArrownImage = nullptr;
    float m_stamina = 100.f;
    float m_maxStamina = 100.f;
    bool m_unlimitedStamina = false;
    float m_staminaConsumptionSpeed = 10.f; // per second while running
    float m_staminaRecoverySpeed = 5.f;     // per second otherwise
    bool m_running = false;
    float mouseSensetivity = 5.f;
    Object* cameraTransform = nullptr;
    ClipPlayer* cameraAnimation = nullptr;
    std::string cameraIdleAnimName;
    std::string cameraMoveAnimName;
    float normalHeight = 1.8f;
    float crouchHeight = 1.f;
    float cameraNormalOffset = 0.7f;
    float cameraCrouchOffset = 0.2f;
    uint32_t obstacleLayers = 1; // layers that block standing up
    Vec2 clampXaxis{-80.f, 80.f}; // pitch limits, degrees: x lowest, y highest
    bool crouch = false;
    AudioSource* m_breathAS = nullptr;
    std::vector<AudioClipPtr> footSteps;
    AudioClipPtr dyingSound;
    AudioSource* AS = nullptr;
    Animator* m_TPS_Player = nullptr;
    // The player's settings (GameControll applies them): the head bobs with the bob clips, and
    // a positive "Mouse Y" looks up (down when inverted).
    bool headBob = true;
    bool invertY = false;
    // The object between the player and its camera that the bob clips move ("Head"); with head
    // bob off the steady clips play instead (the same footstep events, no motion) and the head
    // goes back to where it started. Empty steady names keep the bobbing clips.
    Object* m_head = nullptr;
    std::string cameraIdleSteadyAnimName;
    std::string cameraMoveSteadyAnimName;

    void OnCreate() override;
    void OnFrame() override;

    void SetRun();
    void SetCrouch();
    void FootStepPlay();
    void CatchPlayer(int stage);
    // The floor underfoot (a FootstepSurface the player stands in) lends its step sounds; with
    // none, `footSteps` play. `owner` only tells surfaces apart: clearing by another keeps them.
    void SetSurfaceSteps(const void* owner, std::vector<AudioClipPtr> steps);
    void ClearSurfaceSteps(const void* owner);
    const std::vector<AudioClipPtr>& StepSounds() const { return m_surfaceOwner ? m_surfaceSteps : footSteps; }

    float CurrentSpeed() const { return currentSpeed; }
    float PitchAngle() const { return pitchAngle; }
    bool StaminaExhausted() const { return m_staminaExhausted; }
    CharacterController* Controller() const { return characterController; }

private:
    void UpdateBreath();
    void Look();
    void Move();
    void UpdateCrouchHeight();
    void UpdateStamina();
    void Recover(float dt);
    void SetCameraPitch(float value);
    float GetHeadroom() const;
    void ShowRunIndicator(bool on);
    void SetFloat(const char* name, float value, float damp);
    void SetBool(const char* name, bool value);
    const std::string& BobClip(bool moving) const;

    CharacterController* characterController = nullptr;
    const void* m_surfaceOwner = nullptr;
    std::vector<AudioClipPtr> m_surfaceSteps;
    float currentSpeed = 0.f;
    bool m_staminaExhausted = false;
    float pitchAngle = 0.f;
    float crouchTransitionSpeed = 10.f;
    bool m_headBobShown = true; // what the head did last frame
    Vec3 m_headRest{0.f};
    Quat m_headRestRotation{1.f, 0.f, 0.f, 0.f};
};

} // namespace dr

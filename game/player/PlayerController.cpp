/*
 * Turns one frame of input into a turned body, a walking speed, a capsule height and a stamina
 * value, and mirrors the result on the body model, the camera clips and the HUD. OnFrame sets the
 * order: looking comes first so that moving uses the new heading, and stamina comes after moving
 * because it reads the controller's velocity. SetRun, SetCrouch and UpdateStamina share
 * `currentSpeed`, which the next Move reads. A lock stops all of this except the breathing and the
 * model's parameters; CatchPlayer sets that lock itself. Scene references may be null, so they are
 * tested before use.
 */
#include "game/player/PlayerController.h"
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Ui.h"
#include "game/player/CatchResponder.h"

namespace dr {

// `AS` is left out of the list because OnCreate fetches it from the player's own object.
DR_REGISTER(PlayerController, c) {
    c.Field("gameControll", &PlayerController::gameControll);
    c.Field("walkSpeed", &PlayerController::walkSpeed);
    c.Field("runSpeed", &PlayerController::runSpeed);
    c.Field("crouchSpeed", &PlayerController::crouchSpeed);
    c.Field("locked", &PlayerController::locked);
    c.Field("lockedByDying", &PlayerController::lockedByDying);
    c.Field("m_enemySeePlayer", &PlayerController::m_enemySeePlayer);
    c.Field("m_staminaBar", &PlayerController::m_staminaBar);
    c.Field("m_runArrownImage", &PlayerController::m_runArrownImage);
    c.Field("m_stamina", &PlayerController::m_stamina);
    c.Field("m_maxStamina", &PlayerController::m_maxStamina);
    c.Field("m_unlimitedStamina", &PlayerController::m_unlimitedStamina);
    c.Field("m_staminaConsumptionSpeed", &PlayerController::m_staminaConsumptionSpeed);
    c.Field("m_staminaRecoverySpeed", &PlayerController::m_staminaRecoverySpeed);
    c.Field("m_running", &PlayerController::m_running);
    c.Field("mouseSensetivity", &PlayerController::mouseSensetivity);
    c.Field("cameraTransform", &PlayerController::cameraTransform);
    c.Field("cameraAnimation", &PlayerController::cameraAnimation);
    c.Field("cameraIdleAnimName", &PlayerController::cameraIdleAnimName);
    c.Field("cameraMoveAnimName", &PlayerController::cameraMoveAnimName);
    c.Field("normalHeight", &PlayerController::normalHeight);
    c.Field("crouchHeight", &PlayerController::crouchHeight);
    c.Field("cameraNormalOffset", &PlayerController::cameraNormalOffset);
    c.Field("cameraCrouchOffset", &PlayerController::cameraCrouchOffset);
    c.Field("obstacleLayers", &PlayerController::obstacleLayers);
    c.Field("clampXaxis", &PlayerController::clampXaxis);
    c.Field("crouch", &PlayerController::crouch);
    c.Field("m_breathAS", &PlayerController::m_breathAS);
    c.Field("footSteps", &PlayerController::footSteps);
    c.Field("dyingSound", &PlayerController::dyingSound);
    c.Field("m_TPS_Player", &PlayerController::m_TPS_Player);
    c.Field("headBob", &PlayerController::headBob);
    c.Field("invertY", &PlayerController::invertY);
    c.Field("m_head", &PlayerController::m_head);
    c.Field("cameraIdleSteadyAnimName", &PlayerController::cameraIdleSteadyAnimName);
    c.Field("cameraMoveSteadyAnimName", &PlayerController::cameraMoveSteadyAnimName);
    c.Operation("SetRun", &PlayerController::SetRun);
    c.Operation("SetCrouch", &PlayerController::SetCrouch);
    c.Operation("FootStepPlay", &PlayerController::FootStepPlay);
    c.Operation("CatchPlayer", &PlayerController::CatchPlayer);
}

namespace {
constexpr float kBodyDamping = 0.2f; // seconds
const Color kRed{1.f, 0.f, 0.f, 1.f};
const Color kGreen{0.f, 1.f, 0.f, 1.f};
} // namespace

void PlayerController::ShowRunIndicator(bool on) {
    if (m_runArrownImage) m_runArrownImage->SetActive(on);
}

void PlayerController::SetFloat(const char* name, float value, float damp) {
    if (m_TPS_Player) m_TPS_Player->SetFloat(name, value, damp, GetTime().deltaTime);
}

void PlayerController::SetBool(const char* name, bool value) {
    if (m_TPS_Player) m_TPS_Player->SetBool(name, value);
}

void PlayerController::OnCreate() {
    ShowRunIndicator(m_running);
    AS = GetComponent<AudioSource>();
    characterController = GetComponent<CharacterController>();
    pitchAngle = 0.f;
    currentSpeed = walkSpeed;
    // The game controller is set in the scene; a level that forgot it still has one to find.
    if (!gameControll) gameControll = GetScene().FindFirst<CatchResponder>();
    // The rest pose has to be taken here, before Move starts a bob clip that moves the head.
    if (m_head) {
        m_headRest = m_head->LocalPosition();
        m_headRestRotation = m_head->LocalRotation();
    }
    // Starting from the current setting keeps the first Move from seeing a change of head bob that
    // never happened.
    m_headBobShown = headBob;
}

void PlayerController::OnFrame() {
    UpdateBreath();
    // The zero speeds are still sent each frame because they are damped: the model eases to a stop
    // instead of freezing in mid-stride. Returning here also skips the Run and Crouch buttons and
    // any stamina recovery.
    if (locked || lockedByDying) {
        SetFloat("DirectionY", 0.f, kBodyDamping);
        SetFloat("DirectionX", 0.f, kBodyDamping);
        SetBool("Crouch", crouch);
        SetBool("Run", m_running);
        return;
    }
    Look();
    Move();
    UpdateCrouchHeight();
    UpdateStamina();
}

void PlayerController::UpdateBreath() {
    if (!m_breathAS) return;
    const float dt = GetTime().deltaTime;
    float volume = m_breathAS->Volume();
    // Fear comes faster than it goes: from silence to full volume takes 2 s at 0.5 per second, and
    // back again about 6.7 s at 0.15.
    if (m_enemySeePlayer) {
        if (volume < 1.f) m_breathAS->SetVolume(volume + 0.5f * dt);
    } else if (volume > 0.f) {
        m_breathAS->SetVolume(volume - 0.15f * dt);
    }
}

void PlayerController::Look() {
    const float dt = GetTime().deltaTime;
    VirtualInput& input = GetEngine().Input();
    // With the default sensitivity of 5, an axis value of 1 turns by 10 degrees per second, or 0.2
    // degrees in a frame of 0.02 s.
    float yawStep = input.ReadAxis("Mouse X") * (mouseSensetivity * 2.f) * dt;
    float pitchStep = input.ReadAxis("Mouse Y") * (mouseSensetivity * 2.f) * dt * (invertY ? -1.f : 1.f);
    // A step that is no number would leave the camera pointing nowhere for the rest of the run.
    if (!std::isfinite(yawStep)) yawStep = 0.f;
    if (!std::isfinite(pitchStep)) pitchStep = 0.f;
    pitchAngle += pitchStep;
    // The camera's pitch angle counts downward while pitchAngle counts upward: the snap uses the
    // opposite limit.
    if (pitchAngle > clampXaxis.y) {
        // At the default limits, 79 plus a step of 3 gives 82, which is cut to 80 while the camera
        // is set to -80. The step is zeroed so that the RotateLocal below does not push the camera
        // past the limit it was just put on.
        pitchAngle = clampXaxis.y;
        pitchStep = 0.f;
        SetCameraPitch(clampXaxis.x);
    } else if (pitchAngle < clampXaxis.x) {
        pitchAngle = clampXaxis.x;
        pitchStep = 0.f;
        SetCameraPitch(clampXaxis.y);
    }
    SetFloat("SpineAngle", pitchAngle * 1.3f, kBodyDamping);
    if (cameraTransform) cameraTransform->RotateLocal(-kRight, pitchStep); // about its left axis: up
    GetObject().RotateLocal(kUp, yawStep);
}

void PlayerController::SetCameraPitch(float value) {
    if (!cameraTransform) return;
    // The other two angles are read back and written unchanged, so only the pitch snaps.
    Vec3 e = cameraTransform->EulerAngles();
    cameraTransform->SetEulerAngles({value, e.y, e.z});
}

void PlayerController::Move() {
    VirtualInput& input = GetEngine().Input();
    // These are speeds in units per second, not distances for this frame, so no deltaTime is
    // multiplied in.
    float h = input.ReadAxis("Horizontal") * currentSpeed;
    float v = input.ReadAxis("Vertical") * currentSpeed;
    if (!std::isfinite(h) || !std::isfinite(v)) h = v = 0.f; // never a step to nowhere
    Object& self = GetObject();
    if (characterController) characterController->SimpleMove(v * self.Forward() + h * self.Right());
    // The model's DirectionY takes the sideways speed and DirectionX the forward one; OnFrame
    // eases the same two to zero while locked.
    SetFloat("DirectionY", h, kBodyDamping);
    SetFloat("DirectionX", v, kBodyDamping);
    SetBool("Crouch", crouch);
    SetBool("Run", m_running);
    float s = characterController ? glm::length(characterController->Velocity()) : 0.f;
    if (cameraAnimation) {
        // Measured speed decides, not input, so a player pushing against a wall gets the idle
        // clip. The moving clip's rate follows the speed: 2.5 plays it at about 0.83, 5 at about
        // 1.67, and footstep events in the clip keep pace.
        if (s > 0.5f) {
            cameraAnimation->Play(BobClip(true));
            cameraAnimation->SetSpeed(BobClip(true), s / 3.f);
        } else {
            cameraAnimation->Play(BobClip(false));
        }
    }
    if (m_headBobShown != headBob) {
        // The bobbing clip stopped where it was: the head goes back to rest for the steady ones.
        m_headBobShown = headBob;
        // Done once, on the frame the setting changes; turning the bob on needs no reset because
        // the bob clip moves the head again.
        if (!headBob && m_head) {
            m_head->SetLocalPosition(m_headRest);
            m_head->SetLocalRotation(m_headRestRotation);
        }
    }
}

// The `||` binds tighter than `?:`, so the bobbing name is chosen when head bob is on or when no
// steady name is set. The result refers to a member string and stays valid as long as the player
// does.
const std::string& PlayerController::BobClip(bool moving) const {
    if (moving) return headBob || cameraMoveSteadyAnimName.empty() ? cameraMoveAnimName : cameraMoveSteadyAnimName;
    return headBob || cameraIdleSteadyAnimName.empty() ? cameraIdleAnimName : cameraIdleSteadyAnimName;
}

void PlayerController::UpdateCrouchHeight() {
    // The share of the remaining distance covered this frame. At 0.016 s it is 0.16, so a crouch
    // from 1.8 to 1 first reaches 1.672; the clamp to 1 keeps a long frame from overshooting the
    // target.
    const float t = std::clamp(GetTime().deltaTime * crouchTransitionSpeed, 0.f, 1.f);
    if (characterController) {
        float target = crouch ? crouchHeight : normalHeight;
        float height = characterController->height;
        height += (target - height) * t;
        characterController->height = height;
        // Lowering the centre by half the lost height keeps the feet in place: at height 1 the
        // centre is -0.4 and the bottom -0.4 - 0.5 = -0.9, the same as 0 - 0.9 when standing at
        // 1.8.
        characterController->centre = Vec3{0.f, -(normalHeight - height) * 0.5f, 0.f};
    }
    if (cameraTransform) {
        float targetCamera = crouch ? cameraCrouchOffset : cameraNormalOffset;
        Vec3 p = cameraTransform->LocalPosition();
        p.y += (targetCamera - p.y) * t;
        cameraTransform->SetLocalPosition(p);
    }
    VirtualInput& input = GetEngine().Input();
    if (input.WasButtonPressed("Run")) SetRun();
    if (input.WasButtonPressed("Crouch")) SetCrouch();
}

void PlayerController::UpdateStamina() {
    const float dt = GetTime().deltaTime;
    if (m_staminaBar) m_staminaBar->fillAmount = m_stamina / 100.f;
    // Crouching recovers stamina even with running switched on, since the crouch speed applies
    // then.
    if (!m_running || crouch) {
        Recover(dt);
        return;
    }
    float s = characterController ? glm::length(characterController->Velocity()) : 0.f;
    // The threshold lies between the default walk speed of 2.5 and run speed of 5, so running
    // switched on while standing still costs nothing and recovers instead. At 10 per second, a
    // full 100 lasts 10 s of running.
    if (s > 3.5f && !m_unlimitedStamina) {
        m_stamina -= m_staminaConsumptionSpeed * dt;
        if (m_stamina <= 0.f) {
            m_running = false;
            ShowRunIndicator(false);
            // Blocks SetRun until Recover has filled the bar to the maximum, which takes about 20
            // s from empty at the default rate. Without it the player could start running again on
            // the first scrap of stamina.
            m_staminaExhausted = true;
            if (m_staminaBar) m_staminaBar->color = kRed;
            currentSpeed = crouch ? crouchSpeed : walkSpeed;
        }
    } else {
        Recover(dt);
    }
}

void PlayerController::Recover(float dt) {
    if (m_stamina >= m_maxStamina) return;
    m_stamina += m_staminaRecoverySpeed * dt;
    if (m_stamina >= m_maxStamina) {
        if (m_staminaBar) m_staminaBar->color = kGreen;
        m_staminaExhausted = false;
    }
}

// A toggle: a press while running stops it, and a press while exhausted leaves it off. While
// crouching it changes just the flag, and SetCrouch picks the run speed on standing up.
void PlayerController::SetRun() {
    if (m_running || m_staminaExhausted) {
        m_running = false;
        ShowRunIndicator(false);
        currentSpeed = crouch ? crouchSpeed : walkSpeed;
    } else {
        m_running = true;
        ShowRunIndicator(true);
        if (!crouch) currentSpeed = runSpeed;
    }
}

void PlayerController::SetCrouch() {
    if (crouch) {
        // Without enough room the press is ignored and the player stays crouched, so the capsule
        // never grows into a ceiling found by the cast.
        if (GetHeadroom() > normalHeight) {
            crouch = false;
            currentSpeed = m_running ? runSpeed : walkSpeed;
        }
    } else {
        crouch = true;
        currentSpeed = crouchSpeed;
    }
}

float PlayerController::GetHeadroom() const {
    if (!characterController) return 3.f;
    Object& self = GetObject();
    // The cast starts at the capsule's bottom, which crouching does not move, so its distance can
    // be compared with the full standing height.
    Vec3 origin = self.Position() + characterController->centre + Vec3{0.f, -characterController->height * 0.5f, 0.f};
    RaycastHit hit;
    if (SphereCast(GetScene(), origin, characterController->radius, self.Up(), hit, 10.f, obstacleLayers))
        return hit.distance;
    // Nothing within 10 units counts as 3, which is above the default standing height of 1.8 and
    // lets the player rise.
    return 3.f;
}

void PlayerController::FootStepPlay() {
    const std::vector<AudioClipPtr>& steps = StepSounds();
    if (!AS || steps.empty()) return;
    // The first clip is never drawn (it is the landing sound); with one clip there is only it.
    size_t i = steps.size() < 2 ? 0 : static_cast<size_t>(GetRandom().Range(1, static_cast<int>(steps.size())));
    // Volume follows the gait: about 0.83 running at 5, 0.42 walking at 2.5 and 0.2 crouching at
    // 1.2.
    AS->SetVolume(currentSpeed / 6.f);
    if (steps[i]) AS->PlayOneShot(steps[i]);
}

void PlayerController::SetSurfaceSteps(const void* owner, std::vector<AudioClipPtr> steps) {
    m_surfaceOwner = owner;
    m_surfaceSteps = std::move(steps);
}

void PlayerController::ClearSurfaceSteps(const void* owner) {
    // Entering a second surface before leaving the first makes the second the owner, so the first
    // one's late leave must not silence it.
    if (!owner || owner != m_surfaceOwner) return;
    m_surfaceOwner = nullptr;
    m_surfaceSteps.clear();
}

// Called once for each stage; other values do nothing. Stage 1 has to finish the pose by hand,
// because the lock it sets stops UpdateCrouchHeight from easing the capsule and camera up.
void PlayerController::CatchPlayer(int stage) {
    if (stage == 1) {
        if (gameControll) gameControll->ResetPlayerStates();
        if (m_breathAS) m_breathAS->GetObject().SetActive(false);
        StopAllSequences();
        locked = true;
        lockedByDying = true;
        if (characterController) characterController->height = normalHeight;
        if (cameraTransform) cameraTransform->SetLocalPosition({0.f, cameraNormalOffset, 0.f});
        crouch = false;
        currentSpeed = walkSpeed;
    } else if (stage == 2) {
        if (dyingSound && AS) AS->PlayOneShot(dyingSound);
        if (gameControll) gameControll->ScreenFade(FadeMode::Death);
    }
}

} // namespace dr

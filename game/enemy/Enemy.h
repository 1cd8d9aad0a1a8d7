#pragma once
// An enemy: sees the player through a field-of-view and line-of-sight test, patrols random
// points of the scene's WayPoints, chases, keeps following for a while after losing sight,
// searches the last known position, answers summons (CallEnemy) and, on reaching the player,
// catches and kills it (CatchAndKill). Moves with the NavAgent and drives the Animator on its
// own object ("MoveSpeed", "KillPlayer").
//
// The behaviour state is read from seePlayer, searchPlayer, m_interactPoint, m_enemyUsingPoint
// and m_killState (see State()).
//
// Scene content it needs: a NavAgent, an Animator and an AudioSource on its own object, `head`
// and `playerKillPos` set, a PlayerController and a WayPoints container with at least two
// children in the scene. An enemy missing any of these logs one message naming the scene, the
// object and what is missing at its creation, and then stands still and never catches.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class PlayerController;
class NavAgent;
class Animator;
class AudioSource;
class EnemyInteractPoint;

class Enemy : public Component {
public:
    // After the game controller (which sets the difficulty before an enemy's creation).
    static constexpr int kExecutionOrder = 0;

    Object* head = nullptr;          // origin and forward of the view test; the player's camera turns to it
    uint32_t searchLayers = ~0u;     // layers the sight ray is cast against (bit n = layer n)
    NavAgent* agent = nullptr;       // taken from the own object on creation
    Animator* animator = nullptr;    // taken from the own object on creation
    float seeDistance = 10.f;        // scene units
    Vec2 enemyFOV{0.f, 60.f};        // degrees: smallest, largest angle from the head's forward
    float closeDistance = 0.f;       // carried, not read
    float lostTime = 5.f;            // seconds; the enemy follows an unseen player for lostTime/2
    float patrolTime = 4.f;          // seconds at a patrol point; search timer start at a sighting
    float walkSpeed = 1.5f;          // given to the agent on creation
    bool seePlayer = false;
    bool searchPlayer = false;
    bool alwaysSeePlayer = false;
    float killDistance = 1.2f;       // reach of the catch
    Object* playerKillPos = nullptr; // where the player is held during the kill
    float playerLookSpeed = 180.f;   // degrees per second during the kill
    Object* m_enemyHeadCamera = nullptr; // the camera the enemy-eyes view looks through
    std::vector<AudioClipPtr> footSteps; // carried, not played
    AudioClipPtr catchSound;
    AudioClipPtr killSound;
    std::vector<Object*> wayPoints;  // filled on creation from the WayPoints container
    float wayPointWaitTime = 0.f;    // carried, not read: the wait is patrolTime
    bool m_useEnemyInteractPoints = false;
    EnemyInteractPoint* m_interactPoint = nullptr; // the claimed point (none in this build's levels)
    bool m_enemyUsingPoint = false;
    std::vector<Object*> m_enemyHandsObjects;
    float m_radiusToFindInteractObjects = 0.f;

    // Summons the enemy to search at `position`; ignored while it sees or follows the player.
    void CallEnemy(Vec3 position);
    // Ends any search and forgets the patrol point; seePlayer is left as it is.
    void ResetPatrol();

    enum class BehaviourState { Patrol, Search, Chase, Action, Kill };
    BehaviourState State() const;
    static const char* StateName(BehaviourState s);
    int KillState() const { return m_killState; }
    // False when the scene content it needs was missing at creation (logged then).
    bool IsReady() const { return m_ready; }
    int CurrentWayPoint() const { return m_currentWayPoint; }
    Vec3 SearchPosition() const { return m_searchPosition; }
    float SearchTimer() const { return m_searchTimer; }
    float LostTimer() const { return m_lostTimer; }
    // The last sight ray: from the enemy's position toward the player, cast only while the
    // player is inside the view angles and within seeDistance. `end` is the hit point (the player's position when the
    // ray hit nothing); `frame` the frame it was cast in (-1: never).
    struct SightRay {
        Vec3 from{0.f}, end{0.f};
        bool hitPlayer = false; // the first thing hit was the player
        int64_t frame = -1;
    };
    const SightRay& LastSightRay() const { return m_sightRay; }
    // The radius swept for interact points this frame (it swings between 0 and
    // m_radiusToFindInteractObjects).
    float InteractSearchRadius() const { return m_interactSearchRadius; }

    void OnCreate() override;
    void OnFrame() override;
    // The designer overlay (EnemyDebugDraw.cpp).
    void OnDebugDraw(DebugDraw& dd) override;

private:
    void MoveTo(const Vec3& position);
    void Patrol();
    void LookForPlayer();
    bool PlayerInFieldOfView() const;
    bool PlayerInSight() const;
    void SwingInteractRadius();
    void UpdateMoveAnimation();
    void DropInteractPoint();
    void CatchAndKill();
    void TurnAndPull(float dt, Quat& enemyFacing, Quat& playerFacing, Quat& target);
    Sequence WaitAtWayPoint();

    PlayerController* m_player = nullptr;
    AudioSource* m_audioSource = nullptr;
    float m_searchTimer = 0.f;
    float m_lostTimer = 0.f;
    int m_killState = 0;
    int m_currentWayPoint = -1;
    Vec3 m_searchPosition{0.f};
    float m_interactSearchRadius = 0.f;
    int m_interactRadiusShrinking = 0;
    SequenceHandle m_wait{};
    bool m_waiting = false;
    bool m_ready = false;
    mutable SightRay m_sightRay; // written by the (const) sight test, for the overlay
};

} // namespace dr

#pragma once
// An enemy: sees the player through a field-of-view and line-of-sight test, patrols random
// points of the scene's WayPoints, chases, keeps following for a while after losing sight,
// searches the last known position, answers summons (CallEnemy) and, on reaching the player,
// catches and kills it (CatchAndKill). Moves with the NavAgent and drives the Animator on its
// own object ("MoveSpeed", "KillPlayer").
//
// Its behaviour is one explicit state (EnemyState, Behaviour()), changed only by Transition():
//
//   from                              on                                   to
//   Patrol, Search, Summoned, Action  the player in the view angles and     Chase   (an action is
//                                     in sight                                       broken off)
//   Chase                             unseen for lostTime/2 s (never while  Search at the last
//                                     alwaysSeePlayer)                      sighting; Patrol when a
//                                                                           patrol wait ran out
//                                                                           during the chase
//   Patrol, Search, Summoned, Action  CallEnemy(position)                   Summoned
//   Patrol                            alwaysSeePlayer                       Search at the player
//   Patrol, Search, Action            a noise heard (m_hearing)             Search near the noise
//   Search                            the wait at the spot ran out and a    Search at that place
//                                     hunt's place is left (m_searchPlaces)
//   Search, Summoned                  the wait at the spot ran out, no spot, Patrol
//                                     or a patrol wait ran out (ResetPatrol)
//   Patrol                            a free patrol point swept             Action
//   Search, Summoned                  a free search point swept within      Action
//                                     15 units of the search position
//   Action                            the point's action ends or breaks,    Patrol
//                                     or the point is destroyed
//   Chase                             within killDistance                   Kill (caught, turning)
//   Kill                              (final; KillState() 1 turning, 2 killing)
//
// seePlayer and searchPlayer are kept in step with the state for those who read them:
// seePlayer is Chase or Kill; searchPlayer is Search or Summoned, and also, in Chase, that a
// search follows losing the player (a patrol wait that runs out in a chase clears it), and in
// Action, that alwaysSeePlayer steers the enemy to the player's position meanwhile. Summoned is
// a search at a summons's spot; it differs in its timer (a sighting's wait is not given to it,
// so it ends on arrival) and its speed (chaseSpeed). State() gives the five-state outward view,
// in which Summoned reads as Search.
//
// A search that cannot reach its spot (the player last seen deep in the crawl duct, a spot
// behind a door it cannot open, off its floor): the wait at the spot counts where the enemy
// stands once it has come no nearer than kSearchProgress for kSearchStallTime seconds, so such a
// search ends as one that arrived and the enemy patrols again (a strict reading, counting only
// within kSearchReach of the spot, would leave it standing there for ever).
//
// Hearing (Hearing.h), off unless m_hearing is set: a noise of loudness L (1 a run) is heard by
// an enemy within m_hearingRadius * L of it, less m_wallHearing for each wall and m_doorHearing
// for each shut door on the straight line between them. An enemy that hears it (and is not
// chasing or answering a summons) breaks off an action and searches at a point near the noise,
// within m_heardSearchOffset of it (a noise tells less than a sighting), waiting there as after
// a sighting. With m_hearing off nothing of this runs.
//
// The hunt, off unless m_searchPlaces is above 0: once a search (after a sighting or a noise, not
// a summons) has waited out its spot, the enemy checks up to m_searchPlaces more places before it
// patrols again: each a patrol point within m_searchPlaceRadius of the first spot that it has not
// checked (drawn at random among them), walked to and waited at for m_searchPlaceWait seconds,
// the whole hunt at most m_searchHuntTime seconds (0: no limit). It ends sooner when no such
// point is left. Seeing the player makes it a chase again.
//
// m_summonsToTheEnd: a summons is answered until the enemy reaches the spot or stands, its path
// gone (a shut door, a spot off its floor), for kSearchStallTime; off, it counts as arrived after
// kSearchStallTime of coming no nearer in a straight line, as any search does.
//
// Interact points (EnemyInteractPoint.h): with m_useEnemyInteractPoints, every frame in which it
// does not see the player it sweeps a sphere upward from its position (the radius swinging
// between 0 and m_radiusToFindInteractObjects at 20 units a second) and claims the first point
// hit that is free and fits its state (a patrolling enemy takes points without m_useIfSearch, a
// searching one those with it within 15 units of its search position). It walks to the point's
// start point, slides and turns onto it, and the point runs the action; seeing the player or a
// summons breaks the action off (or drops a claim not yet started).
//
// Scene content it needs: a NavAgent, an Animator and an AudioSource on its own object, `head`
// and `playerKillPos` set, every m_enemyHandsObjects entry set, a PlayerController (with its
// cameraTransform) and a WayPoints container with at least two children in the scene (the first
// child is never a patrol target). A scene or template file missing any of these is refused at
// load with one message naming the file, the object and what is missing. An enemy put together
// by code without them logs that message at its creation instead, then stands still and never
// catches.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace dr {

class PlayerController;
class NavAgent;
class Animator;
class AudioSource;
class EnemyInteractPoint;
struct RaycastHit;

class Enemy;

// Something that may choose an enemy's next patrol point (the level's director,
// game/general/Director.h): the index (1 or more) into `points`, or -1 to leave the draw to the
// enemy.
class PatrolDirector {
public:
    virtual int ChoosePatrolPoint(const Enemy& enemy, const std::vector<Object*>& points) = 0;

protected:
    ~PatrolDirector() = default;
};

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
    // Carried, not read: nothing in the enemy's behaviour uses it (no shipped scene sets it).
    float closeDistance = 0.f;
    // Seconds of lost-sight timer: it runs at kLostTimerRate, so the enemy follows an unseen
    // player for lostTime/2 seconds.
    float lostTime = 5.f;
    // Seconds at a patrol point; also the search timer's start at a sighting, which runs at
    // kSearchTimerRate near the spot (patrolTime/2 seconds of standing there).
    float patrolTime = 4.f;
    float walkSpeed = 1.5f;          // units per second, given to the agent on creation
    // Units per second: the agent's speed while chasing and while answering a summons (walkSpeed
    // otherwise); 0: walkSpeed all the time, the agent's speed is never touched after creation.
    float chaseSpeed = 0.f;
    bool seePlayer = false;          // Chase or Kill (kept in step by Transition)
    bool searchPlayer = false;       // see the top of this file (kept in step by Transition)
    bool alwaysSeePlayer = false;    // set by the picture effect: it always knows where the player is
    float killDistance = 1.2f;       // units: reach of the catch
    Object* playerKillPos = nullptr; // where the player is held during the kill
    float playerLookSpeed = 180.f;   // degrees per second during the kill
    // Where the caught player's camera looks during the kill: this offset from the head, in the
    // enemy's own axes (below the head's middle puts the eyes high on the screen); 0: the head.
    Vec3 killLookOffset{0.f};
    Object* m_enemyHeadCamera = nullptr; // the camera the enemy-eyes view looks through
    // Carried, not played: an enemy's steps are EnemyFootsteps's job (its m_steps), which the
    // shipped enemy template carries.
    std::vector<AudioClipPtr> footSteps;
    AudioClipPtr catchSound;
    AudioClipPtr killSound;
    std::vector<Object*> wayPoints;  // filled on creation from the WayPoints container
    // Asked first for each new patrol point; none (the default): a random point, as always. Set
    // by the level's director while it lives (not a designer field).
    PatrolDirector* patrolDirector = nullptr;
    // Carried, not read: the wait at a patrol point is patrolTime (no shipped scene sets it).
    float wayPointWaitTime = 0.f;
    bool m_useEnemyInteractPoints = false;
    Ref<EnemyInteractPoint> m_interactPoint; // the claimed point, none when empty
    bool m_enemyUsingPoint = false;          // the claimed point's action is running
    std::vector<Object*> m_enemyHandsObjects; // props in the hand, shown and hidden by index by the points
    float m_radiusToFindInteractObjects = 0.f; // scene units: the sweep's length and its radius's top
    // Hearing (see the top of this file). Checked at load: radius and offset 0 or more, the two
    // damping fractions from 0 to 1.
    bool m_hearing = false;
    float m_hearingRadius = 12.f;    // scene units: how far a run (loudness 1) carries in the open
    float m_wallHearing = 0.3f;      // fraction of the reach left past each wall
    float m_doorHearing = 0.5f;      // fraction of the reach left past each shut door
    float m_heardSearchOffset = 1.5f; // scene units: the heard search spot lies from half this to this from the noise
    uint32_t m_hearingLayers = ~(1u << 2); // what the line to a noise is cast against (all but "ignore ray casts")
    // The hunt and the summons (see the top of this file). Checked at load: places from 0 to
    // kMaxSearchPlaces, the radius and the times 0 or more.
    static constexpr int kMaxSearchPlaces = 8;
    int m_searchPlaces = 0;
    float m_searchPlaceRadius = 10.f; // scene units from the first spot
    float m_searchPlaceWait = 1.5f;   // seconds at each place
    float m_searchHuntTime = 0.f;     // seconds for the whole hunt; 0: no limit
    bool m_summonsToTheEnd = false;

    // Summons the enemy to search at `position`; ignored while it sees or follows the player.
    void CallEnemy(Vec3 position);
    // A noise at `at`, `loudness` times a run's (Hearing.h calls it): true when this enemy heard
    // it (see the top of this file).
    bool HearNoise(const Vec3& at, float loudness);
    // The last noise that came within this enemy's undamped reach: what lay between and whether
    // it was heard (frame -1: none yet).
    struct HeardNoise {
        Vec3 at{0.f};
        float loudness = 0.f;
        int walls = 0, doors = 0;
        bool heard = false;
        int64_t frame = -1;
    };
    const HeardNoise& LastNoise() const { return m_lastNoise; }
    // Walls and shut doors on the straight line from `from` to `to` (a wall is a stretch of the
    // level's own collider crossed, a door any body under a NavDoor: an open leaf has swung out
    // of the line).
    void CountBetween(const Vec3& from, const Vec3& to, int& walls, int& doors) const;
    // Ends any search and forgets the patrol point; seePlayer is left as it is.
    void ResetPatrol();

    // What the enemy is doing: the one state its frame acts on (see the top of this file).
    enum class EnemyState { Patrol, Action, Chase, Search, Summoned, Kill };
    EnemyState Behaviour() const { return m_state; }
    static const char* BehaviourName(EnemyState s);
    // The outward view of the state, as the run's summary and the designer overlay name it: a
    // summons is a search (Summoned reads as Search).
    enum class BehaviourState { Patrol, Search, Chase, Action, Kill };
    BehaviourState State() const;
    static const char* StateName(BehaviourState s);
    // 0 before the catch, 1 caught (turning to the head), 2 killing.
    int KillState() const { return static_cast<int>(m_killStep); }

    // Called by the interact point whose action it runs: the action has started (the point is
    // claimed and in use), and it is over (ended or broken off: agent back, "ActionId" 0, patrol).
    void ActionStarted(EnemyInteractPoint& point);
    void ActionOver();

    // Tuning of the search and the chase (see the top of this file); distances in scene units.
    static constexpr float kSearchReach = 2.f;        // units: within this of the spot the wait counts
    static constexpr float kSearchStallTime = 1.5f;   // seconds getting no nearer, then it counts there
    static constexpr float kSearchProgress = 0.05f;   // units nearer that count as getting nearer
    static constexpr float kLostTimerRate = 2.f;      // timer seconds per second of game time
    static constexpr float kSearchTimerRate = 2.f;    // timer seconds per second of game time
    // The point the caught player's camera turns to: the head, moved by killLookOffset.
    Vec3 KillLookPoint() const;
    // False when the scene content it needs was missing at creation (logged then).
    bool IsReady() const { return m_ready; }
    int CurrentWayPoint() const { return m_currentWayPoint; }
    Vec3 SearchPosition() const { return m_searchPosition; }
    float SearchTimer() const { return m_searchTimer; }
    float LostTimer() const { return m_lostTimer; }
    // Places the hunt under way has gone on to (0: none, or no hunt).
    int PlacesChecked() const { return m_placesChecked; }
    // The claimed point (nullptr when none).
    const EnemyInteractPoint* InteractPoint() const { return m_interactPoint.Get(); }

    // The scene content the enemy needs (see the top of this file): "" when it is all there,
    // else "needs " and what is missing.
    static std::string CheckContent(const Enemy& enemy);
    // The last sight ray: from the enemy's position toward the player, cast only while the
    // player is inside the view angles and within seeDistance. `end` is the hit point (the player's position when the
    // ray hit nothing); `frame` the frame it was cast in (-1: never).
    struct SightRay {
        Vec3 from{0.f}, end{0.f};
        bool hitPlayer = false; // the first thing hit was the player
        int64_t frame = -1;
    };
    const SightRay& LastSightRay() const { return m_sightRay; }
    // Within this distance of the player the sight ray is cast in every frame the player is
    // inside the view angles and reach. Farther off it is cast in the first such frame and then
    // in one frame of every kFarSightRayFrames (20 times a second at 60 frames a second), and
    // the frames between keep its answer while the player stays inside them.
    static constexpr float kSightEveryFrameDistance = 10.f;
    static constexpr int kFarSightRayFrames = 3;
    // The radius swept for interact points this frame (it swings between 0 and
    // m_radiusToFindInteractObjects).
    float InteractSearchRadius() const { return m_interactSearchRadius; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    // The designer overlay (EnemyDebugDraw.cpp).
    void OnDebugDraw(DebugDraw& dd) override;

private:
    // What changes the state; Transition is the one place the state (and seePlayer and
    // searchPlayer with it) is changed.
    enum class Event {
        Seen,         // the player in the view angles and in sight
        LostSight,    // the lost-sight timer ran out while chasing
        Summons,      // CallEnemy while not chasing
        Heard,        // a noise heard while not chasing or summoned
        AlwaysSees,   // the picture effect's knowledge of the player's position
        SearchEnds,   // ResetPatrol: a search (or the search to follow a chase) is over
        Claim,        // a free interact point taken
        PointStarted, // the claimed point's action began
        PointLeft,    // the claim dropped, the action over, or the point gone
        Caught,       // within killDistance while chasing
        KillStarts,   // the caught player's camera faces the head
    };
    void Transition(Event event);
    enum class KillStep { None = 0, Caught = 1, Killing = 2 };

    void MoveTo(const Vec3& position);
    void Patrol();
    void LookForPlayer();
    bool PlayerInFieldOfView() const;
    bool GetsNoNearer(float distance);
    bool StandsStill(); // m_summonsToTheEnd's test: standing, path gone, for kSearchStallTime
    bool HuntOn();      // the spot waited out: true when the hunt goes on to another place
    bool PlayerInSight() const;
    void SwingInteractRadius();
    void UseInteractPoints();
    bool SweepForInteractPoint(RaycastHit& hit) const;
    void ApproachInteractPoint(EnemyInteractPoint& point);
    void UpdateMoveAnimation();
    void DropInteractPoint();
    void CatchAndKill();
    void TurnAndPull(float dt, Quat& enemyFacing, Quat& playerFacing, Quat& target);
    Sequence WaitAtWayPoint();

    PlayerController* m_player = nullptr;
    AudioSource* m_audioSource = nullptr;
    float m_searchTimer = 0.f;
    float m_lostTimer = 0.f;
    EnemyState m_state = EnemyState::Patrol;
    KillStep m_killStep = KillStep::None;
    int m_currentWayPoint = -1;
    Vec3 m_searchPosition{0.f};
    // How near it has come to m_searchPosition, and since when it has come no nearer.
    Vec3 m_nearestFor{0.f};
    float m_nearest = 0.f;
    float m_noNearerFor = 0.f;
    float m_interactSearchRadius = 0.f;
    int m_interactRadiusShrinking = 0;
    SequenceHandle m_wait{};
    bool m_waiting = false;
    bool m_ready = false;
    mutable SightRay m_sightRay; // written by the (const) sight test, for the overlay
    // The sight test's own record: the last frame the player was inside the view angles and
    // reach, the frame that run of frames began, and this enemy's slot among the far frames.
    mutable int64_t m_sightGateFrame = -2;
    mutable int64_t m_sightGateSince = -1;
    int m_sightPhase = 0;
    HeardNoise m_lastNoise;
    // The hunt: the first spot, the patrol points checked, and how long it has gone on.
    Vec3 m_huntCentre{0.f};
    int m_placesChecked = 0;
    int m_checked[kMaxSearchPlaces] = {};
    float m_huntClock = 0.f;
    float m_standingFor = 0.f;
    bool m_listening = false; // in the scene's Hearing list
};

} // namespace dr

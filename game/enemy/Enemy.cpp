#include "game/enemy/Enemy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/EnemyInteractPoint.h"
#include "game/enemy/Hearing.h"
#include "game/enemy/WayPoints.h"
#include "game/player/PlayerController.h"

namespace dr {

DR_REGISTER(Enemy, c) {
    c.Field("head", &Enemy::head);
    c.Field("searchLayers", &Enemy::searchLayers);
    c.Field("seeDistance", &Enemy::seeDistance);
    c.Field("enemyFOV", &Enemy::enemyFOV);
    c.Field("closeDistance", &Enemy::closeDistance);
    c.Field("lostTime", &Enemy::lostTime);
    c.Field("patrolTime", &Enemy::patrolTime);
    c.Field("walkSpeed", &Enemy::walkSpeed);
    c.Field("chaseSpeed", &Enemy::chaseSpeed);
    c.Field("seePlayer", &Enemy::seePlayer);
    c.Field("searchPlayer", &Enemy::searchPlayer);
    c.Field("alwaysSeePlayer", &Enemy::alwaysSeePlayer);
    c.Field("killDistance", &Enemy::killDistance);
    c.Field("playerKillPos", &Enemy::playerKillPos);
    c.Field("playerLookSpeed", &Enemy::playerLookSpeed);
    c.Field("killLookOffset", &Enemy::killLookOffset);
    c.Field("m_enemyHeadCamera", &Enemy::m_enemyHeadCamera);
    c.Field("footSteps", &Enemy::footSteps);
    c.Field("catchSound", &Enemy::catchSound);
    c.Field("killSound", &Enemy::killSound);
    c.Field("wayPointWaitTime", &Enemy::wayPointWaitTime);
    c.Field("m_useEnemyInteractPoints", &Enemy::m_useEnemyInteractPoints);
    c.Field("m_enemyHandsObjects", &Enemy::m_enemyHandsObjects);
    c.Field("m_radiusToFindInteractObjects", &Enemy::m_radiusToFindInteractObjects);
    c.Field("m_hearing", &Enemy::m_hearing);
    c.Field("m_hearingRadius", &Enemy::m_hearingRadius);
    c.Field("m_wallHearing", &Enemy::m_wallHearing);
    c.Field("m_doorHearing", &Enemy::m_doorHearing);
    c.Field("m_heardSearchOffset", &Enemy::m_heardSearchOffset);
    c.Field("m_hearingLayers", &Enemy::m_hearingLayers);
    c.Field("m_searchPlaces", &Enemy::m_searchPlaces);
    c.Field("m_searchPlaceRadius", &Enemy::m_searchPlaceRadius);
    c.Field("m_searchPlaceWait", &Enemy::m_searchPlaceWait);
    c.Field("m_searchHuntTime", &Enemy::m_searchHuntTime);
    c.Field("m_summonsToTheEnd", &Enemy::m_summonsToTheEnd);
    c.Operation("ResetPatrol", &Enemy::ResetPatrol);
    c.ContentCheck(&Enemy::CheckContent);
}

namespace {
constexpr float kMoveSpeedDamp = 0.2f;      // seconds: damping of "MoveSpeed"
constexpr float kKillAlignDegrees = 4.f;    // the kill starts once the caught player's view is this near the head
constexpr float kKillPullRate = 10.f;       // fraction per second of the pull toward playerKillPos
constexpr float kSightRayLength = 1000.f;   // units: longer than any level, "no limit"
constexpr float kNoSearchPosition = 1e-10f; // squared units: a search position this near the origin is none
constexpr int kMaxHearingHits = 12;         // bodies the line to a noise is followed through
constexpr float kHearingRayStep = 0.01f;    // units: the next piece of that line starts this far past a hit
constexpr float kHeardSpotFromWall = 0.4f;  // units: a heard search spot stays this far off a wall
const std::string kMoveSpeed = "MoveSpeed";
const std::string kKillPlayer = "KillPlayer";
const std::string kActionId = "ActionId";
constexpr float kRadiusSwingSpeed = 20.f;   // units per second
constexpr float kSearchPointReach = 15.f;   // a searching enemy takes points this near its search position
constexpr float kAlignSpeed = 1.5f;         // fraction per second of the slide onto a start point
constexpr float kAlignDegrees = 5.f;        // the action starts once the enemy faces this near the start point's way
// Every layer but 2, which ray casts leave out unless they name it ("ignore ray casts").
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

// Directions interpolated by angle, lengths linearly (both taken from the world origin).
Vec3 SlerpVector(const Vec3& a, const Vec3& b, float t) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    const Vec3 da = a / la, db = b / lb;
    const float cosAngle = std::clamp(glm::dot(da, db), -1.f, 1.f);
    const float angle = std::acos(cosAngle);
    Vec3 dir;
    if (angle < 1e-4f) {
        dir = SafeNormalize(da + (db - da) * t);
    } else if (angle > 3.1415f) {
        // Opposite directions: any axis at right angles will do; turn about world up or right.
        Vec3 axis = SafeNormalize(glm::cross(da, kUp));
        if (glm::length(axis) < 0.5f) axis = kRight;
        dir = AngleAxis(glm::degrees(angle) * t, axis) * da;
    } else {
        const float s = std::sin(angle);
        dir = da * (std::sin((1.f - t) * angle) / s) + db * (std::sin(t * angle) / s);
    }
    return dir * (la + (lb - la) * t);
}

// A zero-length direction (the player straight above or below) keeps the current rotation.
Quat FacingOr(const Vec3& d, const Quat& current) {
    if (glm::dot(d, d) < 1e-12f) return current;
    return LookRotation(d);
}
} // namespace

namespace {
// The WayPoints container an enemy's creation takes: the first one whose object is active, at
// load time too (when nothing is active in hierarchy yet, the objects' own flags say).
WayPoints* PatrolContainer(const Scene& scene) {
    for (WayPoints* w : scene.FindAllIncludingInactive<WayPoints>()) {
        bool active = w->Enabled();
        for (const Object* o = &w->GetObject(); o && active; o = o->Parent()) active = o->ActiveSelf();
        if (active) return w;
    }
    return nullptr;
}

PlayerController* ScenePlayer(const Scene& scene) {
    auto players = scene.FindAllIncludingInactive<PlayerController>();
    return players.empty() ? nullptr : players.front();
}
} // namespace

std::string Enemy::CheckContent(const Enemy& enemy) {
    const Scene& scene = enemy.GetScene();
    std::string missing;
    auto need = [&missing](bool ok, const std::string& what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(enemy.GetComponent<NavAgent>() != nullptr, "a NavAgent on its object");
    need(enemy.GetComponent<Animator>() != nullptr, "an Animator on its object");
    need(enemy.GetComponent<AudioSource>() != nullptr, "an AudioSource on its object");
    need(enemy.head != nullptr, "head");
    need(enemy.playerKillPos != nullptr, "playerKillPos");
    need(enemy.chaseSpeed >= 0.f, "a chaseSpeed of 0 or more");
    need(enemy.m_hearingRadius >= 0.f, "an m_hearingRadius of 0 or more");
    need(enemy.m_wallHearing >= 0.f && enemy.m_wallHearing <= 1.f, "an m_wallHearing from 0 to 1");
    need(enemy.m_doorHearing >= 0.f && enemy.m_doorHearing <= 1.f, "an m_doorHearing from 0 to 1");
    need(enemy.m_heardSearchOffset >= 0.f, "an m_heardSearchOffset of 0 or more");
    need(enemy.m_searchPlaces >= 0 && enemy.m_searchPlaces <= kMaxSearchPlaces,
         "an m_searchPlaces from 0 to " + std::to_string(kMaxSearchPlaces));
    need(enemy.m_searchPlaceRadius >= 0.f, "an m_searchPlaceRadius of 0 or more");
    need(enemy.m_searchPlaceWait >= 0.f, "an m_searchPlaceWait of 0 or more");
    need(enemy.m_searchHuntTime >= 0.f, "an m_searchHuntTime of 0 or more");
    for (size_t i = 0; i < enemy.m_enemyHandsObjects.size(); ++i)
        need(enemy.m_enemyHandsObjects[i] != nullptr, "m_enemyHandsObjects[" + std::to_string(i) + "]");
    const PlayerController* player = ScenePlayer(scene);
    need(player != nullptr, "a PlayerController in the scene");
    need(!player || player->cameraTransform != nullptr, "the player's cameraTransform");
    const WayPoints* container = PatrolContainer(scene);
    need(container != nullptr, "a WayPoints container in the scene");
    // Index 0 is never a patrol target, so a patrol needs a second point.
    need(!container || container->GetObject().ChildCount() >= 2,
         "at least two children of the WayPoints container (it has " +
             std::to_string(container ? container->GetObject().ChildCount() : 0) + ")");
    return missing.empty() ? std::string() : "needs " + missing;
}

void Enemy::OnCreate() {
    Scene& scene = GetScene();
    wayPoints.clear();
    WayPoints* container = scene.FindFirst<WayPoints>();
    if (container)
        for (const auto& child : container->GetObject().Children()) wayPoints.push_back(child.get());
    m_player = scene.FindFirst<PlayerController>();
    m_audioSource = GetComponent<AudioSource>();
    agent = GetComponent<NavAgent>();
    if (agent) agent->speed = walkSpeed;
    animator = GetComponent<Animator>();
    m_currentWayPoint = -1;
    m_searchPosition = Vec3(0.f);
    // The state the scene gave (seePlayer and searchPlayer are fields a scene may set).
    m_state = seePlayer ? EnemyState::Chase : searchPlayer ? EnemyState::Search : EnemyState::Patrol;
    // The far sight ray's slot from the object's path: the same in every run of the scene.
    uint32_t hash = 2166136261u;
    for (char c : GetObject().Path()) hash = (hash ^ uint8_t(c)) * 16777619u;
    m_sightPhase = int(hash % uint32_t(kFarSightRayFrames));

    // A loaded scene has passed the same check; this catches content put together by code.
    std::string problem = CheckContent(*this);
    if (problem.empty() && (!container || !m_player)) problem = "needs an active WayPoints container and player";
    m_ready = problem.empty();
    if (!m_ready) {
        Log::Error("Enemy: scene '" + scene.Name() + "', object '" + GetObject().Path() + "' " + problem +
                   "; it stands still");
        if (agent) agent->SetEnabled(false);
    }
}

void Enemy::OnEnable() {
    // Every live enemy listens (m_hearing may be switched on after creation); one with it off
    // hears nothing.
    if (!m_listening) {
        GetScene().System<Hearing>().Listen(this);
        m_listening = true;
    }
}

void Enemy::OnDisable() {
    if (!m_listening) return;
    if (Hearing* hearing = GetScene().FindSystem<Hearing>()) hearing->StopListening(this);
    m_listening = false;
}

void Enemy::MoveTo(const Vec3& position) {
    if (agent && agent->Enabled()) agent->SetDestination(position);
}

void Enemy::Transition(Event event) {
    using S = EnemyState;
    switch (event) {
    case Event::Seen:
        m_state = S::Chase;
        searchPlayer = true; // losing the player leads to a search at the last sighting
        break;
    case Event::LostSight:
        if (m_state == S::Chase) m_state = searchPlayer ? S::Search : S::Patrol;
        break;
    case Event::Summons:
        m_state = S::Summoned;
        searchPlayer = true;
        break;
    case Event::Heard:
        m_state = S::Search;
        searchPlayer = true;
        break;
    case Event::AlwaysSees:
        // A chase, a summons and an action keep their state; the search position is the player's.
        searchPlayer = true;
        if (m_state == S::Patrol) m_state = S::Search;
        break;
    case Event::SearchEnds:
        searchPlayer = false;
        if (m_state == S::Search || m_state == S::Summoned) m_state = S::Patrol;
        break;
    case Event::Claim:
    case Event::PointStarted:
        m_state = S::Action;
        break;
    case Event::PointLeft:
        if (m_state == S::Action) m_state = searchPlayer ? S::Search : S::Patrol;
        break;
    case Event::Caught:
        m_state = S::Kill;
        m_killStep = KillStep::Caught;
        break;
    case Event::KillStarts:
        m_killStep = KillStep::Killing;
        break;
    }
    seePlayer = m_state == S::Chase || m_state == S::Kill;
}

void Enemy::ResetPatrol() {
    m_searchTimer = 0.f;
    m_currentWayPoint = -1;
    m_searchPosition = Vec3(0.f);
    m_nearest = std::numeric_limits<float>::max(); // the next search starts afresh, wherever it is
    m_placesChecked = 0;
    m_huntClock = 0.f;
    m_standingFor = 0.f;
    Transition(Event::SearchEnds);
}

void Enemy::DropInteractPoint() {
    // A running action is broken off by its point, which hands the enemy back (ActionOver); a
    // claim not yet started is only forgotten, and the point is never claimed again.
    if (EnemyInteractPoint* point = m_interactPoint.Get())
        if (m_enemyUsingPoint) point->BreakAction();
    m_interactPoint = nullptr;
    Transition(Event::PointLeft);
}

void Enemy::ActionStarted(EnemyInteractPoint& point) {
    m_interactPoint = &point;
    m_enemyUsingPoint = true;
    Transition(Event::PointStarted);
}

void Enemy::ActionOver() {
    if (agent) agent->SetEnabled(true);
    m_interactPoint = nullptr;
    if (animator) animator->SetInteger(kActionId, 0);
    m_enemyUsingPoint = false;
    ResetPatrol();
    Transition(Event::PointLeft);
}

void Enemy::CallEnemy(Vec3 position) {
    if (seePlayer) return;
    if (m_interactPoint) DropInteractPoint();
    m_searchPosition = position;
    Transition(Event::Summons);
}

void Enemy::CountBetween(const Vec3& from, const Vec3& to, int& walls, int& doors) const {
    walls = doors = 0;
    Vec3 dir = to - from;
    float left = glm::length(dir);
    if (left < 1e-4f) return;
    dir /= left;
    Vec3 at = from;
    int wallFaces = 0;
    for (int i = 0; i < kMaxHearingHits && left > 0.f; ++i) {
        RaycastHit hit;
        if (!Raycast(GetScene(), at, dir, hit, left, m_hearingLayers)) break;
        if (hit.object == &GetObject()) break; // the ear itself
        const Object* door = hit.object;
        while (door && !door->GetComponent<NavDoor>()) door = door->Parent();
        if (door) ++doors; // a convex leaf is hit once: a ray from inside it does not hit it again
        else if (dynamic_cast<const MeshCollider*>(hit.collider)) ++wallFaces;
        const float step = hit.distance + kHearingRayStep;
        at += dir * step;
        left -= step;
    }
    // The level's collider has a face where a wall starts and one where it ends, and the line
    // runs from open floor to open floor: two faces a wall (an odd one grazed a corner).
    walls = (wallFaces + 1) / 2;
}

bool Enemy::HearNoise(const Vec3& at, float loudness) {
    if (!m_ready || !m_hearing || !(loudness > 0.f)) return false;
    if (m_state == EnemyState::Chase || m_state == EnemyState::Kill) return false; // it follows the player already
    const Vec3 ear = GetObject().Position();
    const float reach = m_hearingRadius * loudness;
    const float distance = Distance(ear, at);
    if (distance > reach) return false;
    HeardNoise noise;
    noise.at = at;
    noise.loudness = loudness;
    noise.frame = GetTime().frameCount;
    CountBetween(at, ear, noise.walls, noise.doors);
    const float damped = reach * std::pow(m_wallHearing, float(noise.walls)) * std::pow(m_doorHearing, float(noise.doors));
    noise.heard = distance <= damped;
    m_lastNoise = noise;
    if (!noise.heard || m_state == EnemyState::Summoned) return noise.heard; // a summons is answered first
    if (m_interactPoint) DropInteractPoint();
    StopAllSequences(); // a pending wait at a patrol point would end the search early
    m_waiting = false;
    ResetPatrol();
    // Somewhere near the noise, not on it, and on the noise's side of any wall.
    const float angle = GetRandom().Range(0.f, 360.f);
    const float offset = GetRandom().Range(0.5f, 1.f) * m_heardSearchOffset;
    const Vec3 dir = AngleAxis(angle, kUp) * kForward;
    Vec3 spot = at + dir * offset;
    RaycastHit hit;
    if (offset > 0.f && Raycast(GetScene(), at, dir, hit, offset + kHeardSpotFromWall, m_hearingLayers) &&
        hit.object != &GetObject())
        spot = at + dir * std::max(0.f, std::min(offset, hit.distance - kHeardSpotFromWall));
    m_searchPosition = spot;
    m_searchTimer = patrolTime;
    Transition(Event::Heard);
    return true;
}

void Enemy::OnFrame() {
    if (!m_ready) return;
    if (!m_interactPoint) {
        // The point went away (destroyed): in the middle of its action the enemy is taken back
        // as the point would have; a claim not yet started is no claim.
        if (m_enemyUsingPoint) ActionOver();
        else if (m_state == EnemyState::Action) Transition(Event::PointLeft);
    }
    if (m_state != EnemyState::Kill) {
        UpdateMoveAnimation();
        if (m_state != EnemyState::Chase) {
            if (m_state == EnemyState::Patrol) Patrol();
            if (m_useEnemyInteractPoints) {
                SwingInteractRadius();
                UseInteractPoints();
            }
        }
        if (alwaysSeePlayer) {
            m_searchPosition = m_player->GetObject().Position();
            Transition(Event::AlwaysSees);
        }
        LookForPlayer();
        if (chaseSpeed > 0.f)
            agent->speed = m_state == EnemyState::Chase || m_state == EnemyState::Summoned ? chaseSpeed : walkSpeed;
    }
    if (seePlayer && !m_enemyUsingPoint) {
        if (m_player->lockedByDying && agent->Enabled() && m_state != EnemyState::Kill) agent->SetEnabled(false);
        CatchAndKill();
    }
}

void Enemy::UpdateMoveAnimation() {
    animator->SetFloat(kMoveSpeed, glm::length(agent->Velocity()), kMoveSpeedDamp, GetTime().deltaTime);
}

void Enemy::SwingInteractRadius() {
    const float step = kRadiusSwingSpeed * GetTime().deltaTime;
    if (m_interactRadiusShrinking == 1) {
        m_interactSearchRadius -= step;
        if (m_interactSearchRadius <= 0.f) m_interactRadiusShrinking = 0;
    } else {
        m_interactSearchRadius += step;
        if (m_interactSearchRadius >= m_radiusToFindInteractObjects) m_interactRadiusShrinking = 1;
    }
}

bool Enemy::SweepForInteractPoint(RaycastHit& hit) const {
    const Vec3 from = GetObject().Position();
    const Vec3 up = GetObject().Up();
    // The swinging radius touches 0 and runs a step below it before it turns: a sphere of no
    // size is a ray (which does not hit what it starts inside either).
    if (m_interactSearchRadius <= 0.f)
        return Raycast(GetScene(), from, up, hit, m_radiusToFindInteractObjects, kDefaultRaycastLayers);
    // What the sphere starts in (the enemy's own body, a ceiling or a wall within its radius) is
    // no hit: the sweep finds the first thing it newly touches on its way up.
    return SphereCast(GetScene(), from, m_interactSearchRadius, up, hit, m_radiusToFindInteractObjects,
                      kDefaultRaycastLayers, true);
}

void Enemy::UseInteractPoints() {
    if (EnemyInteractPoint* point = m_interactPoint.Get()) {
        if (!m_enemyUsingPoint) ApproachInteractPoint(*point);
        return; // in use: the point runs the action and hands the enemy back
    }
    m_interactPoint = nullptr; // a claimed point that was destroyed is no claim
    RaycastHit hit;
    if (!SweepForInteractPoint(hit) || !hit.object || !hit.object->CompareTag("Interact")) return;
    EnemyInteractPoint* point = hit.object->GetComponent<EnemyInteractPoint>();
    if (!point || point->m_used || point->m_alreadyUsed) return;
    if (m_state == EnemyState::Search || m_state == EnemyState::Summoned) {
        // A searching enemy never takes a point meant for patrols.
        if (!point->m_useIfSearch || !point->m_enemyStartActionPoint) return;
        if (Distance(m_searchPosition, point->m_enemyStartActionPoint->Position()) > kSearchPointReach) return;
        ResetPatrol();
    } else if (point->m_useIfSearch) {
        return;
    }
    point->m_alreadyUsed = true;
    m_interactPoint = point;
    Transition(Event::Claim);
}

void Enemy::ApproachInteractPoint(EnemyInteractPoint& point) {
    Object* start = point.m_enemyStartActionPoint;
    if (!start) {
        // Only content made by code can get here (a loaded point must name its start point).
        m_interactPoint = nullptr;
        return;
    }
    Object& self = GetObject();
    MoveTo(start->Position());
    if (Distance(self.Position(), start->Position()) > agent->stoppingDistance) return;
    const float t = Clamp01(kAlignSpeed * GetTime().deltaTime);
    self.SetPosition(self.Position() + (start->Position() - self.Position()) * t);
    Quat from = self.Rotation();
    Quat to = start->Rotation();
    if (glm::dot(from, to) < 0.f) to = -to; // the short way round
    self.SetRotation(glm::normalize(from + (to - from) * t));
    if (AngleBetween(self.Rotation(), start->Rotation()) >= kAlignDegrees) return;
    point.m_enemyAI = this;
    m_enemyUsingPoint = true;
    point.EnemyStartAction();
}

void Enemy::Patrol() {
    if (m_currentWayPoint == -1) {
        StopAllSequences();
        m_waiting = false;
        int i = patrolDirector ? patrolDirector->ChoosePatrolPoint(*this, wayPoints) : -1;
        if (i < 1 || i >= static_cast<int>(wayPoints.size())) i = GetRandom().Range(1, static_cast<int>(wayPoints.size()));
        MoveTo(wayPoints[i]->Position());
        m_currentWayPoint = i;
        wayPoints[i]->SetAsFirstSibling();
    }
    if (m_currentWayPoint != -1 &&
        Distance(GetObject().Position(), wayPoints[m_currentWayPoint]->Position()) <= agent->stoppingDistance) {
        MoveTo(GetObject().Position());
        // One wait per arrival: the waits a frame-by-frame restart would add end later than the
        // first and could only repeat its ResetPatrol.
        if (!m_waiting) {
            m_waiting = true;
            m_wait = StartSequence(WaitAtWayPoint());
        }
    }
}

Sequence Enemy::WaitAtWayPoint() {
    co_await WaitSeconds(patrolTime);
    m_waiting = false;
    ResetPatrol();
}

void Enemy::LookForPlayer() {
    if (PlayerInFieldOfView() && PlayerInSight()) {
        if (m_interactPoint) DropInteractPoint();
        ResetPatrol();
        m_searchPosition = m_player->GetObject().Position();
        m_searchTimer = patrolTime;
        m_lostTimer = lostTime;
        Transition(Event::Seen);
    } else if (!alwaysSeePlayer) {
        m_lostTimer -= kLostTimerRate * GetTime().deltaTime;
        if (m_lostTimer <= 0.f) Transition(Event::LostSight);
    }
    if (m_state == EnemyState::Chase) {
        MoveTo(m_player->GetObject().Position());
        return;
    }
    if (!searchPlayer) return;
    if (glm::dot(m_searchPosition, m_searchPosition) >= kNoSearchPosition) {
        MoveTo(m_searchPosition);
        const float distance = Distance(GetObject().Position(), m_searchPosition);
        if (m_placesChecked > 0) m_huntClock += GetTime().deltaTime;
        const bool toTheEnd = m_summonsToTheEnd && m_state == EnemyState::Summoned;
        if (distance > kSearchReach && !(toTheEnd ? StandsStill() : GetsNoNearer(distance))) return;
        m_searchTimer -= kSearchTimerRate * GetTime().deltaTime;
        if (m_searchTimer > 0.f) return;
        if (HuntOn()) return;
    }
    ResetPatrol();
}

bool Enemy::StandsStill() {
    // Walking its path is answering; standing (a path that ends short, none at all, or held by
    // others in a doorway) for kSearchStallTime is the way gone.
    constexpr float kStandingSpeed = 0.1f; // units per second
    if (agent->PathPending() || glm::length(agent->Velocity()) > kStandingSpeed) {
        m_standingFor = 0.f;
        return false;
    }
    m_standingFor += GetTime().deltaTime;
    return m_standingFor >= kSearchStallTime;
}

bool Enemy::HuntOn() {
    if (m_state != EnemyState::Search || m_placesChecked >= m_searchPlaces) return false;
    if (m_searchHuntTime > 0.f && m_huntClock >= m_searchHuntTime) return false;
    if (m_placesChecked == 0) m_huntCentre = m_searchPosition;
    // The patrol points near the first spot not checked yet (nor the spot itself), one drawn.
    auto fits = [&](int i) {
        const Vec3 p = wayPoints[size_t(i)]->Position();
        if (Distance(p, m_huntCentre) > m_searchPlaceRadius || Distance(p, m_searchPosition) <= kSearchReach) return false;
        for (int k = 0; k < m_placesChecked; ++k)
            if (m_checked[k] == i) return false;
        return true;
    };
    const int count = static_cast<int>(wayPoints.size());
    int candidates = 0;
    for (int i = 0; i < count; ++i) candidates += fits(i) ? 1 : 0;
    if (candidates == 0) return false;
    int pick = GetRandom().Range(0, candidates);
    for (int i = 0; i < count; ++i) {
        if (!fits(i) || pick-- > 0) continue;
        m_checked[m_placesChecked++] = i;
        m_searchPosition = wayPoints[size_t(i)]->Position();
        m_searchTimer = kSearchTimerRate * m_searchPlaceWait;
        return true;
    }
    return false;
}

// A search position off the enemy's floor (the player last seen deep in the crawl duct) or behind
// a door it cannot open is never within reach: the enemy stops as near as it can get. Once it has
// come no nearer for kSearchStallTime the wait counts there, so it does not stand guard for ever.
bool Enemy::GetsNoNearer(float distance) {
    if (m_nearestFor != m_searchPosition) {
        m_nearestFor = m_searchPosition;
        m_nearest = distance;
        m_noNearerFor = 0.f;
        return false;
    }
    if (distance < m_nearest - kSearchProgress) {
        m_nearest = distance;
        m_noNearerFor = 0.f;
        return false;
    }
    m_noNearerFor += GetTime().deltaTime;
    return m_noNearerFor >= kSearchStallTime;
}

bool Enemy::PlayerInFieldOfView() const {
    const Vec3 v = m_player->GetObject().Position() - head->Position();
    const Vec3 f = head->Forward();
    const float lengths = glm::length(v) * glm::length(f);
    float angle = 0.f;
    if (lengths >= 1e-15f) angle = glm::degrees(std::acos(std::clamp(glm::dot(v, f) / lengths, -1.f, 1.f)));
    return enemyFOV.x <= angle && angle <= enemyFOV.y;
}

bool Enemy::PlayerInSight() const {
    const Vec3 from = GetObject().Position();
    const Vec3 to = m_player->GetObject().Position();
    // Whatever the ray would hit, a player beyond seeDistance is not seen; and nothing past the
    // player can be what the ray hits first. So the ray is cast only when it can matter, and
    // only as far as the player (with a margin): the same answer as an endless ray, at a
    // fraction of the cost in a large building.
    const float distance = Distance(from, to);
    if (distance > seeDistance) return false;
    // A player this far off cannot tell a glance from a stare: while the player stays inside
    // the view angles and reach, the ray of one of the last kFarSightRayFrames frames answers,
    // and each enemy casts its own on its own frames so the casts spread over the frames.
    const int64_t frame = GetTime().frameCount;
    const bool gateHeld = m_sightGateFrame == frame - 1;
    if (!gateHeld) m_sightGateSince = frame;
    m_sightGateFrame = frame;
    if (distance > kSightEveryFrameDistance && gateHeld && m_sightRay.frame >= m_sightGateSince &&
        frame - m_sightRay.frame < kFarSightRayFrames && (frame + m_sightPhase) % kFarSightRayFrames != 0)
        return m_sightRay.hitPlayer;
    RaycastHit hit;
    const bool any = Raycast(GetScene(), from, to - from, hit, std::min(kSightRayLength, distance + 1.f), searchLayers);
    m_sightRay = {from, any ? hit.point : to, any && hit.object == &m_player->GetObject(), frame};
    return m_sightRay.hitPlayer;
}

Vec3 Enemy::KillLookPoint() const { return head->Position() + GetObject().Rotation() * killLookOffset; }

void Enemy::TurnAndPull(float dt, Quat& enemyFacing, Quat& playerFacing, Quat& target) {
    Object& camera = *m_player->cameraTransform;
    Object& player = m_player->GetObject();
    Object& self = GetObject();
    const float step = playerLookSpeed * dt;
    target = FacingOr(KillLookPoint() - camera.Position(), camera.Rotation());
    camera.SetRotation(RotateTowards(camera.Rotation(), target, step));
    player.SetPosition(SlerpVector(player.Position(), playerKillPos->Position(), Clamp01(kKillPullRate * dt)));
    const Vec3 p = player.Position(), e = self.Position();
    const Vec3 f(p.x - e.x, 0.f, p.z - e.z);
    enemyFacing = FacingOr(f, self.Rotation());
    playerFacing = FacingOr(-f, player.Rotation());
    self.SetRotation(RotateTowards(self.Rotation(), enemyFacing, step));
    player.SetRotation(RotateTowards(player.Rotation(), playerFacing, step));
}

void Enemy::CatchAndKill() {
    const float dt = GetTime().deltaTime;
    Object& player = m_player->GetObject();
    if (m_killStep == KillStep::None) {
        if (m_player->lockedByDying) return;
        if (Distance(GetObject().Position(), player.Position()) > killDistance) return;
        agent->SetEnabled(false);
        m_player->locked = true;
        m_player->CatchPlayer(1);
        Transition(Event::Caught);
        if (catchSound) m_audioSource->PlayOneShot(catchSound);
    }
    Quat enemyFacing, playerFacing, target;
    if (m_killStep == KillStep::Caught) {
        TurnAndPull(dt, enemyFacing, playerFacing, target);
        Object& camera = *m_player->cameraTransform;
        if (AngleBetween(camera.Rotation(), target) <= kKillAlignDegrees) {
            if (killSound) m_audioSource->PlayOneShot(killSound);
            GetObject().SetRotation(enemyFacing);
            player.SetPosition(playerKillPos->Position());
            player.SetRotation(playerFacing);
            camera.SetRotation(FacingOr(KillLookPoint() - camera.Position(), camera.Rotation()));
            animator->SetBool(kKillPlayer, true);
            Transition(Event::KillStarts);
            m_player->CatchPlayer(2);
        }
    }
    if (m_killStep == KillStep::Killing) TurnAndPull(dt, enemyFacing, playerFacing, target);
}

Enemy::BehaviourState Enemy::State() const {
    switch (m_state) {
    case EnemyState::Patrol: return BehaviourState::Patrol;
    case EnemyState::Action: return BehaviourState::Action;
    case EnemyState::Chase: return BehaviourState::Chase;
    case EnemyState::Search:
    case EnemyState::Summoned: return BehaviourState::Search;
    case EnemyState::Kill: return BehaviourState::Kill;
    }
    return BehaviourState::Patrol;
}

const char* Enemy::BehaviourName(EnemyState s) {
    switch (s) {
    case EnemyState::Patrol: return "patrol";
    case EnemyState::Action: return "action";
    case EnemyState::Chase: return "chase";
    case EnemyState::Search: return "search";
    case EnemyState::Summoned: return "summoned";
    case EnemyState::Kill: return "kill";
    }
    return "patrol";
}

const char* Enemy::StateName(BehaviourState s) {
    switch (s) {
    case BehaviourState::Patrol: return "patrol";
    case BehaviourState::Search: return "search";
    case BehaviourState::Chase: return "chase";
    case BehaviourState::Action: return "action";
    case BehaviourState::Kill: return "kill";
    }
    return "patrol";
}

} // namespace dr

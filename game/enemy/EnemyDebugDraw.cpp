// What the designer overlay shows of an enemy (F3 / --debug-draw): its view cone, the sight ray
// of this frame, the path it walks, where it searches, its interact sweep and a label with its
// state and timers; and of an interact point, the collider the sweep must touch.
// Kept apart from the behaviour: it only reads the enemy.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/DebugDraw.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyDebugDraw.h"
#include "game/enemy/EnemyInteractPoint.h"
#include "game/enemy/WayPoints.h"

namespace dr {

namespace {

// Longest cone drawn: an enemy that sees across the level would cover the screen in lines.
constexpr float kMaxConeLength = 25.f;
constexpr int kConeEdges = 8;
constexpr int kRimSegments = 24;
constexpr float kSearchReachShown = 2.f; // the search counts down within this distance

Color StateColour(Enemy::BehaviourState s) {
    switch (s) {
    case Enemy::BehaviourState::Patrol: return EnemyDebugColours::kPatrol;
    case Enemy::BehaviourState::Search: return EnemyDebugColours::kSearch;
    case Enemy::BehaviourState::Chase: return EnemyDebugColours::kChase;
    case Enemy::BehaviourState::Action: return EnemyDebugColours::kAction;
    case Enemy::BehaviourState::Kill: return EnemyDebugColours::kKill;
    }
    return EnemyDebugColours::kPatrol;
}

// A cone of `angle` degrees around `axis` (unit) from `apex`, `length` long: edges and its rim.
void Cone(DebugDraw& dd, const Vec3& apex, const Vec3& axis, float angle, float length, const Color& colour) {
    const Vec3 side = std::abs(axis.y) < 0.99f ? SafeNormalize(glm::cross(kUp, axis)) : kRight;
    const Vec3 up = glm::cross(axis, side);
    const float a = glm::radians(std::clamp(angle, 0.f, 180.f));
    const float along = std::cos(a) * length, across = std::sin(a) * length;
    Vec3 prev{0.f};
    for (int i = 0; i <= kRimSegments; ++i) {
        const float t = 6.2831853f * float(i) / float(kRimSegments);
        const Vec3 p = apex + axis * along + (side * std::cos(t) + up * std::sin(t)) * across;
        if (i > 0) dd.Line(prev, p, colour);
        if (i < kRimSegments && i % (kRimSegments / kConeEdges) == 0) dd.Line(apex, p, colour);
        prev = p;
    }
    if (angle < 1e-3f) dd.Line(apex, apex + axis * length, colour);
}

std::string Label(const Enemy& e) {
    const Enemy::BehaviourState state = e.State();
    char buf[160];
    int n = std::snprintf(buf, sizeof buf, "%s: %s", e.GetObject().Name().c_str(), Enemy::StateName(state));
    auto add = [&](const char* fmt, float v) {
        if (n > 0 && n < int(sizeof buf)) n += std::snprintf(buf + n, sizeof buf - size_t(n), fmt, v);
    };
    if (e.seePlayer) add("  lost %.1fs", std::max(e.LostTimer(), 0.f) * 0.5f);
    if (e.searchPlayer) add("  search %.1fs", std::max(e.SearchTimer(), 0.f) * 0.5f);
    if (state == Enemy::BehaviourState::Kill) add("  step %.0f", float(e.KillState()));
    return buf;
}

} // namespace

void Enemy::OnDebugDraw(DebugDraw& dd) {
    const Vec3 position = GetObject().Position();
    const Color stateColour = StateColour(State());

    if (head) {
        const float length = std::min(seeDistance, kMaxConeLength);
        const Vec3 forward = SafeNormalize(head->Forward());
        Cone(dd, head->Position(), forward, enemyFOV.y, length, EnemyDebugColours::kCone);
        if (enemyFOV.x > 0.f) Cone(dd, head->Position(), forward, enemyFOV.x, length, EnemyDebugColours::kBlindCone);
    }

    // The sight ray is cast only while the player is in the view angles: shown while it is the
    // one that answers (a far enemy keeps its ray for a few frames).
    const SightRay& ray = LastSightRay();
    const int64_t frame = GetTime().frameCount;
    if (ray.frame == frame || (m_sightGateFrame == frame && ray.frame >= m_sightGateSince))
        dd.Line(ray.from, ray.end, ray.hitPlayer ? EnemyDebugColours::kRaySees : EnemyDebugColours::kRayBlocked);

    if (agent) {
        const std::vector<Vec3> path = agent->PathCorners();
        dd.Polyline(path, EnemyDebugColours::kPath);
        if (!path.empty()) dd.Cross(path.back(), 0.3f, EnemyDebugColours::kPath);
    }

    if (searchPlayer && glm::dot(SearchPosition(), SearchPosition()) >= 1e-10f) {
        dd.Cross(SearchPosition(), 0.6f, EnemyDebugColours::kSearch);
        dd.Circle(SearchPosition(), kSearchReachShown, EnemyDebugColours::kSearch);
    }
    if (m_useEnemyInteractPoints && !seePlayer) dd.Circle(position, InteractSearchRadius(), EnemyDebugColours::kInteract);

    const Vec3 labelAt = (head ? head->Position() : position) + Vec3(0.f, 0.6f, 0.f);
    dd.Label(labelAt, Label(*this), stateColour);
}

void EnemyInteractPoint::OnDebugDraw(DebugDraw& dd) {
    const Object& o = GetObject();
    const Color colour = m_alreadyUsed ? EnemyDebugColours::kPointTaken : EnemyDebugColours::kInteract;
    // Colliders stand on the object's position and turn with it; its scale does not size them.
    const Vec3 at = o.Position();
    const Quat turn = o.Rotation();
    for (const ColliderComponent* c : o.GetComponents<ColliderComponent>()) {
        if (!c->IsLive()) continue;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c)) {
            const Vec3 half = box->Size() * 0.5f;
            Vec3 corner[8];
            for (int i = 0; i < 8; ++i) corner[i] = at + turn * BoxCorner(box->Centre() - half, box->Centre() + half, i);
            for (int i = 0; i < 8; ++i)
                for (int bit : {1, 2, 4})
                    if (!(i & bit)) dd.Line(corner[i], corner[i | bit], colour);
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(c)) {
            dd.Circle(at + turn * sphere->Centre(), sphere->Radius(), colour);
        }
    }
    if (const Object* start = m_enemyStartActionPoint) {
        dd.Line(o.Position(), start->Position(), colour);
        dd.Cross(start->Position(), 0.3f, colour);
        dd.Line(start->Position(), start->Position() + SafeNormalize(start->Forward()) * 0.6f, colour);
    }
}

void WayPoints::OnDebugDraw(DebugDraw& dd) {
    const Color colour = glm::clamp(m_color / 255.f, Vec4(0.f), Vec4(1.f));
    const float radius = m_sphereDrawRadius > 0.f ? m_sphereDrawRadius : 0.25f;
    for (const auto& child : GetObject().Children()) {
        const Vec3 p = child->Position();
        dd.Circle(p, radius, Color(Vec3(colour), 1.f), 12);
        dd.Line(p - Vec3(0.f, radius, 0.f), p + Vec3(0.f, radius, 0.f), Color(Vec3(colour), 1.f));
    }
}

} // namespace dr

#include "app/bot/Perception.h"

#include <algorithm>
#include <cmath>

namespace dr::bot {

Heard Hear(const PlayerView& player, const EnemyView& enemy, const BotTuning& tuning) {
    Heard h;
    const float d = glm::length(enemy.position - player.position);
    if (!enemy.awake || glm::length(enemy.velocity) <= tuning.ears.walkingSpeed || d >= tuning.ears.stepsRange) return h;
    // Steps on another floor (above the ceiling, below the floor) tell nothing of the way on this one.
    if (std::abs(enemy.position.y - player.position.y) > tuning.ears.otherFloor) return h;
    h.heard = true;
    h.loudness = std::clamp(1.f - d / tuning.ears.stepsRange, 0.f, 1.f);
    const Vec3 f = SafeNormalize(Vec3(player.forward.x, 0.f, player.forward.z));
    const Vec3 right(f.z, 0.f, -f.x);
    const Vec3 to(enemy.position.x - player.position.x, 0.f, enemy.position.z - player.position.z);
    const float ahead = glm::dot(to, f), side = glm::dot(to, right);
    if (std::abs(side) >= std::abs(ahead)) h.side = side > 0.f ? Side::Right : Side::Left;
    else h.side = ahead > 0.f ? Side::Ahead : Side::Behind;
    return h;
}

void WatchEnemies(const Frame& f, Perception& seen) {
    const BotTuning& t = f.tuning;
    const Vec3 eye = f.player.eye;
    seen.threat = false;
    for (const EnemyView& e : f.enemies) {
        if (!e.awake) continue;
        // Its head or its body: from a crawl space only the body shows under the low ceiling.
        bool inSight = false;
        float d = 0.f;
        for (const Vec3& at : {e.position, e.head}) {
            d = glm::length(at - eye);
            if (d > t.eyes.sightRange) continue;
            const Vec3 dir = SafeNormalize(at - eye);
            const float angle = glm::degrees(std::acos(std::clamp(glm::dot(dir, SafeNormalize(f.player.look)), -1.f, 1.f)));
            if (angle > t.eyes.viewHalfAngle && d > t.ears.nearRange) continue;
            if (!f.view.CanSee(eye, at, e.id)) continue;
            inSight = true;
            break;
        }
        if (!inSight) {
            // Out of sight its steps still carry: the way past where it is heard is avoided as
            // if it had been seen there, for a few seconds.
            if (Hear(f.player, e, t).heard) {
                seen.enemySeenAt = e.position;
                seen.enemySeenTime = std::max(seen.enemySeenTime, f.now - (double(t.enemies.avoidMemory) - t.ears.heardMemory));
            }
            continue;
        }
        // How fast it comes: over half a second of watching it (a walk on patrol, a run after it).
        if (f.now - seen.enemySeenTime > t.enemies.watchSeconds * 0.5) {
            seen.speedFrom = e.position;
            seen.speedSince = f.now;
        } else if (f.now - seen.speedSince >= t.enemies.watchSeconds) {
            seen.enemySpeed = Flat(e.position, seen.speedFrom) / float(f.now - seen.speedSince);
            seen.speedFrom = e.position;
            seen.speedSince = f.now;
        }
        seen.enemySeenAt = e.position;
        seen.enemySeenTime = f.now;
        if (d < t.enemies.fleeDistance) seen.threat = true;
    }
}

std::vector<uint8_t> FirstSeenCells(const LevelPlan& plan) {
    const int floors = std::max<int>(1, int(plan.floors.size())), perFloor = plan.columns * plan.rows;
    std::vector<uint8_t> seen(size_t(perFloor * floors), 1);
    for (int floor = 0; floor < floors; ++floor)
        for (int row = 0; row < plan.rows; ++row)
            for (int col = 0; col < plan.columns; ++col)
                if (plan.CellAt(floor, col, row) == CellKind::Floor) seen[size_t(floor * perFloor + row * plan.columns + col)] = 0;
    return seen;
}

void TakeInView(const Frame& f, Perception& seen) {
    const BotTuning& t = f.tuning;
    if (f.now < seen.nextLook) return;
    const std::vector<ItemView> items = f.view.Items();
    {
        seen.nextLook = f.now + t.eyes.lookEvery;
        const float tanV = std::tan(glm::radians(f.player.fieldOfView * 0.5f));
        const Vec2 screen = f.view.ScreenSize();
        const float tanH = tanV * (screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f);
        const Vec3 eye = f.player.eye;
        const Vec3 fwd = SafeNormalize(f.player.look);
        const Vec3 right = SafeNormalize(glm::cross(fwd, Vec3(0.f, 1.f, 0.f)));
        const Vec3 up = glm::cross(right, fwd);
        // Seen: in front, inside the picture's edges, and the ray there meets nothing else first.
        auto inView = [&](const Vec3& at, ThingId thing) {
            const Vec3 to = at - eye;
            const float d = glm::length(to);
            const float z = glm::dot(to, fwd);
            if (d > t.eyes.lookRange || z <= 0.05f) return false;
            if (std::abs(glm::dot(to, right)) > z * tanH * t.eyes.viewEdge || std::abs(glm::dot(to, up)) > z * tanV * t.eyes.viewEdge)
                return false;
            return f.view.CanSee(eye, at, thing, 0.1f);
        };
        const LevelPlan& plan = f.plan.Plan();
        // The floor it stands on (the others are out of sight behind the slabs).
        const int floor = f.plan.FloorOf(f.pos);
        for (int row = 0; row < plan.rows; ++row)
            for (int col = 0; col < plan.columns; ++col) {
                const int cell = f.plan.Index(floor, col, row);
                uint8_t& cellSeen = seen.seenCell[size_t(cell)];
                if (cellSeen) continue;
                const Vec3 c = f.plan.CellCentre(cell);
                const float d = Flat(c, f.pos);
                // The cell it stands in and those it brushes past are seen without looking;
                // the floor low down or a desk's top.
                if (d < t.eyes.brushPast) cellSeen = 1;
                else if (d <= t.eyes.lookRange && (inView(c + Vec3(0.f, 0.3f, 0.f), 0) || inView(c + Vec3(0.f, 1.f, 0.f), 0)))
                    cellSeen = 1;
            }
        for (const ItemView& item : items) {
            if (!item.picture || item.carried) continue;
            if (std::find(seen.knownPapers.begin(), seen.knownPapers.end(), item.id) != seen.knownPapers.end()) continue;
            if (inView(item.position + Vec3(0.f, 0.03f, 0.f), item.id)) seen.knownPapers.push_back(item.id);
        }
    }
    std::erase_if(seen.knownPapers, [&](ThingId id) {
        return std::none_of(items.begin(), items.end(), [&](const ItemView& i) { return i.id == id && !i.carried; });
    });
}

} // namespace dr::bot

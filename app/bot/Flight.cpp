#include "app/bot/Flight.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace dr::bot {

void MaybeRetreat(const Frame& f, const Perception& seen, FlightState& flight) {
    const bool avoidEnemy = f.now - seen.enemySeenTime < f.tuning.enemies.avoidMemory;
    if (flight.hiding && !flight.fleeing && avoidEnemy && Flat(f.pos, seen.enemySeenAt) > f.tuning.flight.hideDistance &&
        f.plan.NearCrawl(f.cell))
        flight.retreatUntil = f.now + f.tuning.flight.retreatSeconds;
}

int PocketSize(const Frame& f, const std::vector<Vec3>& theirs, int cell) {
    const BotTuning::Flight& t = f.tuning.flight;
    const LevelPlan& plan = f.plan.Plan();
    std::vector<uint8_t> blocked(size_t(f.plan.CellCount()));
    const int floor = f.plan.FloorOfCell(cell); // the pocket is on the cell's floor
    const float total = PathLength(theirs);
    float along = 0.f;
    std::vector<Vec3> early{theirs[0]};
    for (size_t i = 1; i < theirs.size(); ++i) {
        const float len = glm::length(theirs[i] - theirs[i - 1]);
        if (along + len > total - t.catchUp) {
            const float keep = std::max(0.f, total - t.catchUp - along);
            if (len > 0.f) early.push_back(theirs[i - 1] + (theirs[i] - theirs[i - 1]) * (keep / len));
            break;
        }
        along += len;
        early.push_back(theirs[i]);
    }
    for (int row = 0; row < plan.rows; ++row)
        for (int col = 0; col < plan.columns; ++col)
            if (plan.IsWalkable(floor, col, row) && PathClearance(early, f.plan.CellCentre(f.plan.Index(floor, col, row))) < t.pocketReach)
                blocked[size_t(f.plan.Index(floor, col, row))] = 1;
    std::vector<int> queue{cell};
    blocked[size_t(cell)] = 2;
    for (size_t head = 0; head < queue.size() && queue.size() < size_t(t.pocketCells); ++head) {
        const int cc = f.plan.ColumnOf(queue[head]), rr = f.plan.RowOf(queue[head]);
        const int next[4][2] = {{cc + 1, rr}, {cc - 1, rr}, {cc, rr + 1}, {cc, rr - 1}};
        for (const auto& n : next) {
            if (!plan.IsWalkable(floor, n[0], n[1])) continue;
            uint8_t& b = blocked[size_t(f.plan.Index(floor, n[0], n[1]))];
            if (b) continue;
            b = 2;
            queue.push_back(f.plan.Index(floor, n[0], n[1]));
        }
    }
    return int(queue.size());
}

bool Cornered(const Frame& f, const Perception& seen) {
    return f.room >= 0 && f.plan.Exits(f.room) <= 1 && f.plan.RoomOf(f.plan.CellOf(seen.enemySeenAt)) == f.room &&
           f.plan.CellOf(seen.enemySeenAt) >= 0;
}

namespace {

// How good a place is to run to, or nothing when it cannot be run to.
std::optional<float> ScorePlace(const Frame& f, const Perception& seen, const std::vector<uint8_t>& passable, int cell,
                                bool trapped, bool fleeing, const Vec3& current, std::vector<Vec3>& way) {
    const BotTuning::Flight& t = f.tuning.flight;
    const Vec3 c = f.plan.CellCentre(cell);
    const float fromMe = Flat(c, f.pos);
    if (fromMe < t.nearest || fromMe > t.farthest) return std::nullopt;
    way = f.view.FindPath(f.pos, c, Gait::Crawl, passable);
    if (way.size() < 2 || Flat(way.back(), c) > 0.5f) return std::nullopt;
    // Not past the enemy: never nearer to it than passBy, or than it is now when closer.
    const float clearance = PathClearance(way, seen.enemySeenAt);
    if (clearance < std::min(t.passBy, Flat(f.pos, seen.enemySeenAt) * t.passByShare)) return std::nullopt;
    const std::vector<Vec3> theirs = f.view.FindPath(seen.enemySeenAt, c, Gait::Crawl, passable);
    const float theirLength = theirs.size() >= 2 ? PathLength(theirs) : t.unreachable;
    // Out of the enemy's sight from where it was is worth a good deal more.
    const bool hidden = !f.view.CanSee(seen.enemySeenAt, c + Vec3(0.f, 1.f, 0.f), f.player.id);
    float score = theirLength - PathLength(way) * t.ownWayWeight + std::min(clearance, t.clearanceCap) + (hidden ? t.hiddenBonus : 0.f);
    // Cornered in a room with one way out and the enemy in it too: the way out, round the enemy
    // while there is room, beats the back wall; and it does not run into such a room if it can help it.
    const int there = f.plan.RoomOf(cell);
    if (trapped && there != f.room) score += t.leaveTrapBonus;
    if (!trapped && there >= 0 && there != f.room && f.plan.Exits(there) <= 1) score -= t.deadEndPenalty;
    // A crawl space it cannot be followed into is a dead end to be waited out in (an enemy that
    // saw it there waits at the mouth): only when nothing else will do, or when it gets in and
    // round the duct's bend before the enemy could be at the mouth to see it there.
    if (const float entry = f.plan.CrawlEntry(way); entry >= 0.f) {
        const Vec3 mouth = PointAlong(way, entry);
        const std::vector<Vec3> theirWay = f.view.FindPath(seen.enemySeenAt, mouth, Gait::Crawl, passable);
        const float theirTime = (theirWay.size() >= 2 ? PathLength(theirWay) : t.unreachable) / std::max(seen.enemySpeed, 1.f);
        const float myTime = entry / t.runSpeed + t.ductBend / t.crawlSpeed;
        score -= trapped || theirTime > myTime + t.ductMargin ? t.ductPenalty : t.ductTrapPenalty;
    }
    // A pocket: once the enemy has come after it there, how much of the floor is left to get
    // away into (the cells off the enemy's way, joined to this one).
    if (theirs.size() >= 2) {
        const int pocket = PocketSize(f, theirs, cell);
        if (pocket < t.pocketCells) score -= t.pocketPenalty * float(t.pocketCells - pocket) / float(t.pocketCells);
    }
    if (fleeing && Flat(c, current) < t.keepRadius) score += t.keepBonus;
    return score;
}

} // namespace

std::vector<Vec3> RoundTheEnemy(const Frame& f, const Perception& seen, const std::vector<uint8_t>& passable) {
    const BotTuning::Flight& t = f.tuning.flight;
    const Vec3 toEnemy = SafeNormalize(Vec3(seen.enemySeenAt.x - f.pos.x, 0.f, seen.enemySeenAt.z - f.pos.z));
    const Vec3 side(toEnemy.z, 0.f, -toEnemy.x);
    const Vec3 out = f.plan.CellCentre(f.plan.ExitCell(f.room));
    std::vector<Vec3> best;
    float bestClear = 0.f;
    for (float sign : {1.f, -1.f}) {
        const Vec3 via = seen.enemySeenAt + side * (t.roundSide * sign) + toEnemy;
        std::vector<Vec3> a = f.view.FindPath(f.pos, via, Gait::Crawl, passable);
        if (a.size() < 2 || Flat(a.back(), via) > 0.6f) continue;
        std::vector<Vec3> b = f.view.FindPath(a.back(), out, Gait::Crawl, passable);
        if (b.size() < 2 || Flat(b.back(), out) > 1.f) continue;
        const float clear = std::min(PathClearance(a, seen.enemySeenAt), PathClearance(b, seen.enemySeenAt));
        if (clear < t.roundClearance || clear <= bestClear) continue;
        bestClear = clear;
        a.insert(a.end(), b.begin() + 1, b.end());
        best = std::move(a);
    }
    return best;
}

std::vector<Vec3> ChooseRefuge(const Frame& f, const Perception& seen, const std::vector<uint8_t>& passable, bool fleeing,
                               const Vec3& current) {
    const LevelPlan& plan = f.plan.Plan();
    const bool trapped = Cornered(f, seen);
    std::vector<Vec3> best, way;
    float bestScore = -std::numeric_limits<float>::max();
    // Every other cell (a chequerboard, so one-cell corridors keep every other cell) is choice
    // enough, at half the path searches.
    // On the floor it is on.
    const int floor = f.plan.FloorOf(f.pos);
    for (int row = 0; row < plan.rows; ++row)
        for (int col = row % 2; col < plan.columns; col += 2) {
            if (plan.CellAt(floor, col, row) != CellKind::Floor) continue;
            const std::optional<float> score = ScorePlace(f, seen, passable, f.plan.Index(floor, col, row), trapped, fleeing, current, way);
            if (score && *score > bestScore) {
                bestScore = *score;
                best = std::move(way);
            }
        }
    // Cornered: round the enemy while it is still a few steps off, past one side of it and out
    // of the room (it runs faster than the enemy does).
    if (trapped && Flat(f.pos, seen.enemySeenAt) > f.tuning.flight.corneredDistance && bestScore < f.tuning.flight.corneredScore)
        if (std::vector<Vec3> round = RoundTheEnemy(f, seen, passable); !round.empty()) best = std::move(round);
    return best;
}

std::optional<LeafDetour> LeafInTheWay(const Frame& f, const Vec3& moveDir, const std::vector<uint8_t>& passable) {
    const BotTuning::Doors& t = f.tuning.doors;
    const std::optional<LeafHit> hit = f.view.DoorLeafAhead(f.pos, moveDir, t.leafProbe);
    if (!hit) return std::nullopt;
    const auto door = std::find_if(f.doors.begin(), f.doors.end(), [&](const DoorView& d) { return d.id == hit->door; });
    if (door == f.doors.end()) return std::nullopt;
    const Vec3 dp = door->position;
    const Vec3 n = SafeNormalize(Vec3(door->forward.x, 0.f, door->forward.z));
    const Vec3 along(n.z, 0.f, -n.x);
    const float leafOut = glm::dot(hit->position - dp, n);
    const float myOut = glm::dot(f.pos - dp, n);
    if (std::abs(leafOut) < t.jamb || (leafOut > 0.f) != (myOut > 0.f)) return std::nullopt; // a jamb, or swinging away
    // The leaf as a segment on the floor, hinge to edge.
    const Vec3 lc = hit->position;
    const Vec3 lr = SafeNormalize(Vec3(hit->right.x, 0.f, hit->right.z)) * t.leafHalfWidth;
    auto crossesLeaf = [&](const std::vector<Vec3>& p) {
        for (size_t i = 1; i < p.size(); ++i) {
            const float len = Flat(p[i], p[i - 1]);
            for (float s = 0.f; s <= len; s += 0.1f) {
                const Vec3 q = p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? s / len : 0.f);
                if (FlatSegmentDistance(q, lc - lr, lc + lr) < t.leafClearance) return true;
            }
        }
        return false;
    };
    return OutOfReach(f, *door, passable, crossesLeaf);
}

std::optional<LeafDetour> OutOfReach(const Frame& f, const DoorView& door, const std::vector<uint8_t>& passable,
                                     const std::function<bool(const std::vector<Vec3>&)>& refuse) {
    const BotTuning::Doors& t = f.tuning.doors;
    const Vec3 dp = door.position;
    const Vec3 n = SafeNormalize(Vec3(door.forward.x, 0.f, door.forward.z));
    const Vec3 along(n.z, 0.f, -n.x);
    LeafDetour out;
    out.door = door.id;
    float bestLength = std::numeric_limits<float>::max();
    const LevelPlan& plan = f.plan.Plan();
    const int floor = f.plan.FloorOf(dp + Vec3(0.f, 0.5f, 0.f)); // the door's floor
    for (int row = 0; row < plan.rows; ++row)
        for (int col = 0; col < plan.columns; ++col) {
            if (plan.CellAt(floor, col, row) != CellKind::Floor) continue;
            const Vec3 c = f.plan.CellCentre(f.plan.Index(floor, col, row));
            if (Flat(c, dp) > t.waitRadius) continue;
            // Out of both triggers' reach, with room for the body.
            if (std::abs(glm::dot(c - dp, along)) < t.triggerAlong && std::abs(glm::dot(c - dp, n)) < t.triggerOut) continue;
            std::vector<Vec3> way = f.view.FindPath(f.pos, c, Gait::Crawl, passable);
            if (way.size() < 2 || Flat(way.back(), c) > 0.5f || (refuse && refuse(way))) continue;
            const float length = PathLength(way);
            if (length < bestLength) bestLength = length, out.way = std::move(way);
        }
    if (out.way.empty()) return std::nullopt;
    return out;
}

std::optional<LeafDetour> ShutWhileInside(const Frame& f, FlightState& flight, const std::vector<uint8_t>& passable) {
    const BotTuning::Doors& t = f.tuning.doors;
    const DoorView* inside = nullptr;
    for (const DoorView& d : f.doors) {
        if (d.kind != DoorKind::Automatic || d.open || d.locked || d.jammed || !d.powered) continue;
        const Vec3 n = SafeNormalize(Vec3(d.forward.x, 0.f, d.forward.z));
        const Vec3 along(n.z, 0.f, -n.x);
        if (std::abs(glm::dot(f.pos - d.position, along)) < t.insideAlong && std::abs(glm::dot(f.pos - d.position, n)) < t.insideOut)
            inside = &d;
    }
    if (!inside || inside->id != flight.shutDoor) {
        flight.shutDoor = inside ? inside->id : 0;
        flight.shutSince = f.now;
        return std::nullopt;
    }
    if (f.now - flight.shutSince < t.reenterAfter) return std::nullopt;
    flight.shutSince = f.now; // once per stay
    return OutOfReach(f, *inside, passable, {});
}

bool DoneWaiting(const Frame& f, const FlightState& flight, const Way& way) {
    const auto door = std::find_if(f.doors.begin(), f.doors.end(), [&](const DoorView& d) { return d.id == flight.waitDoor; });
    if (door == f.doors.end()) return true;
    const bool there = way.corner >= way.path.size() || Flat(way.path.back(), f.pos) < f.tuning.walking.cornerPassed;
    return (!door->open && there) || f.now - flight.waitSince > f.tuning.doors.waitSeconds;
}

} // namespace dr::bot

#include "app/bot/Goals.h"

#include <algorithm>
#include <limits>

#include "app/bot/Doors.h"

namespace dr::bot {

bool Ignored(const Way& way, ThingId id, double now) {
    for (const auto& [thing, until] : way.ignoreUntil)
        if (thing == id && until > now) return true;
    return false;
}

namespace {

// Unseen cells by distance; once every cell is seen and pictures are still short (one lay where
// it never looked closely), it goes round once more.
std::vector<std::pair<float, int>> UnseenCells(const Frame& f, LevelState& L) {
    const LevelPlan& plan = f.plan.Plan();
    std::vector<std::pair<float, int>> unseen;
    // A cell on another floor is as far as the way there: the stairs come first.
    const int here = f.plan.FloorOf(f.pos);
    auto distance = [&](int cell) {
        return Flat(f.plan.CellCentre(cell), f.pos) + (f.plan.FloorOfCell(cell) != here ? f.tuning.goals.otherFloorCost : 0.f);
    };
    for (int cell = 0; cell < f.plan.CellCount(); ++cell)
        if (!L.seen.seenCell[size_t(cell)]) unseen.emplace_back(distance(cell), cell);
    if (unseen.empty() && L.seen.knownPapers.empty()) {
        ++L.way.sweeps;
        for (int floor = 0; floor < f.plan.Floors(); ++floor)
            for (int row = 0; row < plan.rows; ++row)
                for (int col = 0; col < plan.columns; ++col) {
                    const int cell = f.plan.Index(floor, col, row);
                    if (plan.CellAt(floor, col, row) == CellKind::Floor && (floor != here || Flat(f.plan.CellCentre(cell), f.pos) > f.tuning.eyes.brushPast))
                        L.seen.seenCell[size_t(cell)] = 0;
                }
        std::fill(L.look.done.begin(), L.look.done.end(), uint8_t(0));
    }
    std::sort(unseen.begin(), unseen.end());
    return unseen;
}

const ItemView* Find(const std::vector<ItemView>& items, ThingId id) {
    for (const ItemView& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

} // namespace

Choice ChooseGoal(const Frame& f, LevelState& L, const std::vector<ItemView>& items, const std::vector<SlotView>& slots) {
    const BotTuning& t = f.tuning;
    const bool avoidEnemy = f.now - L.seen.enemySeenTime < t.enemies.avoidMemory;
    Choice best;
    float bestCost = std::numeric_limits<float>::max();
    auto consider = [&](const ItemView* thing, const Vec3& at, bool exit, int cell, float extra) {
        if (thing && Ignored(L.way, thing->id, f.now)) return;
        std::vector<Vec3> p = f.view.FindPath(f.pos, at, Gait::Crawl, L.doors.passable);
        if (p.size() < 2 || Flat(p.back(), at) > (cell >= 0 ? t.goals.cellReach : t.goals.reach)) return;
        if (avoidEnemy && PathClearance(p, L.seen.enemySeenAt) < t.enemies.avoidRadius) {
            best.blockedByEnemy = true;
            return;
        }
        const float c = PathLength(p) + extra;
        if (c < bestCost) {
            bestCost = c;
            best.path = std::move(p);
            best.goal = thing ? thing->id : 0;
            best.goalName = thing ? thing->name : std::string();
            best.exit = exit;
            best.cell = cell;
        }
    };
    const bool allPictures = f.view.PicturesFound() >= f.view.PicturesNeeded();
    if (!allPictures)
        for (ThingId id : L.seen.knownPapers)
            if (const ItemView* paper = Find(items, id)) consider(paper, paper->position, false, -1, 0.f);
    // Items: the key of a locked door it does not hold yet, the fuse of a dead door's fuse box
    // (the rest it leaves).
    const std::vector<UseView> uses = f.view.UseSpots();
    for (const ItemView& item : items) {
        if (item.picture || item.carried || !(NeededKey(f.doors, slots, item.itemId) || NeededForPower(uses, slots, item.itemId))) continue;
        consider(&item, item.position, false, -1, 0.f);
    }
    // Holding that fuse: to its fuse box.
    for (const UseView& use : uses)
        if (ItemForUse(uses, slots, use.id) >= 0) {
            const ItemView spot{use.id, use.name, use.position, false, use.itemId, false};
            consider(&spot, use.position, false, -1, 0.f);
        }
    // Still short of pictures: the nearest places it has not had in view, those of the room it is
    // in first (it finishes a room before it walks on), a known picture before them.
    std::vector<std::pair<float, int>> unseen;
    if (!allPictures) {
        unseen = UnseenCells(f, L);
        const size_t tries = std::min<size_t>(unseen.size(), size_t(t.goals.unseenTries));
        for (size_t i = 0; i < tries; ++i) {
            const int cell = unseen[i].second;
            const float otherRoom = f.plan.RoomOf(cell) != f.room ? t.goals.otherRoomCost : 0.f;
            consider(nullptr, f.plan.CellCentre(cell), false, cell, t.goals.unseenCost + otherRoom);
        }
    }
    const std::optional<Vec3> exitAt = f.view.Exit();
    if (allPictures && !best.goal && exitAt) consider(nullptr, *exitAt, true, -1, 0.f);
    best.unseen = std::move(unseen);
    return best;
}

std::optional<Vec3> NearestWish(const Frame& f, const LevelState& L, const std::vector<ItemView>& items, const Choice& choice) {
    const bool allPictures = f.view.PicturesFound() >= f.view.PicturesNeeded();
    std::optional<Vec3> want;
    float nearest = std::numeric_limits<float>::max();
    auto wish = [&](const Vec3& at) {
        const float d = Flat(at, f.pos);
        if (d < nearest) nearest = d, want = at;
    };
    if (!allPictures) {
        for (ThingId id : L.seen.knownPapers)
            if (const ItemView* paper = Find(items, id); paper && !Ignored(L.way, id, f.now)) wish(paper->position);
        for (const auto& [d, cell] : choice.unseen) wish(f.plan.CellCentre(cell));
    }
    if (const std::optional<Vec3> exitAt = f.view.Exit(); allPictures && exitAt) wish(*exitAt);
    return want;
}

namespace {

// Every way it wants passes the enemy: it stays out of the way, finishing the way it fled by,
// watching where the enemy was.
void Hide(Way& w, FlightState& flight) {
    flight.hiding = true;
    if (w.goal || w.exploreCell >= 0) w.path.clear();
    w.goal = 0;
    w.goalName.clear();
    w.exploreCell = -1;
}

} // namespace

void PlanGoal(const Frame& f, LevelState& L) {
    const BotTuning& t = f.tuning;
    Way& w = L.way;
    w.nextPlan = f.now + t.goals.replanSeconds;
    const std::vector<ItemView> items = f.view.Items();
    Choice best = ChooseGoal(f, L, items, f.view.Slots());
    L.flight.hiding = best.path.empty() && best.blockedByEnemy;
    if (L.flight.hiding) {
        Hide(w, L.flight);
    } else if (best.path.empty()) {
        // Nothing reachable: as near as it gets to the nearest thing it wants, in front of a
        // door that may open when it comes close.
        if (const std::optional<Vec3> want = NearestWish(f, L, items, best)) best.path = WayToTheDoor(f, L.doors, *want);
        const bool avoidEnemy = f.now - L.seen.enemySeenTime < t.enemies.avoidMemory;
        if (best.path.size() >= 2 && avoidEnemy && PathClearance(best.path, L.seen.enemySeenAt) < t.enemies.avoidRadius) {
            best.path.clear();
            Hide(w, L.flight);
        }
    }
    if (best.path.size() < 2) return;
    const bool changed = best.path.size() != w.path.size() || best.goal != w.goal || Flat(best.path.back(), w.goalPoint) > 0.2f;
    w.path = std::move(best.path);
    w.corner = 1;
    w.exploreCell = best.cell;
    if (changed) {
        w.goal = best.goal;
        w.goalName = best.goalName;
        w.goalIsExit = best.exit;
        w.goalPoint = w.path.back();
    }
}

} // namespace dr::bot

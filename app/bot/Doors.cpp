/*
 * Works out from the frame's doors and the held item slots which doors can be walked through and
 * which one has to be opened first. UpdateDoors builds a fresh DoorState on each call, with its
 * maps indexed by a door's position in f.doors, not by its id. WayToTheDoor takes such a state and
 * plans a path as if the shut doors that may open stood open.
 */
#include "app/bot/Doors.h"

#include <algorithm>

namespace dr::bot {

bool Holds(const std::vector<SlotView>& slots, int itemId) {
    return std::any_of(slots.begin(), slots.end(), [&](const SlotView& s) { return s.itemId == itemId; });
}

bool NeededKey(const std::vector<DoorView>& doors, const std::vector<SlotView>& slots, int itemId) {
    // A key already in a slot is not needed, even while its door is still locked.
    if (Holds(slots, itemId)) return false;
    return std::any_of(doors.begin(), doors.end(), [&](const DoorView& d) {
        return d.kind == DoorKind::Automatic && d.locked && !d.jammed && d.keyId == itemId;
    });
}

bool NeededForPower(const std::vector<UseView>& uses, const std::vector<SlotView>& slots, int itemId) {
    if (Holds(slots, itemId)) return false;
    return std::any_of(uses.begin(), uses.end(), [&](const UseView& u) { return !u.used && u.powersDoor && u.itemId == itemId; });
}

int ItemForUse(const std::vector<UseView>& uses, const std::vector<SlotView>& slots, ThingId target) {
    for (const UseView& u : uses)
        if (u.id == target && !u.used && u.powersDoor && Holds(slots, u.itemId)) return u.itemId;
    return -1;
}

DoorState UpdateDoors(const Frame& f, const Way& way, const std::vector<SlotView>& slots, bool canUse,
                      const DoorState& before, bool& changed) {
    const BotTuning& t = f.tuning;
    auto onTheWay = [&](const DoorView& door) {
        if (way.corner >= way.path.size()) return false;
        // The slice runs from the corner before the current one to the one after it, so corner
        // must be at least 1: corner 2 of 6 points takes points 1, 2 and 3.
        const std::vector<Vec3> ahead(way.path.begin() + long(way.corner - 1),
                                      way.path.begin() + long(std::min(way.path.size(), way.corner + 2)));
        return PathClearance(ahead, door.position) < t.doors.onTheWay && Flat(door.position, f.pos) < t.goals.reach + t.doors.reachExtra;
    };
    DoorState out;
    out.passable.assign(f.doors.size(), 1);
    out.mayOpen.assign(f.doors.size(), 1);
    for (size_t id = 0; id < f.doors.size(); ++id) {
        const DoorView& d = f.doors[id];
        if (d.kind == DoorKind::Automatic) {
            const bool haveKey = Holds(slots, d.keyId);
            const bool passable = !d.jammed && (!d.locked || (haveKey && canUse)) && d.powered;
            out.passable[id] = passable;
            out.mayOpen[id] = !d.jammed;
            // An unlocked automatic door needs nothing done to it, so only a locked one with its
            // key held becomes the door ahead.
            if (passable && d.locked && onTheWay(d)) {
                out.ahead = d.id;
                out.aheadKey = d.keyId;
            }
        } else if (d.kind == DoorKind::Plain) {
            out.passable[id] = d.open || canUse;
            if (!d.open && canUse && onTheWay(d)) out.ahead = d.id;
        }
    }
    // An empty map in before counts as a change whenever there are doors.
    changed = out.passable != before.passable;
    return out;
}

std::vector<Vec3> WayToTheDoor(const Frame& f, const DoorState& doors, const Vec3& want) {
    std::vector<uint8_t> open = doors.passable;
    std::vector<size_t> shut;
    // Jammed automatic doors have mayOpen 0, so they stay closed to this search too.
    for (size_t id = 0; id < open.size(); ++id)
        if (!open[id] && id < doors.mayOpen.size() && doors.mayOpen[id]) shut.push_back(id), open[id] = 1;
    const std::vector<Vec3> path = f.view.FindPath(f.pos, want, Gait::Crawl, open);
    if (path.size() < 2) return {};
    std::vector<Vec3> out{path[0]};
    for (size_t i = 1; i < path.size(); ++i) {
        // The first shut door this leg passes: stop a step short of it.
        const Vec3 a = path[i - 1], b = path[i];
        float cut = -1.f;
        for (size_t id : shut) {
            const Vec3 centre = f.doors[id].centre;
            if (FlatSegmentDistance(centre, a, b) > 1.f) continue;
            const Vec3 ab(b.x - a.x, 0.f, b.z - a.z);
            const float len = glm::length(ab);
            const float along = len > 1e-4f ? glm::dot(Vec3(centre.x - a.x, 0.f, centre.z - a.z), ab) / len : 0.f;
            const float stop = std::max(0.f, along - f.tuning.doors.stopShort);
            // Several shut doors can lie by one leg, and the nearest stop wins. With stopShort 1,
            // a door 4 along a leg of length 5 cuts it at 3; a door past the end cuts at len at
            // most.
            if (cut < 0.f || stop < cut) cut = std::min(stop, len);
        }
        if (cut >= 0.f) {
            const float len = glm::length(Vec3(b.x - a.x, 0.f, b.z - a.z));
            // len is flat but the whole of b - a is scaled, so height follows the leg's slope; a
            // leg with no flat length stops at a.
            out.push_back(len > 1e-4f ? a + (b - a) * (cut / len) : a);
            break;
        }
        out.push_back(b);
    }
    return out;
}

} // namespace dr::bot

#pragma once
// Flight: getting away from an enemy and out of a door's way.
//
// Running: it picks a place it gets to well before the enemy could, without passing it, out of
// the enemy's sight where it can, not into a pocket of floor the enemy would close, and not into
// a crawl space unless it gets round the duct's bend before the enemy could be at the mouth to
// see it go in. Cornered in a room with one way out and the enemy in it too, it goes round the
// enemy while it is a few steps off. Hiding at a duct's mouth from an enemy beyond, it backs in.
//
// A door leaf in the way: an automatic door that swung open towards it, across a corridor too
// narrow to pass the leaf. It steps out of the door's reach, waits for it to shut, and comes back
// (the door then swings away from it).
#include <functional>
#include <optional>

#include "app/bot/BotState.h"

namespace dr::bot {

// Hiding next to a crawl space from an enemy far enough off: back into it for a while.
void MaybeRetreat(const Frame& f, const Perception& seen, FlightState& flight);
// Cells reachable from `cell` without crossing the enemy's way `theirs` (its last part aside:
// there it catches up), counted up to tuning.flight.pocketCells.
int PocketSize(const Frame& f, const std::vector<Vec3>& theirs, int cell);
// Cornered: in a room with one way out, the enemy seen in the same room.
bool Cornered(const Frame& f, const Perception& seen);
// The way to the best place to run to (empty: none better than where it is going). `current`
// is the place it is running to already.
std::vector<Vec3> ChooseRefuge(const Frame& f, const Perception& seen, const std::vector<uint8_t>& passable,
                               bool fleeing, const Vec3& current);
// Round the enemy and out of the room, past the side with more room (empty: no way clear).
std::vector<Vec3> RoundTheEnemy(const Frame& f, const Perception& seen, const std::vector<uint8_t>& passable);

// A door leaf across the way it is about to walk: the way to a place out of the door's reach
// to wait at, if it finds one.
struct LeafDetour {
    ThingId door = 0;
    std::vector<Vec3> way;
};
std::optional<LeafDetour> LeafInTheWay(const Frame& f, const Vec3& moveDir, const std::vector<uint8_t>& passable);
// The way from where it stands to the nearest floor cell out of `door`'s triggers, within
// doors.waitRadius, that `refuse` (when given) does not turn down.
std::optional<LeafDetour> OutOfReach(const Frame& f, const DoorView& door, const std::vector<uint8_t>& passable,
                                     const std::function<bool(const std::vector<Vec3>&)>& refuse);
// Standing in an automatic door's triggers while the door, neither locked, jammed nor without
// power, stays shut for doors.reenterAfter seconds: the key was used from inside them, and such a
// door opens only for one who walks in. The way out of its reach, to walk in again.
std::optional<LeafDetour> ShutWhileInside(const Frame& f, FlightState& flight, const std::vector<uint8_t>& passable);
// Waiting for that door: true once it may walk on (the door shut behind it, or waited long).
bool DoneWaiting(const Frame& f, const FlightState& flight, const Way& way);

} // namespace dr::bot

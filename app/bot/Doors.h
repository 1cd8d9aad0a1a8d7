#pragma once
// Doors: which doors the autoplayer can get through, which one on its way it must open first,
// and the way up to a shut door that may open when it comes near.
//
// An automatic door opens as it comes near unless it is jammed, locked (it may hold the key) or
// without power; a plain door opens with a press of Interact where the level has a hand to press
// with. It still knows more than a player here: it reads a door's lock, jam and power from the
// plan's doors before it has tried them (a player learns them at the door).
#include "app/bot/BotState.h"

namespace dr::bot {

bool Holds(const std::vector<SlotView>& slots, int itemId);
// A locked door's key that it does not hold yet.
bool NeededKey(const std::vector<DoorView>& doors, const std::vector<SlotView>& slots, int itemId);
// An item it does not hold that something not yet used takes to give a door its power (a fuse
// for a fuse box): it fetches it as it fetches a key.
bool NeededForPower(const std::vector<UseView>& uses, const std::vector<SlotView>& slots, int itemId);
// The item to drop on `target` when it is such a thing and it holds the item; -1 otherwise.
int ItemForUse(const std::vector<UseView>& uses, const std::vector<SlotView>& slots, ThingId target);
// This frame's door state: what it can pass (`changed` when that differs from before), and the
// door on the next corner or two of its way, within reach, that it must open first.
DoorState UpdateDoors(const Frame& f, const Way& way, const std::vector<SlotView>& slots, bool canUse,
                      const DoorState& before, bool& changed);
// The way to `want` as if every shut door that may open did, cut off a step in front of the
// first shut one: walking up to a door is what makes some of them open (an automatic door's
// power comes on from a trigger in front of it). Empty when even that finds no way.
std::vector<Vec3> WayToTheDoor(const Frame& f, const DoorState& doors, const Vec3& want);

} // namespace dr::bot

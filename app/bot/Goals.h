#pragma once
// Goals: what the autoplayer goes for when no enemy sends it away. The pictures it has seen;
// the key of a locked door it does not hold yet; while pictures are short, the nearest places it
// has not had in view (those of the room it is in first); once every picture is found, the exit.
// Every way that passes where an enemy was lately seen is out: with nothing else it hides. With
// nothing reachable it walks up to the shut door nearest what it wants, which may open.
#include <optional>

#include "app/bot/BotState.h"

namespace dr::bot {

bool Ignored(const Way& way, ThingId id, double now);

// What it chose: the way, and what lies at its end.
struct Choice {
    std::vector<Vec3> path;
    ThingId goal = 0;
    std::string goalName;
    bool exit = false;
    int cell = -1;
    bool blockedByEnemy = false; // a way it wanted passed the enemy
    std::vector<std::pair<float, int>> unseen; // the cells it has not had in view, nearest first
};

// The best of the things and places it wants, by the length of the way there.
Choice ChooseGoal(const Frame& f, LevelState& L, const std::vector<ItemView>& items, const std::vector<SlotView>& slots);
// Where it would go with no way to anything: the nearest picture it saw, place it has not seen,
// or (every picture found) the exit.
std::optional<Vec3> NearestWish(const Frame& f, const LevelState& L, const std::vector<ItemView>& items, const Choice& choice);
// Replans the way (at most every tuning.goals.replanSeconds, or when the way is walked): picks
// a goal, hides, or walks up to a door; updates L.way and L.flight.hiding.
void PlanGoal(const Frame& f, LevelState& L);

} // namespace dr::bot

#pragma once
// Perception: what the autoplayer sees and hears of the level.
//
// Sight: an enemy is seen when its body or head is within sight range, inside the view's half
// angle (or so near it would be noticed behind too) and nothing solid stands between. A floor
// cell or a picture is taken in when it lies inside the screen's edges, within look range, with
// nothing in the way: ten times a second.
//
// Hearing: a walking enemy within steps range is heard, from one side or the other and the
// louder the nearer; the way past where it was heard is kept clear of for a few seconds.
// It still knows more than a player here: it hears through walls and doors as if nothing stood
// between, and from the enemy's own speed rather than its footstep sound.
#include "app/bot/BotState.h"

namespace dr::bot {

// Which way a sound comes from, as the two ears tell it.
enum class Side : uint8_t { Left, Right, Ahead, Behind };

struct Heard {
    bool heard = false;
    Side side = Side::Ahead;
    float loudness = 0.f; // 1 right beside it, 0 at the edge of hearing
};

// What it hears of one enemy from where the player stands.
Heard Hear(const PlayerView& player, const EnemyView& enemy, const BotTuning& tuning);

// Looks for the enemies: remembers where it last saw or heard one and how fast it came, and
// sets `seen.threat` when one in view is close enough to run from.
void WatchEnemies(const Frame& f, Perception& seen);
// Takes in the floor cells and pictures in view (at most every tuning.eyes.lookEvery) and
// forgets pictures that are gone or carried.
void TakeInView(const Frame& f, Perception& seen);
// Per plan cell, whether it still has to be looked at: every floor cell at first (doorways and
// crawl spaces hold nothing and are seen on the way through).
std::vector<uint8_t> FirstSeenCells(const LevelPlan& plan);

} // namespace dr::bot

#pragma once
// --trace FILE: one JSON line for each frame of a level run, read from the RunView after the
// frame. It is what tools/playtest.sh computes its figures from (never from log text), so each
// line says plainly what a person watching the run over the player's shoulder could count:
//
//   {"frame": 812, "t": 13.53, "level": 1, "scene": "Level1", "phase": "playing",
//    "found": 2, "needed": 6, "effect": "none",
//    "player": {"p": [x, y, z], "crouch": false, "run": true, "locked": false},
//    "enemies": [{"name": "Stalker", "awake": true, "state": "patrol", "d": 7.42,
//                 "onScreen": false}, ...]}
//
//   frame    the loop turn (0 for the launch's first), t the game's seconds
//   level    1 for the first level scene of the launch, 2 for the next one opened, ...
//   effect   RunView::LastEffect(): the last picture's effect
//   d        the enemy's distance from the player's feet, in units
//   onScreen the enemy is awake, within kTraceSightRange of the player's eyes, inside the
//            player's view (the camera's field of view, both ways) and nothing solid stands
//            between the eyes and its head or its middle
//
// Only frames with a player are written (a level's intro, play and its end); the menu and the
// loading scene write nothing. A trace is flushed at each level's end.
#include <cstdio>
#include <string>

#include "game/observe/RunView.h"

namespace dr {

inline constexpr float kTraceSightRange = 30.f; // units: past this an enemy in the dark is not seen

// The enemy's place is inside the player's view (not whether anything hides it).
bool InsideView(const PlayerView& player, const Vec2& screen, const Vec3& point);

class RunTrace {
public:
    RunTrace() = default;
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    // Starts the file (emptied); false with a message when it cannot be written.
    bool Open(const std::string& path, std::string& error);
    // After a frame: its line, when a level with a player is open.
    void Frame(const RunView& view, int64_t frame);
    // Ends the file; false with a message when a write failed (the disk full, ...).
    bool Close(std::string& error);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    ThingId m_scene = 0;
    int m_level = 0;
    RunPhase m_lastPhase = RunPhase::None;
    bool m_failed = false;
};

} // namespace dr

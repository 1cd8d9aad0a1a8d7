#pragma once
// The autoplayer (--autoplay): plays a whole run the way a person does, from the menu through a
// level and back. It reads the game only through a RunView (game/observe/RunView.h: what is on
// screen, the building's plan, and what it may learn as a player would) and acts only through
// input: it feeds the next frame's taps, axes and buttons to the engine's InputRouter exactly as
// recorded input would, so every event it feeds can be written out as an --input script that
// replays the same run (Script()).
//
// Call BeforeFrame() once before each Engine::Frame(), with that frame's step.
//
// In a level it knows the plan (rooms, doors, keys, the exit) but not where the pictures lie: it
// walks to the floor it has not had in view, looks round in each room, and goes for a picture
// once it has seen it (in the camera's view, near enough, nothing in the way). It turns with
// "Mouse X"/"Mouse Y", crouches through crawl spaces, presses "Interact" when the view ray would
// hit what it wants (a picture, an item, a shut plain door on its way), drags the key from the
// inventory onto a locked door, runs away from an enemy it can see coming and keeps away from
// one it hears, and once every picture is found walks out through the exit. From the menu it
// taps Play and Start; on the win or game-over panel it taps Exit; back in the menu after a run
// it quits. Its parts are in app/bot/ (input, perception, doors, flight, goals, walking), its
// numbers in assets/bot/tuning.json.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/bot/BotInput.h"
#include "app/bot/Tuning.h"
#include "engine/input/InputScript.h"
#include "engine/math/Math.h"

namespace dr {

class Engine;
class RunView;
struct PlayerView;
namespace bot {
struct LevelState;
struct Frame;
struct Intent;
} // namespace bot

class AutoPlayer {
public:
    // With the shipped tuning (the defaults of BotTuning, which assets/bot/tuning.json holds).
    explicit AutoPlayer(Engine& engine);
    AutoPlayer(Engine& engine, const BotTuning& tuning);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // In the menu's setup window, before Start: tap the "next" arrow of the level, the enemy set
    // and the difficulty that many times, and buy the choice when it is locked (as a player
    // with the XP would). A choice that stays locked (too little XP) ends the launch there.
    void ChooseSetup(int levelSteps, int enemySteps, int difficultySteps);

    // Decides and feeds the input of the next frame (the one Engine::Frame(step) runs next).
    void BeforeFrame(float step);

    // Every event fed so far, with the frame it was fed for: an --input script of the run.
    const InputScript& Script() const { return m_input.Script(); }
    // Writes Script() as an --input file; false with a message when the file cannot be written.
    bool WriteScript(const std::string& path, std::string& error) const;

    // The run is over and the player is back in the menu (it has fed "quit").
    bool Done() const { return m_done; }

    // What it is doing, for logs and tests: "menu", "intro", "collect", "exit", "flee", ...
    const std::string& Activity() const { return m_activity; }
    // One line on where it is and what it is after, in a level.
    const std::string& Status() const { return m_status; }

private:
    void Menu();
    bool Panels(const PlayerView& player, float dt);
    void PlayLevel(const PlayerView& player, float dt);
    void Decide(bot::Frame& f, bot::LevelState& L);
    void AvoidDoorLeaf(const bot::Frame& f, bot::LevelState& L, bot::Intent& intent);
    std::optional<Vec3> GoalPosition(bot::LevelState& L);
    void Use(const bot::Frame& f, bot::LevelState& L, const bot::Intent& intent);
    void Report(const bot::Frame& f, bot::LevelState& L);

    Engine& m_engine;
    BotTuning m_tuning;
    std::unique_ptr<RunView> m_view;
    bot::BotInput m_input;
    uint64_t m_sceneId = 0;       // the scene the per-scene state below belongs to
    std::string m_sceneName;
    bool m_sceneSeen = false;
    int64_t m_sceneFrames = 0;    // frames seen in that scene
    bool m_playedLevel = false;
    bool m_done = false;
    int m_setupSteps[3] = {0, 0, 0}; // "next" taps still to give: level, enemy set, difficulty
    int m_buyTaps = 0;               // Buy taps given for a locked choice
    bool m_startTapped = false;      // it has tapped the setup window's Start
    bool m_loading = false;          // it has seen the loading scene since then, no level yet
    int m_failedLoads = 0;           // times the loading scene handed back to the menu, no level played
    static constexpr int kMaxFailedLoads = 3;
    std::string m_activity = "start";
    std::string m_status;
    std::unique_ptr<bot::LevelState> m_level;
};

} // namespace dr

#pragma once
// The autoplayer (--autoplay): plays a whole run the way a person does, from the menu through a
// level and back. It only looks at the open scene (where the pictures, items, doors, the exit and
// the enemies in view are, the level's floor plan, the on-screen buttons) and acts only through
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
// it quits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/math/Math.h"

namespace dr {

class Engine;
class Scene;
class Object;
class NavMesh;
class LevelGeometry;
class GameControll;
class PlayerController;

class AutoPlayer {
public:
    explicit AutoPlayer(Engine& engine);
    ~AutoPlayer();
    AutoPlayer(const AutoPlayer&) = delete;
    AutoPlayer& operator=(const AutoPlayer&) = delete;

    // Decides and feeds the input of the next frame (the one Engine::Frame(step) runs next).
    void BeforeFrame(float step);

    // Every event fed so far, with the frame it was fed for: an --input script of the run.
    const InputScript& Script() const { return m_script; }
    // Writes Script() as an --input file; false with a message when the file cannot be written.
    bool WriteScript(const std::string& path, std::string& error) const;

    // The run is over and the player is back in the menu (it has fed "quit").
    bool Done() const { return m_done; }

    // What it is doing, for logs and tests: "menu", "intro", "collect", "exit", "flee", ...
    const std::string& Activity() const { return m_activity; }
    // One line on where it is and what it is after, in a level.
    const std::string& Status() const { return m_status; }

private:
    struct Level; // what it knows of the open level

    void Feed(InputEvent e);
    void Tap(Vec2 pixel);
    bool TapObject(Object* object);
    void SetAxis(const char* name, float value);
    void Press(const char* button);

    void Menu(Scene& scene);
    void PlayLevel(Scene& scene, GameControll& game, float dt);

    Engine& m_engine;
    InputScript m_script;
    int64_t m_nextFrame = 1;
    Scene* m_scene = nullptr;     // the scene the per-scene state below belongs to
    std::string m_sceneName;
    int64_t m_sceneFrames = 0;    // frames seen in that scene
    int64_t m_lastTapFrame = -1000;
    std::vector<std::pair<std::string, float>> m_axes; // last value fed per axis
    std::vector<std::pair<std::string, int64_t>> m_held; // buttons to release, and when
    bool m_playedLevel = false;
    bool m_done = false;
    std::string m_activity = "start";
    std::string m_status;
    std::unique_ptr<Level> m_level;
};

} // namespace dr

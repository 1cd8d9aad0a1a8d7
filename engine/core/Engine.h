#pragma once
// The engine: time, the random source, virtual input, preferences, the open scene and the frame.
//
// One frame (Frame()), in this order:
//   1. Input: platform and recorded events become virtual buttons/axes and pointer actions; the
//      user interface dispatches pointer events (on-screen buttons press here, so a press in
//      frame N reads as pressed during frame N+1).
//   2. Physics steps; trigger and collision callbacks run.
//   3. Due OnStart callbacks, then every live component's OnFrame.
//   4. Timed sequences resume.
//   5. Navigation agents, clip players and audio follow.
//   6. Cameras render, after-render hooks, the user interface is drawn.
//   7. Destruction requested during the frame; a requested scene change or load step.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/InputRouter.h"
#include "engine/input/VirtualInput.h"
#include "engine/math/Math.h"

namespace dr {

class Prefs;
class Scene;
class SceneManager;

struct EngineConfig {
    bool headless = true;
    uint64_t seed = 1;
    // Preference database; empty keeps preferences in memory (tests).
    std::string prefsPath;
    // Screen size in pixels (the headless screen too).
    int screenWidth = 1280;
    int screenHeight = 720;
};

class Engine {
public:
    explicit Engine(const EngineConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineConfig& Config() const { return m_config; }
    Time& GetTime() { return m_time; }
    const Time& GetTime() const { return m_time; }
    Random& GetRandom() { return m_random; }
    VirtualInput& Input() { return m_input; }
    InputRouter& Router() { return m_router; }
    Prefs& GetPrefs() { return *m_prefs; }
    SceneManager& Scenes() { return *m_scenes; }
    // The open scene, nullptr before the first one opens.
    Scene* ActiveScene() const;

    Vec2 ScreenSize() const { return {float(m_screenWidth), float(m_screenHeight)}; }
    void SetScreenSize(int width, int height);

    // Runs one frame of `step` real seconds (the fixed step headless, the clamped real time in a
    // window). Platform events for step 1 are taken from Router().
    void Frame(float step);

    void RequestQuit() { m_quit = true; }
    bool QuitRequested() const { return m_quit; }

    // Hooks the app adds around the frame (the renderer draws in step 6 through one).
    std::function<void(Scene&)> onRender;

private:
    EngineConfig m_config;
    Time m_time;
    Random m_random;
    VirtualInput m_input;
    InputRouter m_router;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<SceneManager> m_scenes;
    int m_screenWidth;
    int m_screenHeight;
    bool m_quit = false;
};

} // namespace dr

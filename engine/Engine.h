#pragma once
// The engine: time, the random source, virtual input, preferences, the open scene and the frame.
// This is the object that composes every engine module, and the one interface the game meets
// the engine through (Component::GetEngine()); the modules below see only EngineServices.
//
// One frame (Frame()), in this order (the steps of FrameStep in engine/core/Scene.h):
//   1. Input: platform and recorded events become virtual buttons/axes and pointer actions; the
//      user interface dispatches pointer events (on-screen buttons press here, so a press in
//      frame N reads as pressed during frame N+1). F3 switches the designer overlay.
//   2. Physics steps; trigger and collision callbacks run.
//   3. Due OnStart callbacks, then every live component's OnFrame.
//   4. Timed sequences resume.
//   5. Navigation agents, clip players and audio follow.
//   6. Cameras render, after-render hooks, the user interface is drawn.
//   7. Destruction requested during the frame; a requested scene change or load step.
#include <memory>
#include <string>

#include "engine/core/CacheFolder.h"
#include "engine/core/EngineServices.h"
#include "engine/input/InputRouter.h"
#include "engine/input/VirtualInput.h"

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
    // Folder for rebuildable data (CacheFolder); empty caches nothing (tests). The program
    // passes CacheFolder::DefaultPath().
    std::string cacheDir;
};

// The key that switches the designer overlay (EngineServices::GetDebugDraw()) on and off.
inline constexpr const char* kDebugDrawKey = "F3";

class Engine final : public EngineServices {
public:
    explicit Engine(const EngineConfig& config);
    ~Engine();

    const EngineConfig& Config() const { return m_config; }
    VirtualInput& Input() { return m_input; }
    InputRouter& Router() { return m_router; }
    Prefs& GetPrefs() { return *m_prefs; }
    SceneManager& Scenes() { return *m_scenes; }
    // The open scene, nullptr before the first one opens.
    Scene* ActiveScene() const;

    // Runs one frame of `step` real seconds (the fixed step headless, the clamped real time in a
    // window). Platform events for step 1 are taken from Router().
    void Frame(float step);

    void RequestQuit() { m_quit = true; }
    bool QuitRequested() const { return m_quit; }

    // Recorded input's frame number (InputScript): the frames run so far, less those a scene
    // load held (SceneManager::HoldsInput), so a load counts three whatever its length.
    int64_t InputFrame() const { return m_inputFrame; }
    // The number the next Frame() gives recorded input: what a recorder writes for events it
    // feeds before that frame.
    int64_t NextInputFrame() const;

private:
    EngineConfig m_config;
    VirtualInput m_input;
    InputRouter m_router;
    CacheFolder m_cacheFolder;
    std::unique_ptr<Prefs> m_prefs;
    std::unique_ptr<SceneManager> m_scenes;
    bool m_quit = false;
    int64_t m_inputFrame = 0;
};

} // namespace dr

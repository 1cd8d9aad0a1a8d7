/*
 * Sets up the engine's services and runs one frame: clocks first, then input, then the active
 * scene's steps, and last the scene manager's end-of-frame work. Frame() updates the shared Time
 * before any other step runs, and the scene pointer it fetches after input serves every step up to
 * FlushDestroyed().
 */
#include "engine/Engine.h"

#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"

namespace dr {

void RegisterEngineClasses(); // engine/EngineClasses.cpp

// Every scene is made by this engine's SceneManager, so its services are an Engine.
Engine& Component::GetEngine() const { return static_cast<Engine&>(GetScene().Services()); }

Engine::Engine(const EngineConfig& config)
    : EngineServices(config.headless, config.seed, config.screenWidth, config.screenHeight),
      m_config(config),
      m_input(GetTime()),
      m_router(m_input) {
    RegisterEngineClasses();
    Provide(m_router);
    m_cacheFolder.path = config.cacheDir;
    Provide(m_cacheFolder);
    m_prefs = std::make_unique<Prefs>(config.prefsPath);
    m_scenes = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    m_scenes.reset(); // scenes close while the services they use still exist
}

Scene* Engine::ActiveScene() const { return m_scenes->Active(); }

// Makes the same HoldsInput() test as Frame(): with m_inputFrame at 7 it answers 8, or 7 while
// input is held.
int64_t Engine::NextInputFrame() const { return m_inputFrame + (m_scenes->HoldsInput() ? 0 : 1); }

void Engine::Frame(float step) {
    Time& time = GetTime();
    time.frameCount += 1;
    time.unscaledDeltaTime = step;
    // The corrected scale is written back, so with a non-negative step scaled time can stop but
    // never run backwards.
    if (time.timeScale < 0.f) time.timeScale = 0.f;
    time.deltaTime = step * time.timeScale;
    time.time += time.deltaTime;
    time.unscaledTime += step;

    if (!m_scenes->HoldsInput()) ++m_inputFrame;
    m_router.BeginFrame(m_inputFrame, ScreenSize());
    if (m_router.QuitRequested()) m_quit = true;
    if (m_router.KeyPressed(kDebugDrawKey)) GetDebugDraw().Toggle();
    Scene* scene = ActiveScene();
    if (scene) {
        scene->RunSystems(FrameStep::Input);
        scene->RunSystems(FrameStep::Physics);
        scene->RunStarts();
        scene->RunFrames();
        scene->RunSequences();
        scene->RunSystems(FrameStep::Late);
        scene->RunSystems(FrameStep::Render);
        if (onRender) onRender(*scene);
        scene->FlushDestroyed();
    }
    m_scenes->EndOfFrame();
}

} // namespace dr

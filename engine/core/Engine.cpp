/*
 * Builds the engine's parts and runs its frame. Frame updates the clock first, then input, then
 * takes the active scene through its steps, and finishes with the scene manager, which runs even
 * when no scene is open.
 */
#include "engine/core/Engine.h"

#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"

namespace dr {

void RegisterEngineClasses(); // engine/scene/EngineClasses.cpp

// m_input is built from m_time and m_router from m_input, so the members must stay declared in
// that order.
Engine::Engine(const EngineConfig& config)
    : m_config(config),
      m_random(config.seed),
      m_input(m_time),
      m_router(m_input),
      m_screenWidth(config.screenWidth),
      m_screenHeight(config.screenHeight) {
    RegisterEngineClasses();
    m_prefs = std::make_unique<Prefs>(config.prefsPath);
    m_scenes = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    m_scenes.reset(); // scenes close while the services they use still exist
}

Scene* Engine::ActiveScene() const { return m_scenes->Active(); }

void Engine::SetScreenSize(int width, int height) {
    m_screenWidth = width > 0 ? width : 1;
    m_screenHeight = height > 0 ? height : 1;
}

void Engine::Frame(float step) {
    m_time.frameCount += 1;
    m_time.unscaledDeltaTime = step;
    // Keeps scaled time from running backwards. With a step of 0.02 and a scale of 0.5, time gains
    // 0.01 and unscaledTime 0.02.
    if (m_time.timeScale < 0.f) m_time.timeScale = 0.f;
    m_time.deltaTime = step * m_time.timeScale;
    m_time.time += m_time.deltaTime;
    m_time.unscaledTime += step;

    m_router.BeginFrame(m_time.frameCount, ScreenSize());
    if (m_router.QuitRequested()) m_quit = true;
    Scene* scene = ActiveScene();
    if (scene) {
        scene->RunSystems(1);
        scene->RunSystems(2);
        scene->RunStarts();
        scene->RunFrames();
        scene->RunSequences();
        scene->RunSystems(5);
        scene->RunSystems(6);
        if (onRender) onRender(*scene);
        // Comes after rendering, so onRender runs before this frame's destroyed objects are
        // flushed.
        scene->FlushDestroyed();
    }
    m_scenes->EndOfFrame();
}

} // namespace dr

#pragma once
// Named scenes: open one at once, or load one over a few frames with a progress value and a
// done flag. Scene files live at assets/scenes/<Name>.json; code may register builders too.
//
// LoadScene(name) replaces the open scene at the end of the current frame (step 7), which is
// "at once" for the gameplay: the next frame runs in the new scene. A scene that cannot be
// built is refused with one log message and the open scene stays.
//
// LoadSceneAsync(name) works in steps at the end of frames: list the asset files the scene file
// names and read about half of them (by size) into their loaders' caches (progress 0.45), read
// the rest and build the objects (0.9), then replace the open scene (done), so no single
// frame carries the whole load while the loading scene shows its bar. The steps are the same
// three frames on every machine (a run stays reproducible, recorded input stays in step).
// Progress stays within 0..0.9 while loading, as a loading bar that divides by 0.9 expects. An
// unknown name or a bad file sets `failed` with the message instead, and the open scene stays.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace dr {

class EngineServices;
class Scene;
class ScenePrefetch;

struct AsyncLoad {
    std::string sceneName;
    float progress = 0.f;
    bool isDone = false;
    bool failed = false;
    std::string error;
};

class SceneManager {
public:
    // Builds the scene's content into an empty scene that is building; false with a message
    // names what went wrong.
    using Builder = std::function<bool(Scene& scene, std::string& error)>;

    explicit SceneManager(EngineServices& engine);
    ~SceneManager();

    void RegisterBuilder(const std::string& name, Builder builder);
    // A registered builder, or a regular scene file inside the assets folder.
    bool Exists(const std::string& name) const;

    // Builds and opens the scene now, replacing the open one (start-up, tests). False and a log
    // message when it cannot be built.
    bool OpenNow(const std::string& name);
    void LoadScene(const std::string& name);
    std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);

    Scene* Active() const { return m_active.get(); }
    // Name of the open scene, empty before one opens.
    std::string ActiveName() const;
    // The engine calls this in step 7.
    void EndOfFrame();
    // Closes the open scene (at exit).
    void CloseAll();

private:
    std::unique_ptr<Scene> Build(const std::string& name, std::string& error);
    void Activate(std::unique_ptr<Scene> scene);

    EngineServices& m_engine;
    std::unordered_map<std::string, Builder> m_builders;
    std::unique_ptr<Scene> m_active;
    std::string m_pendingLoad;
    bool m_hasPendingLoad = false;
    struct Pending {
        std::shared_ptr<AsyncLoad> op;
        int stage = 0;
        std::unique_ptr<Scene> scene;
        std::unique_ptr<ScenePrefetch> prefetch; // a scene file's assets, read ahead
    };
    std::unique_ptr<Pending> m_async;
};

// assets/scenes/<name>.json
std::string ScenePath(const std::string& name);

} // namespace dr

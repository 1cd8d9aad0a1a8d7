#pragma once
// Named scenes: open one at once, or load one over a few frames with a progress value and a
// done flag. Scene files live at assets/scenes/<Name>.json; code may register builders too.
//
// LoadScene(name) replaces the open scene at the end of the current frame (step 7), which is
// "at once" for the gameplay: the next frame runs in the new scene. A scene that cannot be
// built is refused with one log message and the open scene stays.
//
// LoadSceneAsync(name) works in steps at the end of frames, each a few milliseconds of work, so
// no single frame carries the load while the loading scene shows its bar:
//   1. read the asset files the scene file names (models, sounds, clips, level plans) into their
//      loaders' caches, kSliceBytes of files a frame (progress up to 0.45, by bytes read);
//   2. build the objects (0.9, or 0.6 when step 3 has work);
//   3. load the textures and sprites the scene draws ahead of its first draw, one name a frame
//      (up to 0.9; where no renderer draws the frames, the same frames pass without loading);
//   4. replace the open scene (done).
// The number of frames is fixed by the work (the files, their sizes and the names), never by
// the machine's speed. Recorded input counts a load as three frames, whatever its length: the
// frames of steps 1 and 3 after the first (HoldsInput) do not advance its frame number, so a
// recording plays the same while the assets grow. Progress stays within 0..0.9 while loading,
// as a loading bar that divides by 0.9 expects. An unknown name or a bad file sets `failed`
// with the message instead, and the open scene stays.
#include <cstddef>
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
    // True when the coming frame's end only goes on with a load already under way (another slice
    // of reading or one more texture): recorded input does not count that frame (see above).
    bool HoldsInput() const;
    // Bytes of asset files an asynchronous load reads a frame (the split nearest it: a file is
    // never cut, see ScenePrefetch::ReadBytes).
    static constexpr size_t kSliceBytes = size_t(192) << 10;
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
        enum class Stage { Read, Build, Preload, Activate };
        std::shared_ptr<AsyncLoad> op;
        Stage stage = Stage::Read;
        int slices = 0; // reading slices done
        std::unique_ptr<Scene> scene;
        std::unique_ptr<ScenePrefetch> prefetch; // a scene file's assets, read ahead
        size_t preloads = 0, preloaded = 0;      // the built scene's textures and sprites
    };
    std::unique_ptr<Pending> m_async;
};

// assets/scenes/<name>.json
std::string ScenePath(const std::string& name);

} // namespace dr

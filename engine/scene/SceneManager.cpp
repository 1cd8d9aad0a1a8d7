#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneFile.h"
#include "engine/data/ScenePrefetch.h"
#include "engine/scene/RenderSystem.h"

namespace dr {

std::string ScenePath(const std::string& name) { return "scenes/" + name + ".json"; }

SceneManager::SceneManager(EngineServices& engine) : m_engine(engine) {}
SceneManager::~SceneManager() { CloseAll(); }

void SceneManager::RegisterBuilder(const std::string& name, Builder builder) { m_builders[name] = std::move(builder); }

namespace {

// Why there is no scene file for `name` (empty when there is one): the file is missing, leads
// outside the assets folder, or is no regular file. Said in full, since "there is no scene" for a
// pipe or a link out of the folder would send the designer looking for a missing file.
std::string SceneFileProblem(const std::string& name) {
    const std::string rel = ScenePath(name);
    std::string full, why;
    if (!Assets::ResolveIn(Assets::Root(), rel, full, why))
        return "the scene '" + name + "' (assets/" + rel + ") is not inside the assets folder: " + why;
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(full, ec);
    if (!std::filesystem::exists(st)) return "there is no scene named '" + name + "' (looked for assets/" + rel + ")";
    if (std::filesystem::is_directory(st))
        return "the scene '" + name + "' (assets/" + rel + ") is a folder, not a file";
    if (!std::filesystem::is_regular_file(st))
        return "the scene '" + name + "' (assets/" + rel + ") is not a regular file (a pipe, device or socket)";
    return {};
}

} // namespace

bool SceneManager::Exists(const std::string& name) const {
    if (m_builders.count(name)) return true;
    return !name.empty() && SceneFileProblem(name).empty();
}

std::string SceneManager::ActiveName() const { return m_active ? m_active->Name() : std::string(); }

std::unique_ptr<Scene> SceneManager::Build(const std::string& name, std::string& error) {
    auto scene = std::make_unique<Scene>(m_engine, name);
    scene->BeginBuild();
    bool ok;
    if (auto it = m_builders.find(name); it != m_builders.end()) {
        ok = it->second(*scene, error);
    } else if (name.empty()) {
        error = "Scenes: no scene name given";
        ok = false;
    } else if (std::string problem = SceneFileProblem(name); !problem.empty()) {
        error = "Scenes: " + problem;
        ok = false;
    } else {
        ok = LoadSceneFile(*scene, ScenePath(name), error);
    }
    if (!ok) {
        // Nothing of it was created, so closing runs no callbacks; the open scene stays.
        return nullptr;
    }
    return scene;
}

void SceneManager::Activate(std::unique_ptr<Scene> scene) {
    if (m_active) {
        m_active->Close();
        m_active.reset();
    }
    m_active = std::move(scene);
    Log::Info("Scenes: opened '" + m_active->Name() + "'");
    m_active->FinishBuild();
}

bool SceneManager::OpenNow(const std::string& name) {
    std::string error;
    auto scene = Build(name, error);
    if (!scene) {
        Log::Error(error);
        return false;
    }
    Activate(std::move(scene));
    return true;
}

void SceneManager::LoadScene(const std::string& name) {
    m_pendingLoad = name;
    m_hasPendingLoad = true;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncLoad>();
    op->sceneName = name;
    if (!Exists(name)) {
        op->failed = true;
        op->error = name.empty() ? "Scenes: no scene name given to load" : "Scenes: " + SceneFileProblem(name);
        Log::Error(op->error);
        return op;
    }
    // A newer request replaces an unfinished one.
    m_async = std::make_unique<Pending>();
    m_async->op = op;
    return op;
}

void SceneManager::EndOfFrame() {
    if (m_hasPendingLoad) {
        m_hasPendingLoad = false;
        m_async.reset();
        OpenNow(m_pendingLoad);
        return;
    }
    if (!m_async) return;
    Pending& p = *m_async;
    using Stage = Pending::Stage;
    switch (p.stage) {
    case Stage::Read: {
        // The scene file's assets, a slice a frame.
        if (p.slices == 0 && !m_builders.count(p.op->sceneName))
            p.prefetch = std::make_unique<ScenePrefetch>(ScenePath(p.op->sceneName));
        ++p.slices;
        const bool read = !p.prefetch || p.prefetch->ReadBytes(kSliceBytes);
        const size_t total = p.prefetch ? p.prefetch->TotalBytes() : 0;
        p.op->progress = read || total == 0 ? 0.45f : 0.45f * float(double(p.prefetch->DoneBytes()) / double(total));
        if (read) p.stage = Stage::Build;
        break;
    }
    case Stage::Build: {
        p.prefetch.reset();
        std::string error;
        p.scene = Build(p.op->sceneName, error);
        if (!p.scene) {
            p.op->failed = true;
            p.op->error = error;
            Log::Error(error);
            m_async.reset();
            return;
        }
        p.preloads = p.scene->System<RenderSystem>().ListPreloads();
        p.op->progress = p.preloads ? 0.6f : 0.9f;
        p.stage = p.preloads ? Stage::Preload : Stage::Activate;
        break;
    }
    case Stage::Preload:
        // Only where a renderer draws the frames is there anything to upload to; elsewhere the
        // same frames pass, so a run is the same drawn or not.
        p.scene->System<RenderSystem>().Preload(p.preloaded, m_engine.drawsFrames);
        ++p.preloaded;
        p.op->progress = std::min(0.9f, 0.6f + 0.3f * float(p.preloaded) / float(p.preloads));
        if (p.preloaded >= p.preloads) p.stage = Stage::Activate;
        break;
    case Stage::Activate: {
        auto op = p.op;
        auto scene = std::move(p.scene);
        m_async.reset();
        op->isDone = true;
        Activate(std::move(scene));
        break;
    }
    }
}

bool SceneManager::HoldsInput() const {
    if (m_hasPendingLoad || !m_async) return false;
    const Pending& p = *m_async;
    return (p.stage == Pending::Stage::Read && p.slices > 0) || p.stage == Pending::Stage::Preload;
}

void SceneManager::CloseAll() {
    m_async.reset();
    if (m_active) {
        m_active->Close();
        m_active.reset();
    }
}

} // namespace dr

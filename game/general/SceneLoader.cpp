#include "game/general/SceneLoader.h"
#include "engine/core/Registry.h"

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"

#include <set>

namespace dr {

namespace {
// Every scene seen holding a loader in this run (the start scene, the loading scene). Such a
// scene is never a sensible target: the loading scene would load itself for ever.
std::set<std::string>& LoaderScenes() {
    static std::set<std::string> names;
    return names;
}
} // namespace

DR_REGISTER(SceneLoader, c) {
    c.Field("isStartScene", &SceneLoader::isStartScene);
    c.Field("sceneName", &SceneLoader::sceneName);
    c.Field("mainMenuSceneName", &SceneLoader::mainMenuSceneName);
    c.Field("loadingBar", &SceneLoader::loadingBar);
}

void SceneLoader::OnCreate() {
    LoaderScenes().insert(GetScene().Name());
    sceneName = isStartScene ? mainMenuSceneName : GetEngine().GetPrefs().GetString("GameLevel");
}

void SceneLoader::OnStart() { StartSequence(LoadSequence()); }

Sequence SceneLoader::LoadSequence() {
    if (!isStartScene && LoaderScenes().count(sceneName)) {
        if (mainMenuSceneName.empty() || LoaderScenes().count(mainMenuSceneName)) {
            Log::Error("SceneLoader: '" + sceneName + "' is a loading scene, not a scene to go to; staying here");
            co_return;
        }
        Log::Error("SceneLoader: '" + sceneName + "' is a loading scene, not a scene to go to; returning to the main menu '" +
                   mainMenuSceneName + "'");
        sceneName = mainMenuSceneName;
    }
    m_operation = GetEngine().Scenes().LoadSceneAsync(sceneName);
    for (;;) {
        if (m_operation->isDone) co_return;
        if (m_operation->failed) {
            // A name that leads nowhere would leave the player on a loading bar for ever: go back
            // to the menu instead (or, if the menu itself is what failed, stay and say so).
            if (!isStartScene && !mainMenuSceneName.empty() && sceneName != mainMenuSceneName) {
                Log::Error("SceneLoader: cannot load '" + sceneName + "'; returning to the main menu '" +
                           mainMenuSceneName + "'");
                sceneName = mainMenuSceneName;
                m_operation = GetEngine().Scenes().LoadSceneAsync(sceneName);
                continue;
            }
            Log::Error("SceneLoader: cannot load '" + sceneName + "'");
            co_return;
        }
        if (loadingBar) loadingBar->fillAmount = m_operation->progress / 0.9f;
        co_await WaitFrame{};
    }
}

} // namespace dr

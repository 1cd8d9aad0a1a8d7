#include "game/general/SceneLoader.h"
#include "engine/core/Registry.h"

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"

namespace dr {

DR_REGISTER(SceneLoader, c) {
    c.Field("isStartScene", &SceneLoader::isStartScene);
    c.Field("sceneName", &SceneLoader::sceneName);
    c.Field("mainMenuSceneName", &SceneLoader::mainMenuSceneName);
    c.Field("loadingBar", &SceneLoader::loadingBar);
}

void SceneLoader::OnCreate() {
    sceneName = isStartScene ? mainMenuSceneName : GetEngine().GetPrefs().GetString("GameLevel");
}

void SceneLoader::OnStart() { StartSequence(LoadSequence()); }

Sequence SceneLoader::LoadSequence() {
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

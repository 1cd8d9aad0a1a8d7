#pragma once
// The loading scene's loader: loads the next scene asynchronously and shows the progress on a
// bar. The start scene's loader (isStartScene) always loads the main menu; the others load the
// scene named in "GameLevel".
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace dr {

class Image;
struct AsyncLoad;

class SceneLoader : public Component {
public:
    bool isStartScene = false;
    std::string sceneName;         // set on creation; a value from the scene is not used
    std::string mainMenuSceneName; // loaded when isStartScene
    Image* loadingBar = nullptr;   // its fill amount shows the progress

    void OnCreate() override;
    void OnStart() override;

private:
    Sequence LoadSequence();
    std::shared_ptr<AsyncLoad> m_operation;
};

} // namespace dr

#pragma once
// Behind the main menu, pictures fly across one after another with a random pause of 1 to 5
// seconds between two flights; after the last picture the first flies again at once.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace dr {

class ClipPlayer;

class MainMenuCutscene : public Component {
public:
    std::vector<Ref<ClipPlayer>> m_pictures; // a picture may be destroyed while the cutscene runs
    std::string m_flyAnim;
    std::string m_idleAnim; // no code plays it
    float m_flyTime = 3.f;  // seconds allowed for one flight
    int m_currentPicture = 0;
    bool m_isPlaying = false;

    void OnFrame() override;

private:
    Sequence FlySequence();
    Sequence PauseSequence(float time);
};

} // namespace dr

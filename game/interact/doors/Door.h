#pragma once
// A plain door that the player opens and closes by tapping it (Interact). A tap while its clip
// player is still playing (mid-swing) does nothing. A NavDoor on the same object is passable
// only while the door is open.
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace dr {

class ClipPlayer;

class Door : public Component {
public:
    ClipPlayer* m_doorAnimation = nullptr;
    std::string m_openDoorAnimationName;
    std::string m_closeDoorAnimationName;
    AudioClipPtr openSound; // null for none
    AudioClipPtr closeSound;

    void Interact();
    bool IsOpen() const { return m_isOpen; }

    void OnCreate() override;

private:
    void UpdateNavDoor();

    bool m_isOpen = false;
};

} // namespace dr

#pragma once
// The security-camera viewer, one part of the game controller: opens full screen on the first
// camera (the scene's Videcams in enumeration order), steps to the next or previous one,
// wrapping at both ends, and closes. While it is open the player stands still, the HUD controls
// give way to the viewer's and the player's camera is off. Opening is refused while the player
// is locked (intro, pause, the enemy-eyes view) and in a level without cameras. Closing plays
// the off sound where the player stands; opening and stepping play theirs at the camera shown.
// A camera destroyed meanwhile is stepped over.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"

namespace dr {

class Component;
class Object;
class PlayerController;
class Text;
class Videcam;

class SecurityCameraViewer {
public:
    // The controller's fields, read as they are at each use.
    struct Content {
        PlayerController* const& player;
        const std::vector<Ref<Videcam>>& cameras; // m_videcams
        Object* const& hud;                       // gameControllPanel
        Object* const& panel;                     // videcamControllPanel
        Text* const& roomName;                    // m_videcamRoomNameText
        const AudioClipPtr& onSound;
        const AudioClipPtr& offSound;
        const AudioClipPtr& changeSound;
    };
    SecurityCameraViewer(Component& owner, Content content) : m_owner(owner), m_content(content) {}

    // SetSecurityCameras: closes the open viewer, else opens it on the first camera.
    void Toggle();
    // SetSecurityCamerasChange: above 0 the next camera, 0 or below the previous one; with fewer
    // than two cameras only the change sound plays.
    void Step(int step);

    bool Open() const { return m_open; }
    int Current() const { return m_current; }

private:
    Videcam* CurrentCamera() const;
    void ShowName();

    Component& m_owner;
    Content m_content;
    int m_current = 0;
    bool m_open = false;
};

} // namespace dr

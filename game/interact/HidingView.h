#pragma once
// The view from inside a hiding place: shows `m_view` (the HUD's dark frame with the door's
// slits, and the line saying how to get out) while the player hides, and hides it otherwise and
// at the catch. It lives on an object that stays active; the view itself starts inactive. The
// line says what to press: the on-screen Use button where the touch controls show, else the key.
#include <string>

#include "engine/core/Component.h"

namespace dr {

class PlayerController;
class Text;
class TouchControlsVisibility;

class HidingView : public Component {
public:
    // After the hiding places and the player have moved this frame.
    static constexpr int kExecutionOrder = 20;

    Object* m_view = nullptr;
    Text* m_hint = nullptr;                        // the way out, under the slits
    std::string m_touchHint = "Tap Use to get out"; // with the on-screen controls showing
    std::string m_keysHint = "Press E to get out";  // without them

    void OnStart() override;
    void OnFrame() override;

private:
    PlayerController* m_player = nullptr;
    TouchControlsVisibility* m_touch = nullptr;
};

} // namespace dr

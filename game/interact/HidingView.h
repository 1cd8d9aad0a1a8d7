#pragma once
// The view from inside a hiding place: shows `m_view` (the HUD's dark frame with the door's
// slits, and the line saying how to get out) while the player hides, and hides it otherwise and
// at the catch. It lives on an object that stays active; the view itself starts inactive.
#include "engine/core/Component.h"

namespace dr {

class PlayerController;

class HidingView : public Component {
public:
    // After the hiding places and the player have moved this frame.
    static constexpr int kExecutionOrder = 20;

    Object* m_view = nullptr;

    void OnStart() override;
    void OnFrame() override;

private:
    PlayerController* m_player = nullptr;
};

} // namespace dr

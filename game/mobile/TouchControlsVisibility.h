#pragma once
// Shows the on-screen controls (joystick and buttons) where they are wanted: always when the
// player asked for them ("TouchControls" setting), else once a finger has touched the screen
// (a phone, or a touch screen on a desktop). A desktop played with keyboard, mouse or pad never
// sees them. Controls that are hidden feed nothing: the keyboard, mouse and pads fill the same
// virtual axes and buttons on their own.
#include <vector>

#include "engine/core/Component.h"

namespace dr {

class TouchControlsVisibility : public Component {
public:
    std::vector<Object*> m_controls; // the joystick and the buttons, each shown or hidden whole
    bool m_showAlways = false;       // the setting (GameControll applies it)

    void OnCreate() override { Apply(); }
    void OnFrame() override { Apply(); }

    // Whether the controls show now.
    bool Wanted() const;

private:
    void Apply();
};

} // namespace dr

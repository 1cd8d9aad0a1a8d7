#pragma once
// A security camera the camera viewer can show: the camera object that renders its view (kept
// inactive except while it is shown) and the name of the room it looks into, shown after
// "Camera " on the viewer. No behaviour of its own: GameControll steps through them.
#include <string>

#include "engine/core/Component.h"

namespace dr {

class Videcam : public Component {
public:
    Object* m_camera = nullptr;
    std::string m_cameraRoonName;
};

} // namespace dr

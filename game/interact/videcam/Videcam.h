#pragma once
// A security camera the camera viewer can show: its camera object and the room's name.
#include <string>

#include "engine/core/Component.h"

namespace dr {

class Videcam : public Component {
public:
    Object* m_camera = nullptr;
    std::string m_roomName;
};

} // namespace dr

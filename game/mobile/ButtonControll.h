#pragma once
// An on-screen button that holds a virtual button down between its press and release events
// (bound in the scene, e.g. through a PointerEventTrigger on the same object).
#include <string>

#include "engine/core/Component.h"

namespace dr {

class ButtonControll : public Component {
public:
    std::string Name; // the virtual button it drives

    void SetDownState();
    void SetUpState();
};

} // namespace dr

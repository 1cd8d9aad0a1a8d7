/*
 * Turns pointer positions on the background into a vector, then into two axis values and a handle
 * position. Enabling registers the axes and disabling removes them, while the images are found at
 * start or at the first drag, whichever comes first. inputVector is the shared state: drag and
 * release set it, and UpdateAxes sends it out.
 */
#include "game/mobile/JoystickControll.h"
#include "engine/core/Registry.h"

#include <glm/geometric.hpp>

#include "engine/Engine.h"

namespace dr {

DR_REGISTER(JoystickControll, c) {
    c.Field("horizontalAxisName", &JoystickControll::horizontalAxisName);
    c.Field("verticalAxisName", &JoystickControll::verticalAxisName);
}

// New axes are made at each enable, so a changed axis name takes effect only at the next one.
void JoystickControll::CreateAxes() {
    VirtualInput& input = GetEngine().Input();
    verticalAxis = std::make_shared<VirtualAxis>(verticalAxisName);
    input.RegisterAxis(verticalAxis);
    horizontalAxis = std::make_shared<VirtualAxis>(horizontalAxisName);
    input.RegisterAxis(horizontalAxis);
}

void JoystickControll::OnEnable() { CreateAxes(); }

void JoystickControll::OnDisable() {
    // Relies on OnEnable having made both axes, and asks them for their names, so a field changed
    // since then does not matter.
    VirtualInput& input = GetEngine().Input();
    // By name, as the layer knows them: a duplicate joystick thus also removes the first one's.
    input.UnregisterAxis(horizontalAxis->Name());
    input.UnregisterAxis(verticalAxis->Name());
}

void JoystickControll::OnStart() {
    backgroundImage = GetComponent<Image>();
    Object* first = GetObject().Child(0);
    handleImage = first ? first->GetComponent<Image>() : nullptr;
}

void JoystickControll::OnDrag(const PointerEvent& e) {
    // Pointer events can arrive before the first frame's start; find the images then.
    if (!backgroundImage) OnStart();
    auto* background = backgroundImage ? backgroundImage->GetComponent<RectTransform>() : nullptr;
    Vec2 local;
    if (background && ScreenPointToLocalPointInRectangle(*background, e.position, e.camera, local)) {
        Vec2 size = background->Size();
        // On a 200 by 200 background a local point (240, 180) gives (1.2, 0.9), length 1.5, which
        // is cut to (0.8, 0.6) and puts the handle at (80, 60). A side of size zero gives 0
        // instead of a division by zero.
        inputVector = Vec2{size.x != 0.f ? local.x / size.x : 0.f, size.y != 0.f ? local.y / size.y : 0.f};
        if (glm::length(inputVector) > 1.f) inputVector = glm::normalize(inputVector);
        if (handleImage)
            if (auto* handle = handleImage->GetComponent<RectTransform>())
                handle->anchoredPosition = Vec2{inputVector.x * size.x * 0.5f, inputVector.y * size.y * 0.5f};
    }
    UpdateAxes();
}

void JoystickControll::OnPointerUp(const PointerEvent&) {
    // Without this reset the axes would keep the last dragged value after the finger lifts.
    inputVector = Vec2{0.f};
    UpdateAxes();
    if (handleImage)
        if (auto* handle = handleImage->GetComponent<RectTransform>()) handle->anchoredPosition = Vec2{0.f};
}

void JoystickControll::UpdateAxes() {
    if (horizontalAxis) horizontalAxis->SetAxisValue(inputVector.x);
    if (verticalAxis) verticalAxis->SetAxisValue(inputVector.y);
}

} // namespace dr

#pragma once
// The on-screen joystick: a background image with the handle as its first child. Dragging on
// the background feeds two virtual axes with the stick's offset from the pivot, as a fraction
// of the background's size (at most length 1). No dead zone.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/input/VirtualInput.h"
#include "engine/ui/Ui.h"

namespace dr {

class JoystickControll : public Component {
public:
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    void OnEnable() override;  // CreateAxes
    void OnDisable() override;
    void OnStart() override;
    bool WantsPointerEvents() const override { return true; }
    void OnPointerDown(const PointerEvent& e) override { OnDrag(e); }
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    Vec2 InputVector() const { return inputVector; }

private:
    void CreateAxes();
    void UpdateAxes();

    Image* backgroundImage = nullptr;
    Image* handleImage = nullptr;
    Vec2 inputVector{0.f};
    std::shared_ptr<VirtualAxis> horizontalAxis;
    std::shared_ptr<VirtualAxis> verticalAxis;
};

} // namespace dr

#pragma once
// The touch look control: dragging a finger across its rectangle (the free part of the screen,
// under the other controls) turns the view. It owns the "Mouse X" and "Mouse Y" axes from
// enable to disable, like the joystick owns its two, and sets them each frame from the drag's
// motion in that frame (0 when the finger rests or is lifted).
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/input/VirtualInput.h"

namespace dr {

class TouchLookArea : public Component {
public:
    // Before the player reads the axes in the same frame.
    static constexpr int kExecutionOrder = -10;

    std::string horizontalAxisName = "Mouse X";
    std::string verticalAxisName = "Mouse Y";
    float sensitivity = 0.5f; // axis units per pixel moved in one frame

    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;
    bool WantsPointerEvents() const override { return true; }
    void OnDrag(const PointerEvent& e) override { m_motion += e.delta; }

private:
    std::shared_ptr<VirtualAxis> m_horizontal;
    std::shared_ptr<VirtualAxis> m_vertical;
    Vec2 m_motion{0.f};
    bool m_wrote = false; // the axes hold a value of ours from the last frame
};

} // namespace dr

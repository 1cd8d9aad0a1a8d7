#include "game/mobile/TouchLookArea.h"
#include "engine/core/Registry.h"

#include "engine/Engine.h"

namespace dr {

DR_REGISTER(TouchLookArea, c) {
    c.Field("horizontalAxisName", &TouchLookArea::horizontalAxisName);
    c.Field("verticalAxisName", &TouchLookArea::verticalAxisName);
    c.Field("sensitivity", &TouchLookArea::sensitivity);
}

void TouchLookArea::OnEnable() {
    VirtualInput& input = GetEngine().Input();
    m_horizontal = std::make_shared<VirtualAxis>(horizontalAxisName);
    input.RegisterAxis(m_horizontal);
    m_vertical = std::make_shared<VirtualAxis>(verticalAxisName);
    input.RegisterAxis(m_vertical);
    m_motion = Vec2{0.f};
}

void TouchLookArea::OnDisable() {
    VirtualInput& input = GetEngine().Input();
    input.UnregisterAxis(m_horizontal->Name());
    input.UnregisterAxis(m_vertical->Name());
}

void TouchLookArea::OnFrame() {
    // Only this frame's motion turns the view; a resting finger brings the axes back to 0. A
    // frame without touch motion leaves them to the desktop mouse, which writes the same axes.
    bool moving = m_motion != Vec2{0.f};
    if (moving || m_wrote) {
        m_horizontal->SetAxisValue(m_motion.x * sensitivity);
        m_vertical->SetAxisValue(m_motion.y * sensitivity);
    }
    m_wrote = moving;
    m_motion = Vec2{0.f};
}

} // namespace dr

/*
 * Turns the autoplayer's actions into input events that all go through Feed, which stamps the
 * current frame, hands the event to the sink and then keeps it in the script. BeginFrame moves the
 * frame on and releases held buttons, so it has to run before a frame's other calls. m_axes and
 * m_held remember what was last sent, so setting an axis to the same value or pressing a held
 * button again feeds nothing.
 */
#include "app/bot/BotInput.h"

#include <cmath>

namespace dr::bot {

void BotInput::Feed(InputEvent e) {
    e.frame = m_frame;
    if (m_sink) m_sink(e);
    m_script.events.push_back(e);
}

void BotInput::BeginFrame(int64_t frame) {
    m_frame = frame;
    // Buttons are held for one frame, like a quick tap of a key.
    for (auto it = m_held.begin(); it != m_held.end();) {
        // Press at frame 10 stores 11, so BeginFrame(11) feeds the release, stamped 11 because
        // m_frame is already set.
        if (it->second <= m_frame) {
            InputEvent e;
            e.kind = InputEvent::Kind::Release;
            e.name = it->first;
            Feed(e);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
}

void BotInput::Tap(Vec2 pixel) {
    InputEvent e;
    e.kind = InputEvent::Kind::Tap;
    e.x = std::round(pixel.x);
    e.y = std::round(pixel.y);
    Feed(e);
    m_lastTapFrame = m_frame;
}

void BotInput::SetAxis(const char* name, float value) {
    bool known = false;
    for (auto& [axis, last] : m_axes)
        if (axis == name) {
            if (last == value) return;
            last = value;
            known = true;
        }
    // An axis not listed yet is fed whatever its value, even 0.
    if (!known) m_axes.emplace_back(name, value);
    InputEvent e;
    e.kind = InputEvent::Kind::Axis;
    e.name = name;
    e.value = value;
    Feed(e);
}

void BotInput::ReleaseSticks() {
    for (auto& [axis, value] : m_axes)
        if (value != 0.f) {
            value = 0.f;
            InputEvent e;
            e.kind = InputEvent::Kind::Axis;
            e.name = axis;
            e.value = 0.f;
            Feed(e);
        }
}

void BotInput::StopMoving() {
    for (const char* axis : {"Vertical", "Horizontal", "Mouse X", "Mouse Y"}) SetAxis(axis, 0.f);
}

void BotInput::Press(const char* button) {
    for (const auto& [name, frame] : m_held)
        if (name == button) return; // still down from the last press
    InputEvent e;
    e.kind = InputEvent::Kind::Press;
    e.name = button;
    Feed(e);
    m_held.emplace_back(button, m_frame + 1);
}

void BotInput::DragStep(Vec2 from, Vec2 to, int step, int frames) {
    InputEvent e;
    e.pointerId = 0;
    // From x 100 to 200 over 4 frames, step 1 gives t = 0.25 and x = 125; frames must not be 0.
    const float t = float(step) / float(frames);
    const Vec2 at = from + (to - from) * t;
    e.kind = step == 0 ? InputEvent::Kind::Down : step >= frames ? InputEvent::Kind::Up : InputEvent::Kind::Move;
    e.x = std::round(at.x);
    e.y = std::round(at.y);
    Feed(e);
}

void BotInput::Quit() {
    InputEvent e;
    e.kind = InputEvent::Kind::Quit;
    Feed(e);
}

} // namespace dr::bot

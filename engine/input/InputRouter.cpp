/*
 * Gathers one frame's input from recorded, fed and window events and hands it on as virtual
 * buttons and axes plus a list of pointer actions. BeginFrame drives it: it drops last frame's
 * results, applies the waiting events source by source, then derives the axes from what is held.
 * Key, pad and pointer state lasts from frame to frame, while actions, pressed keys and mouse
 * motion belong to one frame.
 */
#include "engine/input/InputRouter.h"

#include <algorithm>
#include <cmath>

#include "engine/input/VirtualInput.h"

namespace dr {

namespace {
// Keys that press virtual buttons.
const char* ButtonForKey(const std::string& key) {
    if (key == "LeftShift" || key == "RightShift") return "Run";
    if (key == "C" || key == "LeftCtrl") return "Crouch";
    if (key == "E" || key == "Space") return "Interact";
    if (key == "Escape" || key == "P") return "Pause";
    return nullptr;
}
// Mouse look: axis units per pixel of motion in one frame.
constexpr float kMouseAxisPerPixel = 0.5f;
// Game controller buttons that press virtual buttons.
const char* ButtonForPad(const std::string& control) {
    if (control == "A") return "Interact";
    if (control == "B") return "Crouch";
    if (control == "LeftStick" || control == "LeftShoulder") return "Run";
    if (control == "Start") return "Pause";
    return nullptr;
}
// A stick at rest drifts a little off centre: below this tilt it reads 0.
constexpr float kStickDeadZone = 0.2f;
// The right stick at full tilt turns as fast as a brisk mouse flick (the look axes are rates).
constexpr float kPadLookAxis = 12.f;
} // namespace

void InputRouter::Pointer(int id, PointerPhase phase, Vec2 pos) {
    m_actions.push_back({id, phase, pos});
    // Recorded pointer events default to id 0, so they count as a finger unless they name -1.
    if (id != -1) m_touchSeen = true;
    if (phase == PointerPhase::Up) m_down.erase(id);
    else m_down[id] = pos;
    if (id == -1) m_mouse = pos;
}

void InputRouter::ApplyPlatform(const PlatformEvent& e) {
    switch (e.type) {
    case PlatformEventType::Quit: m_quit = true; break;
    case PlatformEventType::KeyDown:
    case PlatformEventType::KeyUp: {
        bool down = e.type == PlatformEventType::KeyDown;
        // Repeats stop here, before m_pressed is touched, so a key held for a second still counts
        // as a single press.
        if (down && e.repeat) break;
        m_keys[e.key] = down;
        if (down) m_pressed.push_back(e.key);
        if (const char* button = ButtonForKey(e.key)) {
            if (down) m_input.PressButton(button);
            else m_input.ReleaseButton(button);
        }
        break;
    }
    case PlatformEventType::MouseMove: {
        Vec2 pos{e.x, e.y}; // the platform already gives pixels, origin bottom-left
        // Several motion events can arrive in one frame, so they add up: dx 3 then 5 leaves 8,
        // which UpdateKeyAxes turns into 4 axis units.
        m_mouseDelta += Vec2{e.dx, e.dy};
        m_mouse = pos;
        if (m_down.count(-1)) Pointer(-1, PointerPhase::Move, pos);
        break;
    }
    case PlatformEventType::MouseButtonDown:
    case PlatformEventType::MouseButtonUp: {
        bool down = e.type == PlatformEventType::MouseButtonDown;
        Vec2 pos{e.x, e.y};
        if (e.button == MouseButton::Left) Pointer(-1, down ? PointerPhase::Down : PointerPhase::Up, pos);
        if (e.button == MouseButton::Right) m_rightHeld = down;
        break;
    }
    case PlatformEventType::FingerDown:
    case PlatformEventType::FingerMove:
    case PlatformEventType::FingerUp: {
        Vec2 pos{e.x, e.y};
        PointerPhase phase = e.type == PlatformEventType::FingerDown ? PointerPhase::Down
                             : e.type == PlatformEventType::FingerMove ? PointerPhase::Move
                                                                       : PointerPhase::Up;
        Pointer(static_cast<int>(e.fingerId), phase, pos);
        break;
    }
    case PlatformEventType::PadAxis:
    case PlatformEventType::PadButtonDown:
    case PlatformEventType::PadButtonUp:
    case PlatformEventType::PadRemoved: ApplyPad(e); break;
    default: break;
    }
}

void InputRouter::ApplyPad(const PlatformEvent& e) {
    if (e.type == PlatformEventType::PadRemoved) {
        auto it = m_pads.find(e.padId);
        if (it == m_pads.end()) return;
        // Once the entry is erased nothing records which buttons this pad held, so they must be
        // released first or they would stay down.
        for (const auto& [button, held] : it->second.buttons)
            if (held) m_input.ReleaseButton(button);
        m_pads.erase(it);
        return;
    }
    PadState& pad = m_pads[e.padId];
    if (e.type == PlatformEventType::PadAxis) {
        // A value that is no number (a broken driver) would steer the player nowhere.
        pad.axes[e.padControl] = std::isfinite(e.value) ? std::clamp(e.value, -1.f, 1.f) : 0.f;
        return;
    }
    const char* button = ButtonForPad(e.padControl);
    if (!button) return;
    const bool down = e.type == PlatformEventType::PadButtonDown;
    bool& held = pad.buttons[button];
    if (held == down) return; // a second down of a held button is no new press
    held = down;
    if (down) m_input.PressButton(button);
    else m_input.ReleaseButton(button);
}

Vec2 InputRouter::Stick(const char* xName, const char* yName) const {
    Vec2 sum{0.f};
    for (const auto& [id, pad] : m_pads) {
        auto x = pad.axes.find(xName), y = pad.axes.find(yName);
        Vec2 v{x != pad.axes.end() ? x->second : 0.f, y != pad.axes.end() ? y->second : 0.f};
        const float tilt = glm::length(v);
        // A radial dead zone, then rescaled so the stick still reaches 1 at full tilt.
        if (tilt <= kStickDeadZone) continue;
        // With a dead zone of 0.2, a tilt of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, so output grows
        // from 0 at the edge without a jump. The cap holds diagonals whose length exceeds 1.
        const float scaled = std::min(1.f, (tilt - kStickDeadZone) / (1.f - kStickDeadZone));
        // Dividing by tilt leaves the direction; the dead-zone test above has already ruled out a
        // zero length.
        sum += v / tilt * scaled;
    }
    return glm::clamp(sum, Vec2{-1.f}, Vec2{1.f});
}

void InputRouter::ApplyScript(const InputEvent& e, Vec2 screen) {
    // Shares are resolved against the screen size of the frame they are applied in: 50% was parsed
    // to 0.5, and on a width of 1280 it becomes pixel 640.
    Vec2 pos{e.xShare ? e.x * screen.x : e.x, e.yShare ? e.y * screen.y : e.y};
    switch (e.kind) {
    case InputEvent::Kind::Press: m_input.PressButton(e.name); break;
    case InputEvent::Kind::Release: m_input.ReleaseButton(e.name); break;
    case InputEvent::Kind::Axis: m_input.SetFallbackAxis(e.name, e.value); break;
    case InputEvent::Kind::Key: {
        PlatformEvent k;
        k.type = e.keyDown ? PlatformEventType::KeyDown : PlatformEventType::KeyUp;
        k.key = e.name;
        ApplyPlatform(k);
        break;
    }
    case InputEvent::Kind::Down: Pointer(e.pointerId, PointerPhase::Down, pos); break;
    case InputEvent::Kind::Move: Pointer(e.pointerId, PointerPhase::Move, pos); break;
    case InputEvent::Kind::Up: Pointer(e.pointerId, PointerPhase::Up, pos); break;
    case InputEvent::Kind::Tap:
        Pointer(e.pointerId, PointerPhase::Down, pos);
        // The release waits in m_nextFrame, which BeginFrame empties before it reads the script,
        // so the press and the release fall in different frames.
        m_nextFrame.push_back({e.pointerId, PointerPhase::Up, pos});
        break;
    case InputEvent::Kind::Quit: m_quit = true; break;
    }
}

void InputRouter::UpdateKeyAxes() {
    auto held = [&](const char* a, const char* b) {
        auto ia = m_keys.find(a), ib = m_keys.find(b);
        return (ia != m_keys.end() && ia->second) || (ib != m_keys.end() && ib->second);
    };
    const char* names[2] = {"Horizontal", "Vertical"};
    // Opposite keys cancel: D and A together give 1 - 1 = 0, and the stick then gets its say
    // below, as it does when no key is held.
    float values[2] = {float(held("D", "Right")) - float(held("A", "Left")),
                       float(held("W", "Up")) - float(held("S", "Down"))};
    const Vec2 move = Stick("LeftX", "LeftY");
    if (values[0] == 0.f) values[0] = move.x;
    if (values[1] == 0.f) values[1] = move.y;
    for (int i = 0; i < 2; ++i) {
        bool active = values[i] != 0.f;
        // Keys and sticks only write while held and once on release, so a touch joystick keeps
        // its axis.
        if (active || m_keyAxesActive[i]) m_input.SetFallbackAxis(names[i], values[i]);
        m_keyAxesActive[i] = active;
    }
    const Vec2 padLook = Stick("RightX", "RightY") * kPadLookAxis;
    const bool padLooking = padLook != Vec2{0.f};
    bool look = m_mouseLook || m_rightHeld || padLooking;
    // The extra pass after looking ends writes 0 to both axes; without it they would keep their
    // last value, as nothing else here resets them.
    if (look || m_lookWasActive) {
        Vec2 v = (m_mouseLook || m_rightHeld) ? m_mouseDelta * kMouseAxisPerPixel : Vec2{0.f};
        v += padLook;
        m_input.SetFallbackAxis("Mouse X", v.x);
        m_input.SetFallbackAxis("Mouse Y", v.y);
    }
    m_lookWasActive = look;
}

void InputRouter::BeginFrame(int64_t frame, Vec2 screen) {
    m_actions.clear();
    m_pressed.clear();
    m_mouseDelta = Vec2{0.f};
    // Last frame's taps are released first and the list is emptied before the script runs, so a
    // tap applied below queues its release for the next frame and not for this one.
    for (const PointerAction& a : m_nextFrame) Pointer(a.pointerId, a.phase, a.position);
    m_nextFrame.clear();
    // The cursor only moves forward, which relies on events being sorted by frame. Testing <=
    // rather than == also picks up events whose frame number was skipped.
    while (m_scriptCursor < m_script.events.size() && m_script.events[m_scriptCursor].frame <= frame)
        ApplyScript(m_script.events[m_scriptCursor++], screen);
    for (const InputEvent& e : m_fed) ApplyScript(e, screen);
    m_fed.clear();
    for (const PlatformEvent& e : m_platform) ApplyPlatform(e);
    m_platform.clear();
    // Must come last: it reads the keys, sticks and mouse motion left by all the events above, and
    // held keys overwrite a recorded axis value of the same frame.
    UpdateKeyAxes();
}

} // namespace dr

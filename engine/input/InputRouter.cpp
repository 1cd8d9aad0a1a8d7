#include "engine/input/InputRouter.h"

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
} // namespace

void InputRouter::Pointer(int id, PointerPhase phase, Vec2 pos) {
    m_actions.push_back({id, phase, pos});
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
        if (down && e.repeat) break;
        m_keys[e.key] = down;
        if (const char* button = ButtonForKey(e.key)) {
            if (down) m_input.PressButton(button);
            else m_input.ReleaseButton(button);
        }
        break;
    }
    case PlatformEventType::MouseMove: {
        Vec2 pos{e.x, e.y}; // the platform already gives pixels, origin bottom-left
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
    default: break;
    }
}

void InputRouter::ApplyScript(const InputEvent& e, Vec2 screen) {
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
    float values[2] = {float(held("D", "Right")) - float(held("A", "Left")),
                       float(held("W", "Up")) - float(held("S", "Down"))};
    for (int i = 0; i < 2; ++i) {
        bool active = values[i] != 0.f;
        // Keys only write while held and once on release, so a touch joystick keeps its axis.
        if (active || m_keyAxesActive[i]) m_input.SetFallbackAxis(names[i], values[i]);
        m_keyAxesActive[i] = active;
    }
    bool look = m_mouseLook || m_rightHeld;
    if (look || m_lookWasActive) {
        Vec2 v = look ? m_mouseDelta * kMouseAxisPerPixel : Vec2{0.f};
        m_input.SetFallbackAxis("Mouse X", v.x);
        m_input.SetFallbackAxis("Mouse Y", v.y);
    }
    m_lookWasActive = look;
}

void InputRouter::BeginFrame(int64_t frame, Vec2 screen) {
    m_actions.clear();
    m_mouseDelta = Vec2{0.f};
    for (const PointerAction& a : m_nextFrame) Pointer(a.pointerId, a.phase, a.position);
    m_nextFrame.clear();
    while (m_scriptCursor < m_script.events.size() && m_script.events[m_scriptCursor].frame <= frame)
        ApplyScript(m_script.events[m_scriptCursor++], screen);
    for (const PlatformEvent& e : m_platform) ApplyPlatform(e);
    m_platform.clear();
    UpdateKeyAxes();
}

} // namespace dr

#pragma once
// Step 1 of the frame: turns platform events (window) and recorded events (--input) into the
// virtual input layer's buttons and axes and into pointer actions for the user interface.
//
// Desktop mapping (documented in the README):
//   W / Up, S / Down          "Vertical"   +1 / -1
//   D / Right, A / Left       "Horizontal" +1 / -1
//   mouse motion while the right button is held, or in mouse-look mode: "Mouse X" / "Mouse Y"
//   Left Shift  "Run"      C / Left Ctrl  "Crouch"      E / Space  "Interact"      Escape / P  "Pause"
//   left mouse button: a pointer (id -1) that goes through the user interface like a finger.
// Game controllers (any number, the sum of their sticks):
//   left stick  "Horizontal" / "Vertical"        right stick  "Mouse X" / "Mouse Y"
//   A  "Interact"   B  "Crouch"   left stick pressed / left shoulder  "Run"   Start  "Pause"
// A stick reads 0 inside its dead zone and reaches 1 at full tilt; keys held win over a stick.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/math/Math.h"
#include "engine/input/PlatformEvent.h"

namespace dr {

class VirtualInput;

enum class PointerPhase { Down, Move, Up };

// One pointer happening, in screen pixels with the origin at the bottom-left corner.
struct PointerAction {
    int pointerId = -1; // -1 the mouse, else a finger
    PointerPhase phase = PointerPhase::Down;
    Vec2 position{0.f};
};

class InputRouter {
public:
    explicit InputRouter(VirtualInput& input) : m_input(input) {}

    // Events from the window for the next frame.
    void Push(const PlatformEvent& e) { m_platform.push_back(e); }
    // Recorded input to replay, by frame number.
    void SetScript(InputScript script) { m_script = std::move(script); }
    // One event for the next frame, applied after that frame's recorded events and before the
    // window's, as if it stood in the script (its frame number is not looked at). A program that
    // plays by itself feeds its input here.
    void Feed(const InputEvent& e) { m_fed.push_back(e); }
    // Mouse look: mouse motion always feeds "Mouse X"/"Mouse Y" (no button needed).
    void SetMouseLook(bool on) { m_mouseLook = on; }

    // Runs step 1 for `frame`: applies recorded and platform events.
    void BeginFrame(int64_t frame, Vec2 screen);

    const std::vector<PointerAction>& PointerActions() const { return m_actions; }
    // Pointers currently down (id -> position), and the mouse position (pixels, bottom-left).
    const std::unordered_map<int, Vec2>& Touches() const { return m_down; }
    Vec2 MousePosition() const { return m_mouse; }
    // A finger (not the mouse) has touched the screen since the program started: the on-screen
    // controls are wanted even on a desktop.
    bool TouchSeen() const { return m_touchSeen; }
    bool QuitRequested() const { return m_quit; }
    // True when `key` (a PlatformEvent key name, "F3") went down during this frame's step 1,
    // from the window or from recorded input; held-key repeats do not count.
    bool KeyPressed(std::string_view key) const {
        for (const std::string& k : m_pressed)
            if (k == key) return true;
        return false;
    }

private:
    void ApplyPlatform(const PlatformEvent& e);
    void ApplyScript(const InputEvent& e, Vec2 screen);
    void Pointer(int id, PointerPhase phase, Vec2 pos);
    void UpdateKeyAxes();
    void ApplyPad(const PlatformEvent& e);
    Vec2 Stick(const char* xName, const char* yName) const; // summed over pads, dead zone applied

    VirtualInput& m_input;
    std::vector<PlatformEvent> m_platform;
    InputScript m_script;
    size_t m_scriptCursor = 0;
    std::vector<InputEvent> m_fed;
    std::vector<PointerAction> m_actions;
    std::vector<PointerAction> m_nextFrame; // taps release one frame after they press
    std::unordered_map<int, Vec2> m_down;
    std::unordered_map<std::string, bool> m_keys;
    std::vector<std::string> m_pressed; // keys that went down this frame
    struct PadState {
        std::unordered_map<std::string, float> axes;
        std::unordered_map<std::string, bool> buttons; // virtual buttons this pad holds
    };
    std::unordered_map<int, PadState> m_pads;
    Vec2 m_mouse{0.f};
    Vec2 m_mouseDelta{0.f};
    bool m_rightHeld = false;
    bool m_mouseLook = false;
    bool m_lookWasActive = false;
    bool m_keyAxesActive[2] = {false, false};
    bool m_quit = false;
    bool m_touchSeen = false;
};

} // namespace dr

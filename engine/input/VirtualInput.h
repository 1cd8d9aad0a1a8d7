#pragma once
// The virtual input layer: named axes and buttons that the on-screen controls (and, on desktop,
// the keyboard and mouse) set and gameplay reads by name every frame.
//
// Frame rule: a press recorded in frame N (on-screen buttons press in step 1, when pointer events
// are dispatched) reads as WasButtonPressed during frame N+1 only. Reading an unknown name gives
// 0 or false; pressing or releasing an unknown button creates it silently.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dr {

struct Time;

// An axis object; whoever made it (a joystick, a look area) keeps it and sets its value.
// Values are held to the axis's range: "Horizontal" and "Vertical" -1..1, every other axis (look
// deltas) -kLookLimit..kLookLimit; a non-finite value reads as 0. So no input, recorded or live,
// can move the player or turn the camera by an infinite or NaN step.
class VirtualAxis {
public:
    static constexpr float kLookLimit = 10000.f;

    explicit VirtualAxis(std::string name);
    const std::string& Name() const { return m_name; }
    float Value() const { return m_value; }
    void SetAxisValue(float value);

private:
    std::string m_name;
    float m_limit;
    float m_value = 0.f;
};

class VirtualInput {
public:
    explicit VirtualInput(const Time& time) : m_time(time) {}

    float ReadAxis(std::string_view name) const;
    bool IsButtonHeld(std::string_view name) const;
    bool WasButtonPressed(std::string_view name) const;
    void PressButton(std::string_view name);
    void ReleaseButton(std::string_view name);
    // Adds the axis under its name; a name already taken logs an error naming the axis and
    // keeps the existing one (a fallback axis of the desktop mapping is replaced silently).
    void RegisterAxis(std::shared_ptr<VirtualAxis> axis);
    void UnregisterAxis(std::string_view name);
    bool HasAxis(std::string_view name) const;
    // The axis under the name, nullptr if none.
    VirtualAxis* FindAxis(std::string_view name) const;

    // Desktop keyboard / mouse and recorded input: sets the axis registered under the name, or
    // registers a fallback axis for it that the next real registration replaces.
    void SetFallbackAxis(std::string_view name, float value);
    // Forgets every button and axis (a new run).
    void Clear();

private:
    struct Button {
        bool down = false;
        int64_t pressFrame = -10;
        int64_t releaseFrame = -10;
    };
    struct AxisEntry {
        std::shared_ptr<VirtualAxis> axis;
        bool fallback = false;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    Button& ButtonFor(std::string_view name);

    const Time& m_time;
    std::unordered_map<std::string, AxisEntry, Hash, std::equal_to<>> m_axes;
    std::unordered_map<std::string, Button, Hash, std::equal_to<>> m_buttons;
};

} // namespace dr

#pragma once
// The player's settings beyond "Volume" and "Sensitivity": how bright the picture is, the field
// of view, head bob, inverted look, captions, when the touch controls show, a frame-rate cap and
// headphone (HRTF) sound, and the render scale (how sharp the 3D view is drawn: fewer pixels
// cost a phone less). Each has its own preference key and is written the moment the player
// changes it (SettingsPanel), never only on leaving a panel.
//
// Reading: an absent key gives the default. A stored value the settings rows could not have
// written (another type, NaN, out of range, a frame cap other than 0, 30 or 60: a hand-edited or
// damaged store) is logged once per read, naming the key and who read it, and gives the default.
#include <optional>
#include <string>

namespace dr {

class Prefs;
class Engine;

struct GameSettings {
    // Keys, each of one type.
    static constexpr const char* kBrightness = "Brightness";       // float, kMinBrightness..kMaxBrightness
    static constexpr const char* kFieldOfView = "FieldOfView";     // float, degrees, kMinFov..kMaxFov
    static constexpr const char* kHeadBob = "HeadBob";             // int, 0 or 1
    static constexpr const char* kInvertY = "InvertY";             // int, 0 or 1
    static constexpr const char* kCaptions = "Captions";           // int, 0 or 1
    static constexpr const char* kTouchControls = "TouchControls"; // int, 0 automatic, 1 always
    static constexpr const char* kFrameCap = "FrameCap";           // int, 0 (none), 30 or 60
    static constexpr const char* kHeadphones = "Headphones";       // int, 0 or 1 (HRTF)
    // float, kMinRenderScale..kMaxRenderScale, or kAutoRenderScale (0): picked from frame times
    static constexpr const char* kRenderScale = "RenderScale";

    static constexpr float kMinBrightness = 0.5f;
    static constexpr float kMaxBrightness = 2.f;
    static constexpr float kMinFov = 50.f;
    static constexpr float kMaxFov = 100.f;
    static constexpr float kMinRenderScale = 0.5f;
    static constexpr float kMaxRenderScale = 1.f;
    static constexpr float kAutoRenderScale = 0.f;

    float brightness = 1.f;
    // Vertical degrees; nullopt keeps the level camera's own value (what the designer chose).
    std::optional<float> fieldOfView;
    bool headBob = true;
    bool invertY = false;
    bool captions = false;
    bool touchControlsAlways = false; // false: shown on a phone, on a desktop once a finger touched
    int frameCap = 0;
    bool headphones = false;
    float renderScale = 1.f; // kAutoRenderScale: "auto"

    static GameSettings Load(Prefs& prefs, const char* who);

    // The frame cap after `current` in the order the settings row cycles: 0 (none), 30, 60.
    static int NextFrameCap(int current);
    // The render scale after `current` in the order its row cycles: 1, 0.85, 0.7, 0.5, auto;
    // a value between the steps goes on to the next smaller step.
    static float NextRenderScale(float current);
    // The level of the calibration mark after the brightness curve: what the player sees of it.
    static float CurvedLevel(float level, float brightness);

    // What belongs to the whole program: the picture's brightness, the frame cap, HRTF, the
    // render scale.
    void ApplyToEngine(Engine& engine) const;
};

} // namespace dr

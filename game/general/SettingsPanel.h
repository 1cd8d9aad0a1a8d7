#pragma once
// The rows of the player's settings beyond volume and sensitivity (GameSettings), on the menu's
// settings window and on the pause panel. Every change is written to its preference key at
// once and applied at once: to the whole program (brightness, frame cap, headphone sound) and,
// in a level, through GameControll::ApplySettings to the player, the camera and the HUD.
//
// The two sliders (brightness, field of view) apply while they move and are written when the
// finger or mouse lets go (a drag is many values; the store keeps the last). The on/off rows
// are buttons that call the Toggle operations and show their state in their labels. The
// calibration mark is a dark symbol on black, drawn through the same brightness curve as the
// picture: the player raises the brightness until it is just visible.
#include <string>

#include "engine/core/Component.h"
#include "game/general/GameSettings.h"

namespace dr {

class Slider;
class Text;
class Image;

class SettingsPanel : public Component {
public:
    Slider* brightnessSlider = nullptr;
    Slider* fieldOfViewSlider = nullptr;
    Text* m_brightnessValueText = nullptr;  // "1.40"
    Text* m_fieldOfViewValueText = nullptr; // "65°"
    Text* m_headBobText = nullptr;
    Text* m_invertYText = nullptr;
    Text* m_captionsText = nullptr;
    Text* m_touchControlsText = nullptr;
    Text* m_frameCapText = nullptr;
    Text* m_headphonesText = nullptr;
    Text* m_renderScaleText = nullptr;      // "Render scale: 85%", "Render scale: Auto"
    Image* m_calibrationMark = nullptr;
    float m_markLevel = 0.03f;          // the mark's grey before the curve, 0..1
    float m_defaultFieldOfView = 65.f;  // shown while none is stored (the player camera's own)

    void OnEnable() override;
    void OnFrame() override;
    void OnDisable() override;

    void ToggleHeadBob();
    void ToggleInvertY();
    void ToggleCaptions();
    void ToggleTouchControls();
    void NextFrameCap();
    void ToggleHeadphones();
    void NextRenderScale();

    const GameSettings& Settings() const { return m_settings; }

private:
    void WriteInt(const char* key, int value);
    void SaveSliders();
    void Apply();
    void ShowLabels();

    GameSettings m_settings;
    bool m_brightnessDirty = false;
    bool m_fovDirty = false;
};

} // namespace dr

/*
 * Keeps one copy of the settings, m_settings, between the panel's controls, the preference store
 * and the running game. OnEnable fills it from the store; after that OnFrame compares the sliders
 * with it, and the button operations change it directly. A change goes into m_settings first,
 * because Apply, ShowLabels and SaveSliders all read from there. The two dirty flags mark slider
 * values that are applied but not yet written.
 */
#include "game/general/SettingsPanel.h"
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"

namespace dr {

// The quoted names are what scene data refers to, so they have to stay in step with the scenes
// even when a C++ member is renamed.
DR_REGISTER(SettingsPanel, c) {
    c.Field("brightnessSlider", &SettingsPanel::brightnessSlider);
    c.Field("fieldOfViewSlider", &SettingsPanel::fieldOfViewSlider);
    c.Field("m_brightnessValueText", &SettingsPanel::m_brightnessValueText);
    c.Field("m_fieldOfViewValueText", &SettingsPanel::m_fieldOfViewValueText);
    c.Field("m_headBobText", &SettingsPanel::m_headBobText);
    c.Field("m_invertYText", &SettingsPanel::m_invertYText);
    c.Field("m_captionsText", &SettingsPanel::m_captionsText);
    c.Field("m_touchControlsText", &SettingsPanel::m_touchControlsText);
    c.Field("m_frameCapText", &SettingsPanel::m_frameCapText);
    c.Field("m_headphonesText", &SettingsPanel::m_headphonesText);
    c.Field("m_renderScaleText", &SettingsPanel::m_renderScaleText);
    c.Field("m_calibrationMark", &SettingsPanel::m_calibrationMark);
    c.Field("m_markLevel", &SettingsPanel::m_markLevel);
    c.Field("m_defaultFieldOfView", &SettingsPanel::m_defaultFieldOfView);
    c.Operation("ToggleHeadBob", &SettingsPanel::ToggleHeadBob);
    c.Operation("ToggleInvertY", &SettingsPanel::ToggleInvertY);
    c.Operation("ToggleCaptions", &SettingsPanel::ToggleCaptions);
    c.Operation("ToggleTouchControls", &SettingsPanel::ToggleTouchControls);
    c.Operation("NextFrameCap", &SettingsPanel::NextFrameCap);
    c.Operation("ToggleHeadphones", &SettingsPanel::ToggleHeadphones);
    c.Operation("NextRenderScale", &SettingsPanel::NextRenderScale);
}

void SettingsPanel::OnEnable() {
    // What the store holds now: the other panel (menu or pause) may have changed it.
    m_settings = GameSettings::Load(GetEngine().GetPrefs(), "SettingsPanel");
    // With the slider equal to m_settings, the comparison in OnFrame finds no change until the
    // player moves it.
    if (brightnessSlider) brightnessSlider->value = m_settings.brightness;
    // While no field of view is stored, the slider shows the default but m_settings.fieldOfView
    // stays empty, so opening the panel does not turn the default into a stored choice.
    if (fieldOfViewSlider) fieldOfViewSlider->value = m_settings.fieldOfView.value_or(m_defaultFieldOfView);
    m_brightnessDirty = m_fovDirty = false;
    ShowLabels();
}

// A panel closed in the middle of a drag gets no further OnFrame to write the value, so whatever
// is still pending is written here.
void SettingsPanel::OnDisable() { SaveSliders(); }

void SettingsPanel::OnFrame() {
    bool changed = false;
    // NaN compares unequal to every number, so without the finite test it would count as a change
    // in each frame.
    if (brightnessSlider && std::isfinite(brightnessSlider->value) && brightnessSlider->value != m_settings.brightness) {
        m_settings.brightness = std::clamp(brightnessSlider->value, GameSettings::kMinBrightness, GameSettings::kMaxBrightness);
        m_brightnessDirty = changed = true;
    }
    // An empty setting is compared as the default: with a default of 65 and nothing stored, a
    // slider at 65 is no change, while 70 makes the setting hold 70 and marks it for writing.
    if (fieldOfViewSlider && std::isfinite(fieldOfViewSlider->value) &&
        fieldOfViewSlider->value != m_settings.fieldOfView.value_or(m_defaultFieldOfView)) {
        m_settings.fieldOfView = std::clamp(fieldOfViewSlider->value, GameSettings::kMinFov, GameSettings::kMaxFov);
        m_fovDirty = changed = true;
    }
    // Both sliders are read before this, so a frame that changes both applies them together.
    if (changed) Apply();
    // A drag is written once it ends.
    if ((m_brightnessDirty || m_fovDirty) && GetEngine().Router().Touches().empty()) SaveSliders();
    // Runs each frame so that the numbers and the calibration mark follow a slider while it is
    // dragged.
    ShowLabels();
}

void SettingsPanel::SaveSliders() {
    Prefs& prefs = GetEngine().GetPrefs();
    // Each key is written only if its own slider moved, so dragging the brightness does not store
    // a field of view the player did not choose.
    if (m_brightnessDirty) prefs.SetFloat(GameSettings::kBrightness, m_settings.brightness);
    if (m_fovDirty && m_settings.fieldOfView) prefs.SetFloat(GameSettings::kFieldOfView, *m_settings.fieldOfView);
    // Clearing the flags makes a second call, such as OnDisable after a finished drag, write
    // nothing.
    m_brightnessDirty = m_fovDirty = false;
}

// The caller must have changed m_settings already: `value` goes to the store alone, while Apply
// and ShowLabels work from m_settings. The on/off rows pass a bool, which is stored as 1 or 0.
void SettingsPanel::WriteInt(const char* key, int value) {
    GetEngine().GetPrefs().SetInt(key, value);
    Apply();
    ShowLabels();
}

void SettingsPanel::ToggleHeadBob() {
    m_settings.headBob = !m_settings.headBob;
    WriteInt(GameSettings::kHeadBob, m_settings.headBob);
}

void SettingsPanel::ToggleInvertY() {
    m_settings.invertY = !m_settings.invertY;
    WriteInt(GameSettings::kInvertY, m_settings.invertY);
}

void SettingsPanel::ToggleCaptions() {
    m_settings.captions = !m_settings.captions;
    WriteInt(GameSettings::kCaptions, m_settings.captions);
}

void SettingsPanel::ToggleTouchControls() {
    m_settings.touchControlsAlways = !m_settings.touchControlsAlways;
    WriteInt(GameSettings::kTouchControls, m_settings.touchControlsAlways);
}

void SettingsPanel::NextFrameCap() {
    m_settings.frameCap = GameSettings::NextFrameCap(m_settings.frameCap);
    WriteInt(GameSettings::kFrameCap, m_settings.frameCap);
}

void SettingsPanel::ToggleHeadphones() {
    m_settings.headphones = !m_settings.headphones;
    WriteInt(GameSettings::kHeadphones, m_settings.headphones);
}

// The scale is kept as a float, so this repeats WriteInt's steps with SetFloat; an integer would
// lose a scale such as 0.85.
void SettingsPanel::NextRenderScale() {
    m_settings.renderScale = GameSettings::NextRenderScale(m_settings.renderScale);
    GetEngine().GetPrefs().SetFloat(GameSettings::kRenderScale, m_settings.renderScale);
    Apply();
    ShowLabels();
}

void SettingsPanel::Apply() {
    m_settings.ApplyToEngine(GetEngine());
    // In a scene without a GameControll, such as the menu, only the engine part is applied.
    if (GameControll* game = GetScene().FindFirst<GameControll>()) game->ApplySettings(m_settings);
}

// Rewrites the labels from m_settings. A frame cap of 0 reads "None", and the automatic render
// scale is told apart by its exact value before the percentage is made; a scale of 0.85 is rounded
// to "85%".
void SettingsPanel::ShowLabels() {
    auto set = [](Text* t, const std::string& s) {
        // A row without a text is skipped, and a text that already matches is left alone, which
        // matters because this runs every frame.
        if (t && t->text != s) t->text = s;
    };
    auto onOff = [](bool on) { return on ? std::string("On") : std::string("Off"); };
    set(m_headBobText, "Head bob: " + onOff(m_settings.headBob));
    set(m_invertYText, "Invert look: " + onOff(m_settings.invertY));
    set(m_captionsText, "Captions: " + onOff(m_settings.captions));
    set(m_touchControlsText, std::string("Touch controls: ") + (m_settings.touchControlsAlways ? "Always" : "Auto"));
    set(m_frameCapText, "Frame cap: " + (m_settings.frameCap ? std::to_string(m_settings.frameCap) : std::string("None")));
    set(m_headphonesText, "Headphones: " + onOff(m_settings.headphones));
    set(m_renderScaleText, m_settings.renderScale == GameSettings::kAutoRenderScale
                               ? std::string("Render scale: Auto")
                               : "Render scale: " + std::to_string(int(std::lround(m_settings.renderScale * 100.f))) + "%");
    // One buffer serves both numbers: set copies the first into its label before the second
    // overwrites it.
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", static_cast<double>(m_settings.brightness));
    set(m_brightnessValueText, number);
    std::snprintf(number, sizeof number, "%.0f\u00b0", static_cast<double>(m_settings.fieldOfView.value_or(m_defaultFieldOfView)));
    set(m_fieldOfViewValueText, number);
    if (m_calibrationMark) {
        // Uses the brightness in m_settings, which changes during a drag, so the mark brightens or
        // darkens before anything is stored.
        const float g = GameSettings::CurvedLevel(std::clamp(m_markLevel, 0.f, 1.f), m_settings.brightness);
        m_calibrationMark->color = Color{g, g, g, 1.f};
    }
}

} // namespace dr

/*
 * Turns stored preferences into a GameSettings value and pushes the program-wide ones into the
 * engine. Load starts from the struct's defaults and overwrites a field only when ReadFloat or
 * ReadInt returns a value, so an absent or refused key leaves that default standing. Refusals go
 * through Refuse, which logs a warning and changes nothing in the store. The remaining functions
 * are pure arithmetic for the settings rows and the calibration mark.
 */
#include "game/general/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"

namespace dr {

namespace {

void Refuse(const char* who, const char* key, const std::string& value, const char* expected) {
    Log::Warning(std::string(who) + ": the stored \"" + key + "\" " + value + " is not a usable value (" + expected +
                 "); using the default instead");
}

// The caller passes the type the key really has, so the matching getter is used. A stored text is
// described, not printed.
std::string Shown(Prefs& prefs, const char* key, PrefType type) {
    char text[64];
    switch (type) {
    case PrefType::Int: std::snprintf(text, sizeof text, "%d", prefs.GetInt(key)); return text;
    case PrefType::Float: std::snprintf(text, sizeof text, "%g", static_cast<double>(prefs.GetFloat(key))); return text;
    case PrefType::String: return "(a text)";
    }
    return "?";
}

// Returns nullopt both for an absent key, silently, and for a refused one, after a warning. The
// type must match exactly: an integer 1 stored under a float key is refused. Both bounds are
// inclusive.
std::optional<float> ReadFloat(Prefs& prefs, const char* key, float lo, float hi, const char* who, const char* expected) {
    auto type = prefs.TypeOf(key);
    if (!type) return std::nullopt;
    if (*type == PrefType::Float) {
        float v = prefs.GetFloat(key);
        if (std::isfinite(v) && v >= lo && v <= hi) return v;
    }
    Refuse(who, key, Shown(prefs, key, *type), expected);
    return std::nullopt;
}

std::optional<int> ReadInt(Prefs& prefs, const char* key, bool (*usable)(int), const char* who, const char* expected) {
    auto type = prefs.TypeOf(key);
    if (!type) return std::nullopt;
    if (*type == PrefType::Int && usable(prefs.GetInt(key))) return prefs.GetInt(key);
    Refuse(who, key, Shown(prefs, key, *type), expected);
    return std::nullopt;
}

bool IsSwitch(int v) { return v == 0 || v == 1; }
bool IsFrameCap(int v) { return v == 0 || v == 30 || v == 60; }

} // namespace

GameSettings GameSettings::Load(Prefs& prefs, const char* who) {
    GameSettings s;
    if (auto v = ReadFloat(prefs, kBrightness, kMinBrightness, kMaxBrightness, who, "a float from 0.5 to 2"))
        s.brightness = *v;
    s.fieldOfView = ReadFloat(prefs, kFieldOfView, kMinFov, kMaxFov, who, "a float from 50 to 100 degrees");
    const char* onOff = "the integer 0 or 1";
    if (auto v = ReadInt(prefs, kHeadBob, IsSwitch, who, onOff)) s.headBob = *v == 1;
    if (auto v = ReadInt(prefs, kInvertY, IsSwitch, who, onOff)) s.invertY = *v == 1;
    if (auto v = ReadInt(prefs, kCaptions, IsSwitch, who, onOff)) s.captions = *v == 1;
    if (auto v = ReadInt(prefs, kTouchControls, IsSwitch, who, onOff)) s.touchControlsAlways = *v == 1;
    if (auto v = ReadInt(prefs, kFrameCap, IsFrameCap, who, "the integer 0 for none, 30 or 60")) s.frameCap = *v;
    if (auto v = ReadInt(prefs, kHeadphones, IsSwitch, who, onOff)) s.headphones = *v == 1;
    // The range passed here starts at 0 to let auto through, so it also admits the gap between 0
    // and 0.5. The second test closes it: 0.3 passes ReadFloat but is refused below. A value
    // ReadFloat itself refused arrives as nullopt and is not logged twice.
    if (auto v = ReadFloat(prefs, kRenderScale, kAutoRenderScale, kMaxRenderScale, who, "a float from 0.5 to 1, or 0 for auto");
        v && (*v == kAutoRenderScale || *v >= kMinRenderScale))
        s.renderScale = *v;
    else if (v)
        Refuse(who, kRenderScale, Shown(prefs, kRenderScale, PrefType::Float), "a float from 0.5 to 1, or 0 for auto");
    return s;
}

int GameSettings::NextFrameCap(int current) {
    switch (current) {
    case 0: return 30;
    case 30: return 60;
    default: return 0;
    }
}

float GameSettings::NextRenderScale(float current) {
    if (current == kAutoRenderScale) return kMaxRenderScale;
    // The small margin keeps a value equal to a step, give or take rounding, from returning
    // itself: 0.85 gives 0.7, 0.6 gives 0.5, and 0.5 falls through to auto.
    for (float step : {0.85f, 0.7f, 0.5f})
        if (current > step + 1e-4f) return step;
    return kAutoRenderScale;
}

float GameSettings::CurvedLevel(float level, float brightness) {
    // The copy shader's curve (assets/shaders/copy.frag), so the mark looks as a dark corner would.
    if (brightness == 1.f) return level;
    // A level of 0.25 at brightness 2 becomes 0.25^0.5 = 0.5. The clamps keep a negative base out
    // of pow and zero out of the division.
    return std::pow(std::max(level, 0.f), 1.f / std::max(brightness, 0.1f));
}

void GameSettings::ApplyToEngine(Engine& engine) const {
    engine.display.brightness = brightness;
    engine.display.frameRateCap = frameCap;
    engine.display.renderScaleAuto = renderScale == kAutoRenderScale;
    // Auto is stored as 0, which is no usable scale, so full scale is handed over beside the auto
    // flag.
    engine.display.renderScale = renderScale == kAutoRenderScale ? kMaxRenderScale : renderScale;
    Audio::SetHeadphones(headphones);
}

} // namespace dr

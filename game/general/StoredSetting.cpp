/*
 * Reads a slider's stored float and decides whether it can be used, leaving the choice of default
 * to the caller. An empty result means that the key is absent, which is silent, or that its value
 * was refused, which is logged under the name `who`.
 */
#include "game/general/StoredSetting.h"

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dr {

std::optional<float> StoredSliderValue(Prefs& prefs, const std::string& key, const Slider* slider, const char* who) {
    auto type = prefs.TypeOf(key);
    if (!type) return std::nullopt;
    // An integer is refused too, even one within the slider's range; it is read only to be named
    // in the warning.
    if (*type != PrefType::Float) {
        // Read as a float it would answer 0 (a silent, muted game): say so like any other setting.
        std::string shown = *type == PrefType::Int ? std::to_string(prefs.GetInt(key)) : std::string("(a text)");
        Log::Warning(std::string(who) + ": the stored \"" + key + "\" " + shown + " is not a usable value (a " +
                     PrefTypeName(*type) + ", where a float is kept); using the default instead");
        return std::nullopt;
    }
    float v = prefs.GetFloat(key);
    bool ok = std::isfinite(v);
    // Both ends count as valid, and min and max let a slider run backwards. For a slider from 0 to
    // 1, a stored 1 is returned and 1.5 is refused. Without a slider any finite value passes.
    if (ok && slider) ok = v >= std::min(slider->minValue, slider->maxValue) && v <= std::max(slider->minValue, slider->maxValue);
    if (ok) return v;
    char text[48];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    std::string range;
    if (slider) {
        char r[64];
        std::snprintf(r, sizeof r, " (its slider goes from %g to %g)", static_cast<double>(slider->minValue),
                      static_cast<double>(slider->maxValue));
        range = r;
    }
    Log::Warning(std::string(who) + ": the stored \"" + key + "\" " + text + " is not a usable value" + range +
                 "; using the default instead");
    return std::nullopt;
}

} // namespace dr

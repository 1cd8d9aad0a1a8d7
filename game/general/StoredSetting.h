#pragma once
// Settings kept in the preference store and shown on sliders ("Volume", "Sensitivity").
#include <optional>
#include <string>

namespace dr {

class Prefs;
class Slider;

// The stored float under key when it is one the slider could have produced: finite and inside
// the slider's range (only finite when there is no slider). Absent: nullopt. Anything else (a
// hand-edited or damaged store: NaN, infinity, out of range, an int or a text) is logged once, naming who reads
// it, and answered as absent, so the caller falls back to the setting's default.
std::optional<float> StoredSliderValue(Prefs& prefs, const std::string& key, const Slider* slider, const char* who);

} // namespace dr

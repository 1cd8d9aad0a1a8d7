#pragma once
// Captions for sound cues, so a player who cannot hear can still hunt by sound: while the
// "Captions" setting is on, every sound that starts with a caption name of its own (a clip in
// m_captions) and reaches the listener loud enough to hear is written at the bottom of the HUD
// for m_showTime seconds, with where it came from relative to the way the player faces and how
// near it is: "[footsteps, behind, near]", "[door opens, left]". A sound that is not placed in
// the world (spatialBlend below one half) gets its name only: "[breathing]".
//
// The newest line is at the bottom; at most m_maxLines show; a name already shown moves down
// with its new direction instead of showing twice. The time is real seconds (a paused game's
// captions still fade), and sounds without a caption name (the player's own steps, typing,
// ambience) are never written.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class Text;
struct StartedSound;
template <class T> class RecordFields;

// The caption name of one sound clip.
struct CaptionName {
    AudioClipPtr clip;
    std::string text; // "footsteps", "door opens"
    static void Fields(RecordFields<CaptionName>& f);
};

class Captions : public Component {
public:
    std::vector<CaptionName> m_captions;
    Text* m_text = nullptr;         // the lines; its object is shown only while there are some
    Object* m_background = nullptr; // optional: shown with the lines
    float m_showTime = 4.f;         // real seconds a line stays
    int m_maxLines = 3;
    float m_nearDistance = 3.f;     // scene units: "near" at or within
    float m_farDistance = 12.f;     // scene units: "far" at or beyond
    float m_minGain = 0.02f;        // what reaches the listener below this is not heard
    bool m_on = false;              // the setting (GameControll applies it)

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

    void SetOn(bool on);

    // The caption of a sound named `name` with `params`, heard from a listener at `position`
    // facing `rotation` (+Z forward): "[name, direction, distance]".
    static std::string Describe(const std::string& name, const VoiceParams& params, const Vec3& position,
                                const Quat& rotation, float nearDistance, float farDistance);

    // The lines shown now, oldest first.
    std::vector<std::string> Lines() const;

private:
    void Heard(const StartedSound& sound);
    void Show();
    const std::string* NameOf(const AudioClipPtr& clip) const;

    struct Line {
        std::string name;
        std::string text;
        double until = 0.0; // real time
    };
    std::vector<Line> m_lines;
    int m_watch = 0;
    std::string m_shown;
};

} // namespace dr

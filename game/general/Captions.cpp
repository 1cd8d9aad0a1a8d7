/*
 * Shows captions for sounds as they start. While enabled, the component watches the AudioSystem,
 * which reports each started sound to Heard; that names the clip, drops what is too quiet at the
 * listener, and adds a line with an expiry time. OnFrame removes expired lines, and Show rewrites
 * the label from m_lines after each change.
 */
#include "game/general/Captions.h"
#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClipField.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Ui.h"

namespace dr {

void CaptionName::Fields(RecordFields<CaptionName>& f) {
    f.Add("clip", &CaptionName::clip);
    f.Add("text", &CaptionName::text);
}

DR_REGISTER(Captions, c) {
    c.Field("m_captions", &Captions::m_captions);
    c.Field("m_text", &Captions::m_text);
    c.Field("m_background", &Captions::m_background);
    c.Field("m_showTime", &Captions::m_showTime);
    c.Field("m_maxLines", &Captions::m_maxLines);
    c.Field("m_nearDistance", &Captions::m_nearDistance);
    c.Field("m_farDistance", &Captions::m_farDistance);
    c.Field("m_minGain", &Captions::m_minGain);
    c.Field("m_on", &Captions::m_on);
}

std::string Captions::Describe(const std::string& name, const VoiceParams& params, const Vec3& position,
                               const Quat& rotation, float nearDistance, float farDistance) {
    std::string text = "[" + name;
    if (params.spatialBlend >= 0.5f) {
        // The offset is turned into the listener's own frame, where positive z is ahead and
        // positive x is right.
        const Vec3 local = glm::inverse(rotation) * (params.position - position);
        const float flat = std::hypot(local.x, local.z);
        if (std::isfinite(flat) && flat > 0.3f) {
            // Degrees clockwise from straight ahead, seen from above.
            const float angle = glm::degrees(std::atan2(local.x, local.z));
            // Offset (2, 0, 0) gives 90 degrees, right; (-1, 0, 2) about -27, ahead; (1, 0, -2)
            // about 153, behind.
            const char* side = std::abs(angle) <= 45.f ? "ahead"
                               : std::abs(angle) >= 135.f ? "behind"
                               : angle > 0.f           ? "right"
                                                       : "left";
            text += std::string(", ") + side;
        }
        const float d = glm::length(local);
        if (std::isfinite(d)) {
            if (d <= nearDistance) text += ", near";
            else if (d >= farDistance) text += ", far";
        }
    }
    return text + "]";
}

void Captions::OnCreate() { GetScene().System<AudioSystem>(); }

void Captions::OnEnable() {
    // A zero m_watch means not watching, so a second enable adds no second watch.
    if (!m_watch) m_watch = GetScene().System<AudioSystem>().Watch([this](const StartedSound& s) { Heard(s); });
    Show();
}

void Captions::OnDisable() {
    if (m_watch)
        if (AudioSystem* a = GetScene().FindSystem<AudioSystem>()) a->Unwatch(m_watch);
    m_watch = 0;
    m_lines.clear();
    Show();
}

// The watch stays in place while captions are off; Heard returns early instead.
void Captions::SetOn(bool on) {
    m_on = on;
    if (!on) m_lines.clear();
    Show();
}

const std::string* Captions::NameOf(const AudioClipPtr& clip) const {
    if (!clip) return nullptr;
    // The first match wins, by the same clip object or an equal path. An entry with empty text
    // leaves its clip without a caption.
    for (const CaptionName& c : m_captions)
        if (c.clip && (c.clip == clip || c.clip->Path() == clip->Path())) return &c.text;
    return nullptr;
}

void Captions::Heard(const StartedSound& sound) {
    if (!m_on) return;
    const std::string* name = NameOf(sound.clip);
    if (!name || name->empty()) return;
    AudioSystem& audio = GetScene().System<AudioSystem>();
    const Vec3 at = audio.ListenerPosition();
    const Quat facing = audio.ListenerRotation();
    if (HearVoice(sound.params, at, facing).gain < m_minGain) return;
    // A repeated sound replaces its old line, so a name appears once, moves to the bottom and gets
    // a new direction and a full show time.
    std::erase_if(m_lines, [&](const Line& l) { return l.name == *name; });
    m_lines.push_back({*name, Describe(*name, sound.params, at, facing, m_nearDistance, m_farDistance),
                       GetTime().unscaledTime + std::max(m_showTime, 0.f)});
    const size_t most = static_cast<size_t>(std::max(m_maxLines, 1));
    // Drops the oldest lines from the front: with m_maxLines 3, a fourth line pushes out the
    // first.
    if (m_lines.size() > most) m_lines.erase(m_lines.begin(), m_lines.end() - static_cast<std::ptrdiff_t>(most));
    Show();
}

void Captions::OnFrame() {
    // Unscaled time, as in Heard, so a changed time scale does not alter how long a line stays.
    const double now = GetTime().unscaledTime;
    const size_t before = m_lines.size();
    std::erase_if(m_lines, [now](const Line& l) { return l.until <= now; });
    if (m_lines.size() != before) Show();
}

std::vector<std::string> Captions::Lines() const {
    std::vector<std::string> out;
    for (const Line& l : m_lines) out.push_back(l.text);
    return out;
}

// Touches the label and the objects only where something differs, and hides both when no lines are
// left.
void Captions::Show() {
    std::string text;
    for (const Line& l : m_lines) text += (text.empty() ? "" : "\n") + l.text;
    const bool any = !text.empty();
    if (m_text) {
        if (text != m_shown) m_text->text = text;
        if (m_text->GetObject().ActiveSelf() != any) m_text->GetObject().SetActive(any);
    }
    if (m_background && m_background->ActiveSelf() != any) m_background->SetActive(any);
    m_shown = text;
}

} // namespace dr

#include "engine/audio/AudioDevice.h"

#include <cmath>

namespace dr {

VoiceId SilentAudioDevice::Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string& source,
                                 bool oneShot) {
    if (!clip) return 0;
    VoiceId id = m_next++;
    if (m_next == 0) m_next = 1;
    m_voices[id] = Voice{clip, params, 0.f, false};
    m_records.push_back({clip->Path(), source, params.volume, params.position, oneShot, m_clock, id});
    return id;
}

void SilentAudioDevice::Update(VoiceId voice, const VoiceParams& params) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.params = params;
}

void SilentAudioDevice::SetPaused(VoiceId voice, bool paused) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.paused = paused;
}

void SilentAudioDevice::Stop(VoiceId voice) { m_voices.erase(voice); }

void SilentAudioDevice::SetListener(const Vec3& position, const Quat&) { m_listenerPosition = position; }

void SilentAudioDevice::Advance(float seconds) {
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        Voice& v = it->second;
        if (!v.paused) v.played += seconds * v.params.pitch;
        const float len = v.clip->Length();
        if (!v.params.loop && v.played >= len) {
            it = m_voices.erase(it);
            continue;
        }
        if (v.params.loop && len > 0.f && v.played >= len) v.played = std::fmod(v.played, len);
        ++it;
    }
}

const VoiceParams* SilentAudioDevice::Params(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? nullptr : &it->second.params;
}

bool SilentAudioDevice::IsPaused(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it != m_voices.end() && it->second.paused;
}

} // namespace dr

/*
 * Stands in for an audio output: it keeps voices and works out what a listener would hear, without
 * producing sound. Start stores a voice and appends a record of it; Update, SetPaused and Stop act
 * on the voice by id and ignore unknown ids. Advance moves playback on and drops finished voices.
 * HearVoice does the arithmetic for both the records and HeardNow.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

namespace dr {

Heard HearVoice(const VoiceParams& params, const Vec3& listenerPosition, const Quat& listenerRotation) {
    Heard h;
    // The blend scales the offset from the listener, so 0 puts the voice at the listener: full
    // volume, centred. NaN would pass through clamp, hence the finite test.
    const float blend = std::isfinite(params.spatialBlend) ? std::clamp(params.spatialBlend, 0.f, 1.f) : 0.f;
    Vec3 local = glm::inverse(listenerRotation) * (params.position - listenerPosition) * blend;
    if (!std::isfinite(local.x) || !std::isfinite(local.y) || !std::isfinite(local.z)) local = Vec3{0.f};
    const float d = glm::length(local);
    const float clamped = std::clamp(d, kReferenceDistance, kMaxDistance);
    const float volume = std::isfinite(params.volume) ? std::clamp(params.volume, 0.f, 1.f) : 0.f;
    // Within kReferenceDistance the gain equals the volume; at twice that distance it is half, and
    // past kMaxDistance it stops falling.
    h.gain = volume * kReferenceDistance / clamped;
    // Too close to the listener there is no usable direction, and dividing by d could divide by
    // zero.
    h.pan = d > 1e-4f ? std::clamp(local.x / d, -1.f, 1.f) : 0.f;
    // Equal-power panning: left² + right² equals gain². Pan 0 gives each side about 0.707 of the
    // gain; pan 1 silences the left.
    h.left = h.gain * std::sqrt((1.f - h.pan) * 0.5f);
    h.right = h.gain * std::sqrt((1.f + h.pan) * 0.5f);
    return h;
}

VoiceId SilentAudioDevice::Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string& source,
                                 bool oneShot) {
    if (!clip) return 0;
    VoiceId id = m_next++;
    // 0 is what Start returns for a missing clip, so a wrapped counter skips it.
    if (m_next == 0) m_next = 1;
    m_voices[id] = Voice{clip, params, 0.f, false};
    m_records.push_back({clip->Path(), source, params.volume, params.position,
                         HearVoice(params, m_listenerPosition, m_listenerRotation), oneShot, m_clock, id});
    return id;
}

void SilentAudioDevice::Update(VoiceId voice, const VoiceParams& params) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.params = params;
}

void SilentAudioDevice::SetPaused(VoiceId voice, bool paused) {
    if (auto it = m_voices.find(voice); it != m_voices.end()) it->second.paused = paused;
}

void SilentAudioDevice::Stop(VoiceId voice) { m_voices.erase(voice); }

void SilentAudioDevice::SetListener(const Vec3& position, const Quat& rotation) {
    m_listenerPosition = position;
    m_listenerRotation = rotation;
}

Heard SilentAudioDevice::HeardNow(VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? Heard{} : HearVoice(it->second.params, m_listenerPosition, m_listenerRotation);
}

void SilentAudioDevice::Advance(float seconds) {
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        Voice& v = it->second;
        if (!v.paused) v.played += seconds * v.params.pitch;
        const float len = v.clip->Length();
        if (!v.params.loop && v.played >= len) {
            it = m_voices.erase(it);
            continue;
        }
        // Keeps the overshoot: 2.5 s into a 2 s loop becomes 0.5 s. A zero length is excluded
        // because fmod would return NaN.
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

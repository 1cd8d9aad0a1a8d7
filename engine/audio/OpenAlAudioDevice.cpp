/*
 * Plays voices through OpenAL, one source per voice and one shared buffer per clip. The AL
 * listener itself is never moved: the listener's pose is stored here, and each voice's position is
 * converted into that frame and sent to a listener-relative source. A new pose therefore reaches a
 * voice only at its next Update, so SetListener belongs before the frame's updates. A voice that
 * plays to its end keeps its source and map entry until Stop is called, while buffers stay until
 * the device is destroyed.
 */
#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// An OpenAL without the extension header (the browser's, over Web Audio): no HRTF either, which
// SetHeadphones finds out by asking for the extension; these only let it compile.
#define ALC_HRTF_SOFT 0x1992
typedef ALCboolean (*LPALCRESETDEVICESOFT)(ALCdevice*, const ALCint*);
#endif
#include <algorithm>
#include <unordered_map>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

namespace dr {

struct OpenAlAudioDevice::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    struct Voice {
        ALuint source = 0;
        VoiceParams params;
        // What the source was last given: a value that did not change is not sent again (in the
        // browser each call is a JavaScript call that rebuilds Web Audio nodes' parameters).
        bool sent = false;
        Vec3 sentPosition{0.f};
        float sentGain = 0.f, sentPitch = 0.f;
        bool sentLoop = false;
    };
    std::unordered_map<VoiceId, Voice> voices;
    // One buffer per clip, kept while the device lives (clips are cached for the program's life).
    std::unordered_map<const AudioClip*, std::pair<AudioClipPtr, ALuint>> buffers;
    // Starts at 1 because id 0 means no voice.
    VoiceId next = 1;
    Vec3 listenerPosition{0.f};
    Quat listenerRotation{1.f, 0.f, 0.f, 0.f};

    // Returns the clip's buffer, uploading the samples on first use. 0 means failure, which is not
    // remembered, so the next start of that clip tries again.
    ALuint BufferFor(const AudioClipPtr& clip) {
        if (auto it = buffers.find(clip.get()); it != buffers.end()) return it->second.second;
        ALuint b = 0;
        // Clears any older error, since AL keeps one until it is read and the check below would
        // blame this call for it.
        alGetError();
        alGenBuffers(1, &b);
        if (alGetError() != AL_NO_ERROR) return 0;
        const auto& s = clip->Samples();
        alBufferData(b, clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, s.data(),
                     ALsizei(s.size() * sizeof(int16_t)), clip->SampleRate());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            Log::Error("Audio: OpenAL refused the samples of '" + clip->Path() + "'");
            return 0;
        }
        // Holding the clip keeps its address from being reused by another clip, which would then
        // find the wrong buffer under the pointer key.
        buffers[clip.get()] = {clip, b};
        return b;
    }

    // OpenAL's listener faces -Z; ours faces +Z. Sources are placed relative to the listener in our
    // frame (z flipped), pulled toward it by 1 - spatialBlend so a flat sound sits on the listener.
    void Apply(Voice& v) {
        const VoiceParams& p = v.params;
        // With the listener at the origin and unrotated, a voice at (0, 0, 10) with blend 0.5
        // becomes (0, 0, 5) here and is sent as (0, 0, -5). Its distance of 5 then gives a gain
        // factor of 1/5.
        Vec3 local = glm::inverse(listenerRotation) * (p.position - listenerPosition);
        local *= std::clamp(p.spatialBlend, 0.f, 1.f);
        const Vec3 position(local.x, local.y, -local.z);
        const float gain = std::clamp(p.volume, 0.f, 1.f);
        const float pitch = std::clamp(p.pitch, 0.01f, 4.f);
        // On a voice's first pass sent is false, so all four values go out even where they equal
        // the defaults of the sent fields.
        if (!v.sent || position != v.sentPosition) alSource3f(v.source, AL_POSITION, position.x, position.y, position.z);
        if (!v.sent || gain != v.sentGain) alSourcef(v.source, AL_GAIN, gain);
        if (!v.sent || pitch != v.sentPitch) alSourcef(v.source, AL_PITCH, pitch);
        if (!v.sent || p.loop != v.sentLoop) alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        v.sent = true;
        v.sentPosition = position;
        v.sentGain = gain;
        v.sentPitch = pitch;
        v.sentLoop = p.loop;
    }
};

// Each failure path releases what was opened before it and hands back a silent device, so the
// result is never null.
std::unique_ptr<AudioDevice> OpenAlAudioDevice::Open() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Log::Warning("Audio: no sound output device opens; sounds are silent");
        return std::make_unique<SilentAudioDevice>();
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // The context may exist and still fail to become current, hence the separate check before
        // destroying it.
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        Log::Warning("Audio: the sound output device has no usable context; sounds are silent");
        return std::make_unique<SilentAudioDevice>();
    }
    // The distance model is state of the current context, so this has to follow
    // alcMakeContextCurrent.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    auto impl = std::make_unique<Impl>();
    impl->device = device;
    impl->context = context;
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    Log::Info(std::string("Audio: OpenAL output '") + (name ? name : "?") + "'");
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<AudioDevice>(new OpenAlAudioDevice(std::move(impl)));
}

OpenAlAudioDevice::OpenAlAudioDevice(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

OpenAlAudioDevice::~OpenAlAudioDevice() {
    // AL calls act on the current context, so this one is selected before its objects are deleted.
    alcMakeContextCurrent(m_impl->context);
    for (auto& [id, v] : m_impl->voices) {
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
    }
    // Buffers go after the sources because AL refuses to delete a buffer that is still attached to
    // one. The context is then released before it is destroyed, and the device closes last.
    for (auto& [clip, entry] : m_impl->buffers) alDeleteBuffers(1, &entry.second);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_impl->context);
    alcCloseDevice(m_impl->device);
}

VoiceId OpenAlAudioDevice::Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string&, bool) {
    if (!clip || clip->Samples().empty()) return 0;
    ALuint buffer = m_impl->BufferFor(clip);
    if (!buffer) return 0;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0; // out of voices: this sound is skipped
    // Positions are read as offsets from the listener, matching what Apply computes.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_REFERENCE_DISTANCE, kReferenceDistance);
    alSourcef(source, AL_MAX_DISTANCE, kMaxDistance);
    alSourcei(source, AL_BUFFER, ALint(buffer));
    Impl::Voice v;
    v.source = source;
    v.params = params;
    // Applied before playback begins, so the first audible samples already have the right gain,
    // pitch and place.
    m_impl->Apply(v);
    alSourcePlay(source);
    VoiceId id = m_impl->next++;
    // After id 4294967295 the counter wraps to 0, which is skipped.
    if (m_impl->next == 0) m_impl->next = 1;
    m_impl->voices[id] = v;
    return id;
}

void OpenAlAudioDevice::Update(VoiceId voice, const VoiceParams& params) {
    auto it = m_impl->voices.find(voice);
    if (it == m_impl->voices.end()) return;
    it->second.params = params;
    m_impl->Apply(it->second);
}

void OpenAlAudioDevice::SetPaused(VoiceId voice, bool paused) {
    auto it = m_impl->voices.find(voice);
    if (it == m_impl->voices.end()) return;
    // Pausing keeps the play position, and alSourcePlay continues from it. On a source that is
    // already playing or has ended, the same call starts from the beginning, so resume only paused
    // voices.
    if (paused) alSourcePause(it->second.source);
    else alSourcePlay(it->second.source);
}

void OpenAlAudioDevice::Stop(VoiceId voice) {
    auto it = m_impl->voices.find(voice);
    if (it == m_impl->voices.end()) return;
    alSourceStop(it->second.source);
    // Gives the source back for later sounds; the clip's buffer stays for the next start.
    alDeleteSources(1, &it->second.source);
    m_impl->voices.erase(it);
}

void OpenAlAudioDevice::SetHeadphones(bool on) {
    if (!alcIsExtensionPresent(m_impl->device, "ALC_SOFT_HRTF")) {
        if (on) Log::Warning("Audio: this OpenAL has no HRTF (ALC_SOFT_HRTF); headphone sound stays plain stereo");
        return;
    }
    // An extension function is not linked directly, so its address is asked for at run time and
    // may be null.
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(m_impl->device, "alcResetDeviceSOFT"));
    // Attribute and value pairs, ended by a 0.
    const ALCint attributes[] = {ALC_HRTF_SOFT, on ? ALC_TRUE : ALC_FALSE, 0};
    if (!reset || !reset(m_impl->device, attributes)) {
        Log::Warning("Audio: the sound output could not be reset for headphone sound");
        return;
    }
    // A successful reset does not mean HRTF was granted, so the message depends on what the device
    // reports now.
    if (on) Log::Info(HeadphonesActive() ? "Audio: headphone sound (HRTF) on"
                                         : "Audio: headphone sound asked for, but the output refused HRTF (not stereo?)");
}

bool OpenAlAudioDevice::HeadphonesActive() const {
    if (!alcIsExtensionPresent(m_impl->device, "ALC_SOFT_HRTF")) return false;
    ALCint status = 0;
    alcGetIntegerv(m_impl->device, ALC_HRTF_SOFT, 1, &status);
    return status == ALC_TRUE;
}

bool OpenAlAudioDevice::IsAlive(VoiceId voice) const {
    auto it = m_impl->voices.find(voice);
    if (it == m_impl->voices.end()) return false;
    // Preset to stopped, so a query that writes nothing counts as ended.
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    // A source that ran out reports AL_STOPPED, which is how the natural end of a clip that does
    // not loop is noticed.
    return state == AL_PLAYING || state == AL_PAUSED || state == AL_INITIAL;
}

// Only stores the pose, without any AL call.
void OpenAlAudioDevice::SetListener(const Vec3& position, const Quat& rotation) {
    m_impl->listenerPosition = position;
    m_impl->listenerRotation = rotation;
}

} // namespace dr

#pragma once
// Audio devices: what actually makes (or pretends to make) sound. The scene's AudioSystem drives
// one through voices: a voice is one clip playing, started, updated every frame with the final
// parameters (master volume already applied) and stopped.
//
// SilentAudioDevice: plays nothing, keeps time (a voice of a non-looping clip ends after its
//   length / pitch seconds) and records every start, for headless runs and tests.
// OpenAlAudioDevice: OpenAL Soft on the default output. Open() falls back to a silent device,
//   with a log message, when no output device opens; it never fails.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Math.h"

namespace dr {

using VoiceId = uint32_t; // 0 is no voice

struct VoiceParams {
    float volume = 1.f;       // final gain 0..1
    float pitch = 1.f;        // playback rate, 0.01..4
    bool loop = false;
    float spatialBlend = 0.f; // 0 flat (at the listener), 1 fully placed at `position`
    Vec3 position{0.f};       // world, scene units
};

// How far sounds carry, the same for every output: full level up to kReferenceDistance scene
// units, then falling as 1 / distance (OpenAL's inverse distance, clamped) until kMaxDistance.
inline constexpr float kReferenceDistance = 1.f;
inline constexpr float kMaxDistance = 500.f;

// What a listener hears of a voice: its gain after distance, and how it splits between the ears.
struct Heard {
    float gain = 0.f;  // volume x distance attenuation
    float pan = 0.f;   // -1 fully left .. 0 centre .. +1 fully right
    float left = 0.f;  // equal-power split of `gain` (left^2 + right^2 = gain^2)
    float right = 0.f;
};
// The model both outputs follow: the voice placed in the listener's frame (+Z forward, +Y up,
// +X right), drawn toward the listener by 1 - spatialBlend, attenuated and panned.
Heard HearVoice(const VoiceParams& params, const Vec3& listenerPosition, const Quat& listenerRotation);

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* Name() const = 0;
    // Starts the clip; 0 when it cannot (null clip, no free voice). `source` names who asked
    // (an object path, "" for a sound at a point); `oneShot` is recorded with it.
    virtual VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string& source,
                          bool oneShot) = 0;
    virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    // Ends the voice and frees it; the id means nothing afterwards.
    virtual void Stop(VoiceId voice) = 0;
    // True until the voice ends or is stopped (a paused voice is still alive).
    virtual bool IsAlive(VoiceId voice) const = 0;
    // Where the sounds are heard from (world position and rotation; +Z forward, +Y up).
    virtual void SetListener(const Vec3& position, const Quat& rotation) = 0;
    // Once a frame, with real seconds.
    virtual void Advance(float seconds) { (void)seconds; }
    // Headphone rendering (HRTF) on or off; outputs without it ignore the wish.
    virtual void SetHeadphones(bool on) { (void)on; }
    // HRTF is what the output plays through now.
    virtual bool HeadphonesActive() const { return false; }

    // Real seconds since the engine started (the AudioSystem sets it at the start of each frame);
    // records are stamped with it.
    void SetClock(double seconds) { m_clock = seconds; }
    double Clock() const { return m_clock; }

protected:
    double m_clock = 0.0;
};

class SilentAudioDevice : public AudioDevice {
public:
    struct Record {
        std::string clip;   // the clip's asset path
        std::string source; // object path of the source, "" for a sound at a point
        float volume = 0.f; // final gain sent, master volume applied
        Vec3 position{0.f};
        Heard heard;        // as the listener of that moment hears it (HearVoice)
        bool oneShot = false;
        double time = 0.0; // the device clock when it started
        VoiceId voice = 0;
    };

    const char* Name() const override { return "silent"; }
    VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string& source,
                  bool oneShot) override;
    void Update(VoiceId voice, const VoiceParams& params) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Stop(VoiceId voice) override;
    bool IsAlive(VoiceId voice) const override { return m_voices.count(voice) != 0; }
    void SetListener(const Vec3& position, const Quat& rotation) override;
    void Advance(float seconds) override;

    const std::vector<Record>& Records() const { return m_records; }
    void ClearRecords() { m_records.clear(); }
    // The parameters a live voice was last given (nullptr when it is not alive).
    const VoiceParams* Params(VoiceId voice) const;
    bool IsPaused(VoiceId voice) const;
    size_t VoiceCount() const { return m_voices.size(); }
    Vec3 ListenerPosition() const { return m_listenerPosition; }
    // How the listener hears a live voice now (zero gain when it is not alive).
    Heard HeardNow(VoiceId voice) const;

private:
    struct Voice {
        AudioClipPtr clip;
        VoiceParams params;
        float played = 0.f; // clip seconds
        bool paused = false;
    };
    std::unordered_map<VoiceId, Voice> m_voices;
    std::vector<Record> m_records;
    VoiceId m_next = 1;
    Vec3 m_listenerPosition{0.f};
    Quat m_listenerRotation = glm::identity<Quat>();
};

class OpenAlAudioDevice : public AudioDevice {
public:
    // The OpenAL device, or a silent one (logged) when no output opens.
    static std::unique_ptr<AudioDevice> Open();
    ~OpenAlAudioDevice() override;

    const char* Name() const override { return "OpenAL"; }
    VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, const std::string& source,
                  bool oneShot) override;
    void Update(VoiceId voice, const VoiceParams& params) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void Stop(VoiceId voice) override;
    bool IsAlive(VoiceId voice) const override;
    void SetListener(const Vec3& position, const Quat& rotation) override;
    // Through OpenAL Soft's ALC_SOFT_HRTF (the device is reset with HRTF asked for or refused);
    // logged once per change, with what the driver made of it.
    void SetHeadphones(bool on) override;
    bool HeadphonesActive() const override;

    struct Impl;

private:
    explicit OpenAlAudioDevice(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace dr

#pragma once
// Sound in a scene: the program's audio output and master volume, audio sources on objects,
// sounds at a point, and the listener.
//
// The output device is one for the program (Audio::Device()): the first scene that needs sound
// opens it, silent for a headless engine, else OpenAL (silent, logged, when no output opens).
// Tests may install their own with Audio::UseDevice.
//
// Every frame, in step 5 (after clip players moved things), the scene's AudioSystem places the
// listener (the first live AudioListener, else the object tagged "MainCamera", else the origin),
// sends each playing voice its final parameters (volume x master volume, pitch, its source's
// world position) and lets the device advance by real seconds: sounds keep playing while the
// game's time scale is 0; pause them with AudioSource::Pause.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace dr {

template <class T> class ClassBuilder;
class AudioSource;

class Audio {
public:
    // The game's "Volume" setting, held within 0..1; multiplies every sound.
    static float MasterVolume();
    static void SetMasterVolume(float volume);
    // The output, opened on first use (OpenAL, or silent when none opens).
    static AudioDevice& Device();
    static bool HasDevice();
    // Replaces the output; sounds playing on the old one end. nullptr closes it.
    static void UseDevice(std::unique_ptr<AudioDevice> device);
    // The output when it is the silent device, else nullptr.
    static SilentAudioDevice* Silent();
    // Changes each time the output is replaced (systems drop voices of an old output).
    static int DeviceGeneration();
    // Headphone sound: OpenAL Soft's HRTF, which places sounds above, below and behind as well as
    // left and right. Applied to the open output at once (and to one opened later); an output
    // without HRTF (the silent one, a driver without the extension) plays on as before.
    static void SetHeadphones(bool on);
    static bool Headphones();
};

// A sound that started, as the scene's AudioSystem tells its listeners (captions): its clip, who
// played it ("" for a sound at a point) and its parameters before the master volume.
struct StartedSound {
    AudioClipPtr clip;
    std::string source;
    VoiceParams params;
};

// Plays a clip once at a world position, fully placed (spatialBlend 1), at volume 0..1 of the
// master volume; it ends with its scene. A null clip does nothing.
void PlayClipAtPoint(Scene& scene, const AudioClipPtr& clip, const Vec3& position, float volume = 1.f);

// Marks the object sounds are heard from (at most one is used: the first live one).
class AudioListener : public Component {
public:
    void OnEnable() override;
    static void Describe(ClassBuilder<AudioListener>& c);
};

class AudioSource : public Component {
public:
    // Designer fields: clip (an asset path), volume 0..1, loop, playOnAwake (plays when the
    // component becomes live), spatialBlend 0..1 (0 flat, 1 placed at the object), pitch
    // (playback rate, sent within 0.01..4).
    void Play();     // the clip from its start (a playing one restarts)
    void Pause();    // keeps the place; IsPlaying turns false
    void UnPause();  // goes on from where Pause left it
    void Stop();     // the clip and this source's one-shots
    // Plays `clip` once over whatever plays, at volumeScale (>= 0) x volume; its own voice follows
    // this object until it ends. A null clip does nothing.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.f);
    // The clip or one of this source's one-shots is playing (not paused).
    bool IsPlaying() const;

    const AudioClipPtr& Clip() const { return m_clip; }
    void SetClip(AudioClipPtr clip) { m_clip = std::move(clip); }
    float Volume() const { return m_volume; }
    void SetVolume(float volume); // held within 0..1
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch) { m_pitch = pitch; }
    float SpatialBlend() const { return m_spatialBlend; }
    void SetSpatialBlend(float blend);
    bool PlayOnAwake() const { return m_playOnAwake; }

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(ClassBuilder<AudioSource>& c);

private:
    AudioClipPtr m_clip;
    float m_volume = 1.f;
    bool m_loop = false;
    bool m_playOnAwake = true;
    float m_spatialBlend = 0.f;
    float m_pitch = 1.f;
};

class AudioSystem : public SceneSystem {
public:
    explicit AudioSystem(Scene& scene);
    // After navigation (0) and animation (10): sources are where they end up this frame.
    int Order() const override { return 20; }
    void OnInput() override; // stamps the device clock
    void OnLate() override;
    void OnClose() override;

    // What sources and PlayClipAtPoint ask for.
    // A voice of `owner` (its clip when not a one-shot; that one replaces the clip playing).
    void StartVoice(AudioSource& owner, const AudioClipPtr& clip, float volumeScale, bool oneShot);
    void PlayAt(const AudioClipPtr& clip, const Vec3& position, float volume);
    // Stops the owner's clip, and with oneShots also its one-shots.
    void StopVoices(const AudioSource& owner, bool oneShots);
    void SetPaused(const AudioSource& owner, bool paused);
    // Some voice of the owner is alive and not paused.
    bool IsPlaying(const AudioSource& owner) const;
    void AddListener(AudioListener* listener);
    size_t VoiceCount() const { return m_voices.size(); }
    // Where the listener was placed at the end of the last frame (the origin before the first).
    Vec3 ListenerPosition() const { return m_listenerPosition; }
    Quat ListenerRotation() const { return m_listenerRotation; }

    // Calls `watcher` for every sound that starts from now on, right as it starts, until the
    // returned id is passed to Unwatch. Watchers must not start or stop sounds.
    using Watcher = std::function<void(const StartedSound&)>;
    int Watch(Watcher watcher);
    void Unwatch(int id);

private:
    struct Voice {
        VoiceId id = 0;
        Ref<AudioSource> owner; // not set for a sound at a point
        bool hasOwner = false;
        float volumeScale = 1.f;
        bool oneShot = false;
        bool paused = false;
        Vec3 position{0.f}; // for a sound at a point
    };
    VoiceParams ParamsFor(const Voice& v, float master) const;
    void CheckDevice();
    void PlaceListener(AudioDevice& device);

    void Tell(const AudioClipPtr& clip, const std::string& source, const VoiceParams& params);

    Scene& m_scene;
    std::vector<Voice> m_voices;
    std::vector<std::pair<int, Watcher>> m_watchers;
    int m_nextWatcher = 1;
    Vec3 m_listenerPosition{0.f};
    Quat m_listenerRotation{1.f, 0.f, 0.f, 0.f};
    std::vector<Ref<AudioListener>> m_listeners;
    Ref<Object> m_mainCamera;
    int64_t m_cameraSearchFrame = -1000;
    int m_generation = -1;
};

} // namespace dr

/*
 * Keeps one sound output for the whole program and, for each scene, the voices playing on it.
 * AudioSource calls go to the scene's AudioSystem, which starts a voice on the device and
 * remembers its id. OnLate then places the listener, drops voices that ended or lost their source,
 * sends the rest their current volume, pitch and position, and advances the device. Ids belong to
 * one device, so replacing it raises a generation number; a system that finds its own number out
 * of date forgets its voices.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClipField.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace dr {

// ---- the program's output ----

namespace {
struct AudioState {
    float master = 1.f;
    bool headphones = false;
    std::unique_ptr<AudioDevice> device;
    int generation = 0;
};
AudioState& State() {
    static AudioState s;
    return s;
}
} // namespace

float Audio::MasterVolume() { return State().master; }

void Audio::SetMasterVolume(float volume) { State().master = std::isfinite(volume) ? Clamp01(volume) : 0.f; }

// Opens the real output on first use. StopVoices and IsPlaying check HasDevice first, so they
// don't open one for nothing.
AudioDevice& Audio::Device() {
    if (!State().device) UseDevice(OpenAlAudioDevice::Open());
    return *State().device;
}

bool Audio::HasDevice() { return State().device != nullptr; }

// Raising the generation marks ids from the old device as stale. The headphone setting is kept
// outside the device, so it can be passed on to the new one.
void Audio::UseDevice(std::unique_ptr<AudioDevice> device) {
    State().device = std::move(device);
    ++State().generation;
    if (State().device && State().headphones) State().device->SetHeadphones(true);
}

void Audio::SetHeadphones(bool on) {
    if (State().headphones == on) return;
    State().headphones = on;
    if (State().device) State().device->SetHeadphones(on);
}

bool Audio::Headphones() { return State().headphones; }

SilentAudioDevice* Audio::Silent() { return dynamic_cast<SilentAudioDevice*>(State().device.get()); }

int Audio::DeviceGeneration() { return State().generation; }

void PlayClipAtPoint(Scene& scene, const AudioClipPtr& clip, const Vec3& position, float volume) {
    if (!clip || scene.IsClosed()) return;
    scene.System<AudioSystem>().PlayAt(clip, position, volume);
}

// ---- components ----

void AudioListener::Describe(ClassBuilder<AudioListener>&) {}

void AudioListener::OnEnable() { GetScene().System<AudioSystem>().AddListener(this); }

void AudioSource::Describe(ClassBuilder<AudioSource>& c) {
    c.Field("clip", &AudioSource::m_clip);
    c.Field("volume", &AudioSource::m_volume);
    c.Field("loop", &AudioSource::m_loop);
    c.Field("playOnAwake", &AudioSource::m_playOnAwake);
    c.Field("spatialBlend", &AudioSource::m_spatialBlend);
    c.Field("pitch", &AudioSource::m_pitch);
    c.Operation("Play", static_cast<void (AudioSource::*)()>(&AudioSource::Play));
    c.Operation("Stop", &AudioSource::Stop);
    c.Operation("Pause", &AudioSource::Pause);
    c.Operation("UnPause", &AudioSource::UnPause);
}

void AudioSource::SetVolume(float volume) { m_volume = std::isfinite(volume) ? Clamp01(volume) : 0.f; }

void AudioSource::SetSpatialBlend(float blend) { m_spatialBlend = std::isfinite(blend) ? Clamp01(blend) : 0.f; }

void AudioSource::OnCreate() {
    // Values from data are held within range like every other set.
    SetVolume(m_volume);
    SetSpatialBlend(m_spatialBlend);
    GetScene().System<AudioSystem>(); // the listener is placed from the first frame on
}

// Runs on each enable, not just the first: OnDisable stops the voices, so switching the object
// back on starts the clip again.
void AudioSource::OnEnable() {
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() {
    if (AudioSystem* s = GetScene().FindSystem<AudioSystem>()) s->StopVoices(*this, true);
}

void AudioSource::Play() {
    if (!IsLive()) return;
    GetScene().System<AudioSystem>().StartVoice(*this, m_clip, 1.f, false);
}

void AudioSource::Pause() {
    if (AudioSystem* s = GetScene().FindSystem<AudioSystem>()) s->SetPaused(*this, true);
}

void AudioSource::UnPause() {
    if (AudioSystem* s = GetScene().FindSystem<AudioSystem>()) s->SetPaused(*this, false);
}

void AudioSource::Stop() {
    if (AudioSystem* s = GetScene().FindSystem<AudioSystem>()) s->StopVoices(*this, true);
}

// Plays over whatever the source is already playing. A scale above 1 is allowed, since ParamsFor
// clamps the final product.
void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip || !IsLive()) return;
    if (!std::isfinite(volumeScale) || volumeScale < 0.f) volumeScale = 0.f;
    GetScene().System<AudioSystem>().StartVoice(*this, clip, volumeScale, true);
}

bool AudioSource::IsPlaying() const {
    AudioSystem* s = GetScene().FindSystem<AudioSystem>();
    return s && s->IsPlaying(*this);
}

// ---- the scene's system ----

AudioSystem::AudioSystem(Scene& scene) : m_scene(scene) {
    // A device put in place earlier is kept, so scenes share one. Headless runs otherwise get a
    // silent one.
    if (!Audio::HasDevice())
        Audio::UseDevice(scene.Services().Headless() ? std::make_unique<SilentAudioDevice>()
                                                             : OpenAlAudioDevice::Open());
    m_generation = Audio::DeviceGeneration();
    Audio::Device().SetClock(scene.Services().GetTime().unscaledTime);
}

// Has to run before stored ids are used: an old id could match a different voice on the new
// device. For the same reason the voices are dropped without calling Stop.
void AudioSystem::CheckDevice() {
    if (m_generation == Audio::DeviceGeneration()) return;
    // The output was replaced: the old voices ended with it.
    m_voices.clear();
    m_generation = Audio::DeviceGeneration();
}

// Reads the source's values afresh, so a change to a playing source is heard at the next OnLate. A
// sound without an owner is fully spatial at its fixed position, with default pitch and no loop.
VoiceParams AudioSystem::ParamsFor(const Voice& v, float master) const {
    VoiceParams p;
    if (!v.hasOwner) {
        p.volume = Clamp01(v.volumeScale * master);
        p.spatialBlend = 1.f;
        p.position = v.position;
        return p;
    }
    const AudioSource* src = v.owner.Get();
    if (!src) return p;
    // Volume 0.5, scale 3 and master 0.5 give 0.75; a product above 1 is cut to 1.
    p.volume = Clamp01(src->Volume() * v.volumeScale * master);
    p.pitch = std::isfinite(src->Pitch()) ? std::clamp(src->Pitch(), 0.01f, 4.f) : 1.f;
    p.loop = !v.oneShot && src->Loop();
    p.spatialBlend = src->SpatialBlend();
    p.position = src->GetObject().Position();
    return p;
}

void AudioSystem::StartVoice(AudioSource& owner, const AudioClipPtr& clip, float volumeScale, bool oneShot) {
    CheckDevice();
    AudioDevice& d = Audio::Device();
    // A source has one main voice, which a new one replaces while its one-shots go on. This comes
    // before the clip test, so Play with no clip still stops the old sound.
    if (!oneShot) StopVoices(owner, false);
    if (!clip) return;
    Voice v;
    v.owner.Reset(&owner);
    v.hasOwner = true;
    v.volumeScale = volumeScale;
    v.oneShot = oneShot;
    const VoiceParams params = ParamsFor(v, Audio::MasterVolume());
    v.id = d.Start(clip, params, owner.GetObject().Path(), oneShot);
    // An id of 0 means no voice was started, so there is nothing to track or to tell.
    if (v.id) {
        m_voices.push_back(std::move(v));
        // Watchers hear what was asked for, whatever the master volume: captions must not fall
        // silent with the sound.
        if (!m_watchers.empty()) Tell(clip, owner.GetObject().Path(), ParamsFor(m_voices.back(), 1.f));
    }
}

void AudioSystem::Tell(const AudioClipPtr& clip, const std::string& source, const VoiceParams& params) {
    if (m_watchers.empty()) return;
    StartedSound started{clip, source, params};
    // Because the loop runs over the copy, a watcher removed during the round is still called for
    // this sound.
    const auto watchers = m_watchers; // a watcher may unwatch while being told
    for (const auto& [id, w] : watchers) w(started);
}

int AudioSystem::Watch(Watcher watcher) {
    const int id = m_nextWatcher++;
    m_watchers.emplace_back(id, std::move(watcher));
    return id;
}

void AudioSystem::Unwatch(int id) {
    std::erase_if(m_watchers, [id](const auto& w) { return w.first == id; });
}

// No owner is set, so StopVoices, SetPaused and IsPlaying pass this voice by.
void AudioSystem::PlayAt(const AudioClipPtr& clip, const Vec3& position, float volume) {
    CheckDevice();
    if (!clip) return;
    Voice v;
    v.volumeScale = std::isfinite(volume) ? std::max(volume, 0.f) : 0.f;
    v.oneShot = true;
    v.position = position;
    const VoiceParams params = ParamsFor(v, Audio::MasterVolume());
    v.id = Audio::Device().Start(clip, params, "", true);
    if (v.id) {
        m_voices.push_back(std::move(v));
        if (!m_watchers.empty()) Tell(clip, "", ParamsFor(m_voices.back(), 1.f));
    }
}

void AudioSystem::StopVoices(const AudioSource& owner, bool oneShots) {
    CheckDevice();
    if (!Audio::HasDevice()) return;
    AudioDevice& d = Audio::Device();
    std::erase_if(m_voices, [&](const Voice& v) {
        if (!v.hasOwner || v.owner.Get() != &owner || (v.oneShot && !oneShots)) return false;
        d.Stop(v.id);
        return true;
    });
}

// Covers one-shots too. Voices already in the wanted state are skipped, so the device is told only
// about changes.
void AudioSystem::SetPaused(const AudioSource& owner, bool paused) {
    CheckDevice();
    for (Voice& v : m_voices)
        if (v.hasOwner && v.owner.Get() == &owner && v.paused != paused) {
            v.paused = paused;
            Audio::Device().SetPaused(v.id, paused);
        }
}

// Being const, it can't call CheckDevice and compares the generations itself. A paused voice
// counts as not playing.
bool AudioSystem::IsPlaying(const AudioSource& owner) const {
    if (m_generation != Audio::DeviceGeneration() || !Audio::HasDevice()) return false;
    const AudioDevice& d = Audio::Device();
    return std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& v) {
        return v.hasOwner && v.owner.Get() == &owner && !v.paused && d.IsAlive(v.id);
    });
}

// Called on every enable, so a listener already in the list isn't added twice. Order matters:
// PlaceListener uses the first live one.
void AudioSystem::AddListener(AudioListener* listener) {
    std::erase_if(m_listeners, [](const Ref<AudioListener>& r) { return !r; });
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.emplace_back(listener);
}

void AudioSystem::PlaceListener(AudioDevice& d) {
    for (auto& r : m_listeners)
        if (AudioListener* l = r.Get(); l && l->IsLive()) {
            m_listenerPosition = l->GetObject().Position();
            m_listenerRotation = l->GetObject().Rotation();
            d.SetListener(m_listenerPosition, m_listenerRotation);
            return;
        }
    // No listener: the main camera, looked for again now and then while there is none.
    const int64_t frame = m_scene.Services().GetTime().frameCount;
    // Limits the tag search to once in 30 frames: after a miss at frame 100, the next try is at
    // 130.
    if (!m_mainCamera && frame - m_cameraSearchFrame >= 30) {
        m_cameraSearchFrame = frame;
        m_mainCamera.Reset(m_scene.FindFirstWithTag("MainCamera"));
    }
    if (Object* cam = m_mainCamera.Get(); cam && cam->ActiveInHierarchy()) {
        m_listenerPosition = cam->Position();
        m_listenerRotation = cam->Rotation();
    } else {
        m_listenerPosition = Vec3(0.f);
        m_listenerRotation = Quat(1.f, 0.f, 0.f, 0.f);
    }
    d.SetListener(m_listenerPosition, m_listenerRotation);
}

void AudioSystem::OnInput() {
    if (Audio::HasDevice()) Audio::Device().SetClock(m_scene.Services().GetTime().unscaledTime);
}

void AudioSystem::OnLate() {
    CheckDevice();
    AudioDevice& d = Audio::Device();
    PlaceListener(d);
    // Voices whose source is gone are dropped before ParamsFor is asked, which would give them
    // default values.
    std::erase_if(m_voices, [&](const Voice& v) {
        if ((v.hasOwner && !v.owner) || !d.IsAlive(v.id)) {
            d.Stop(v.id);
            return true;
        }
        d.Update(v.id, ParamsFor(v, Audio::MasterVolume()));
        return false;
    });
    // Unscaled time keeps the device going at its normal rate while game time is slowed or paused.
    d.Advance(m_scene.Services().GetTime().unscaledDeltaTime);
}

void AudioSystem::OnClose() {
    // Ids from a replaced device mustn't be stopped on the current one, where they could name
    // another scene's voices.
    if (m_generation == Audio::DeviceGeneration() && Audio::HasDevice())
        for (const Voice& v : m_voices) Audio::Device().Stop(v.id);
    m_voices.clear();
}

} // namespace dr

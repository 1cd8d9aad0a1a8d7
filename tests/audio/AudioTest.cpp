// Audio sources, one-shots, sounds at a point, master volume, clips and the devices, on the silent
// device (which records what it is asked to play) and on OpenAL's null output.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <cmath>
#include <sstream>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/Audio.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempAssets.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

// A 16-bit PCM WAV of `frames` frames of a quiet tone, written by hand.
void WriteWav(const fs::path& path, int channels, int rate, int frames) {
    std::ofstream f(path, std::ios::binary);
    // Writes the value's bytes in the host's own order, which matches WAV's little-endian fields
    // on a little-endian machine.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(frames * channels * 2);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples. Beep has 2000 * 1 * 2 = 4000 sample bytes, so
    // 4036 is written.
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVE", 4);
    // A 16-byte fmt chunk: format 1 is plain PCM, then channels, frame rate, bytes a second, bytes
    // a frame and bits a sample. Hum gives 8000 * 2 * 2 = 32000 bytes a second and 4 bytes a
    // frame.
    f.write("fmt ", 4), u32(16), u16(1), u16(uint16_t(channels)), u32(uint32_t(rate)),
        u32(uint32_t(rate * channels * 2)), u16(uint16_t(channels * 2)), u16(16);
    f.write("data", 4), u32(bytes);
    // Samples are interleaved, so in stereo the two channels take alternate points of one sine.
    // The cast goes through int16_t first so that negative samples keep their two's complement
    // bits.
    for (int i = 0; i < frames * channels; ++i) u16(uint16_t(int16_t(1000.0 * std::sin(i * 0.1))));
}

// Each test gets its own assets folder with two good sounds and a bad one, an empty clip cache, a
// fresh silent device and master volume 1. Tests open a scene through OpenSpeaker or OpenJson,
// step it with Frames, then read what the device recorded. The device, the cache and the master
// volume are global, so they have to be reset around each test.
class AudioTest : public EngineFixture {
protected:
    void SetUp() override {
        m_assets.MakeFolder("sounds");
        WriteWav(m_assets / "sounds/Beep.wav", 1, 8000, 2000);  // 0.25 s
        WriteWav(m_assets / "sounds/Hum.wav", 2, 8000, 8000);   // 1 s, stereo
        m_assets.Write("sounds/Bad.wav", "not a sound");
        // The cache is shared between tests and looks clips up by path, so it is emptied before
        // the same paths name files in a new folder.
        AudioClip::ClearCache();
        // A new device starts with no records, which the tests that compare exact record counts
        // rely on.
        Audio::UseDevice(std::make_unique<SilentAudioDevice>());
        Audio::SetMasterVolume(1.f);
    }
    void TearDown() override {
        Audio::SetMasterVolume(1.f);
        AudioClip::ClearCache();
    }

    // A "Speaker" at (1, 2, 3) with an AudioSource of the given fields.
    AudioSource& OpenSpeaker(const std::string& fields = R"("playOnAwake": false)", const std::string& more = "") {
        // The fields are pasted between the braces of the source's "fields", and `more` after the
        // Speaker's closing brace, so a non-empty `more` has to begin with a comma. The returned
        // reference belongs to the opened scene and is not to be used once another scene replaces
        // it.
        OpenJson(R"({"objects": [{"name": "Speaker", "position": [1, 2, 3],
                     "components": [{"class": "AudioSource", "fields": {)" + fields + "}}]}" + more + "]}");
        return *scene().FindPath("Speaker")->GetComponent<AudioSource>();
    }
    // For use only while the silent device is installed; the OpenAL tests query their own device
    // instead.
    SilentAudioDevice& Device() { return *Audio::Silent(); }
    // The newest start, not the newest living voice. Something must have been played first, since
    // back() on an empty list is undefined.
    const SilentAudioDevice::Record& Last() { return Device().Records().back(); }

    TempAssets m_assets{"darkroom-audio"};
};

struct ClampCase {
    const char* name;
    float set;
    float held;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in its messages
// instead of raw bytes.
void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.name; }

class VolumeClamp : public AudioTest, public ::testing::WithParamInterface<ClampCase> {};

// One input goes to the source's volume, its spatial blend and the master volume, which share the
// range 0 to 1. The comparisons are exact, so a value already in range must come back untouched.
TEST_P(VolumeClamp, VolumeAndBlendAreHeldWithinZeroToOne) {
    AudioSource& s = OpenSpeaker();
    s.SetVolume(GetParam().set);
    s.SetSpatialBlend(GetParam().set);
    EXPECT_EQ(s.Volume(), GetParam().held);
    EXPECT_EQ(s.SpatialBlend(), GetParam().held);
    Audio::SetMasterVolume(GetParam().set);
    EXPECT_EQ(Audio::MasterVolume(), GetParam().held);
}

// NaN compares false with everything, so a clamp built only from comparisons may let it through;
// its row demands silence, 0, instead.
INSTANTIATE_TEST_SUITE_P(Table, VolumeClamp,
                         ::testing::Values(ClampCase{"Negative", -0.5f, 0.f}, ClampCase{"Zero", 0.f, 0.f},
                                           ClampCase{"Between", 0.4f, 0.4f}, ClampCase{"One", 1.f, 1.f},
                                           ClampCase{"AboveOne", 7.f, 1.f}, ClampCase{"NotANumber", NAN, 0.f}),
                         RowName());

TEST_F(AudioTest, DataValuesAreHeldInRangeAndClipLoadsFromItsPath) {
    // The out-of-range numbers are deliberate: values read from scene data must meet the same
    // limits as the setters, so 3 becomes 1 and -1 becomes 0.
    AudioSource& s = OpenSpeaker(R"("clip": "sounds/Hum.wav", "volume": 3, "spatialBlend": -1, "playOnAwake": false)");
    EXPECT_EQ(s.Volume(), 1.f);
    EXPECT_EQ(s.SpatialBlend(), 0.f);
    ASSERT_TRUE(s.Clip());
    EXPECT_EQ(s.Clip()->Channels(), 2);
    EXPECT_EQ(s.Clip()->SampleRate(), 8000);
    EXPECT_FLOAT_EQ(s.Clip()->Length(), 1.f);
    // Compares pointers: a second load of the same path must hand back the same clip object, not
    // an equal copy.
    EXPECT_EQ(AudioClip::Load("sounds/Hum.wav"), s.Clip()) << "cached";
}

TEST_F(AudioTest, PlayOneShotRecordsClipSourceVolumePositionAndTime) {
    AudioSource& s = OpenSpeaker(R"("volume": 0.5, "playOnAwake": false)");
    // Moves the clock on from the start of the scene, so the recorded time is compared with a
    // later moment.
    Frames(3);
    s.PlayOneShot(AudioClip::Load("sounds/Beep.wav"), 0.5f);
    ASSERT_EQ(Device().Records().size(), 1u);
    const auto& r = Last();
    EXPECT_EQ(r.clip, "sounds/Beep.wav");
    EXPECT_EQ(r.source, "Speaker");
    // The source's 0.5 times the call's 0.5, at master volume 1, gives 0.25.
    EXPECT_FLOAT_EQ(r.volume, 0.25f);
    EXPECT_EQ(r.position, Vec3(1, 2, 3));
    EXPECT_TRUE(r.oneShot);
    EXPECT_DOUBLE_EQ(r.time, engine.GetTime().unscaledTime);
    EXPECT_TRUE(s.IsPlaying()) << "a one-shot counts as playing";
    // Frames advance a sixtieth of a second each, so 20 of them are about 0.33 s.
    Frames(20); // past its 0.25 s
    EXPECT_FALSE(s.IsPlaying());
    s.PlayOneShot(nullptr);
    EXPECT_EQ(Device().Records().size(), 1u) << "a null clip plays nothing";
}

TEST_F(AudioTest, PlayPauseUnPauseStopAndTheEndOfAClip) {
    AudioSource& s = OpenSpeaker(R"("clip": "sounds/Beep.wav", "playOnAwake": false)");
    EXPECT_FALSE(s.IsPlaying());
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_FALSE(Last().oneShot);
    Frames(6); // 0.1 s
    s.Pause();
    EXPECT_FALSE(s.IsPlaying());
    // A full second, four times Beep's 0.25 s. If pausing did not hold the playing position, the
    // clip would be over before UnPause.
    Frames(60); // a paused clip does not run out
    s.UnPause();
    EXPECT_TRUE(s.IsPlaying());
    // Brings the time played to 0.2 s, just short of the end; the next six frames cross it.
    Frames(6);
    EXPECT_TRUE(s.IsPlaying());
    Frames(6); // 0.3 s played in all
    EXPECT_FALSE(s.IsPlaying()) << "a clip that is not looping ends";
    s.SetLoop(true);
    s.SetPitch(2.f);
    s.Play();
    // One second is several times the clip's length, so only a looping voice can still be playing.
    Frames(60);
    EXPECT_TRUE(s.IsPlaying()) << "looping";
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    // Stop must also take the voice off the device, not just change what the source reports.
    EXPECT_EQ(Device().VoiceCount(), 0u);
}

TEST_F(AudioTest, PlayRestartsTheClipButLeavesOneShots) {
    AudioSource& s = OpenSpeaker(R"("clip": "sounds/Hum.wav", "playOnAwake": false)");
    s.Play();
    s.PlayOneShot(AudioClip::Load("sounds/Beep.wav"));
    s.Play();
    // Records count starts and are not removed when a voice ends: Play, the one-shot and the
    // second Play make three, while only two voices are alive.
    EXPECT_EQ(Device().Records().size(), 3u);
    EXPECT_EQ(Device().VoiceCount(), 2u) << "the first clip voice was replaced, the one-shot plays on";
}

TEST_F(AudioTest, MasterVolumeScalesWhatIsSentAndFollowsChanges) {
    // Set before the scene opens, because playOnAwake starts the voice during opening; the first
    // record then holds 0.8 * 0.5 = 0.4.
    Audio::SetMasterVolume(0.5f);
    AudioSource& s = OpenSpeaker(R"("clip": "sounds/Hum.wav", "volume": 0.8, "loop": true)");
    ASSERT_EQ(Device().Records().size(), 1u) << "playOnAwake";
    EXPECT_FLOAT_EQ(Last().volume, 0.4f);
    // Kept now because the sound played at a point below becomes the newest record.
    VoiceId v = Last().voice;
    Audio::SetMasterVolume(0.25f);
    s.SetVolume(0.4f);
    scene().FindPath("Speaker")->SetPosition({5, 0, 0});
    // Changes to a playing voice are checked after a frame has passed. The volume is then 0.4 *
    // 0.25 = 0.1.
    Frames(1);
    ASSERT_TRUE(Device().Params(v));
    EXPECT_FLOAT_EQ(Device().Params(v)->volume, 0.1f);
    EXPECT_EQ(Device().Params(v)->position, Vec3(5, 0, 0)) << "the voice follows its object";
    // Played without an AudioSource, so the record has no source name, but the master volume still
    // applies: 0.8 * 0.25 = 0.2.
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/Beep.wav"), {0, 0, 9}, 0.8f);
    EXPECT_FLOAT_EQ(Last().volume, 0.2f);
    EXPECT_EQ(Last().source, "");
    EXPECT_EQ(Last().position, Vec3(0, 0, 9));
    EXPECT_TRUE(Last().oneShot);
}

TEST_F(AudioTest, PlayOnAwakeFollowsTheObjectsActiveFlag) {
    OpenSpeaker(R"("clip": "sounds/Hum.wav", "loop": true)",
                R"(, {"name": "Radio", "active": false, "components": [{"class": "AudioSource", "fields": {"clip": "sounds/Hum.wav"}}]})");
    EXPECT_EQ(Device().Records().size(), 1u) << "only the active object's source plays";
    Object* speaker = scene().FindPath("Speaker");
    speaker->SetActive(false);
    EXPECT_EQ(Device().VoiceCount(), 0u) << "deactivating stops it";
    speaker->SetActive(true);
    scene().FindPath("Radio")->SetActive(true);
    // One start as the scene opened, one as the Speaker was reactivated, which plays on awake
    // again, and one for the Radio.
    EXPECT_EQ(Device().Records().size(), 3u);
    EXPECT_EQ(Last().source, "Radio");
    // Opens the same scene afresh while two voices play. The Radio is inactive again in the data,
    // so one voice must remain; a leftover from the old scene would raise the count.
    engine.Scenes().OpenNow("Json");
    Frames(1);
    EXPECT_EQ(Device().VoiceCount(), 1u) << "the old scene's voices ended with it, the new one's plays";
}

// A scene naming a missing sound is refused as it loads (tests/data/AssetNameTest.cpp); code that
// loads one by path gets a null clip and one message.
TEST_F(AudioTest, MissingOrBadClipIsLoggedOnceAndPlaysNothing) {
    AudioSource& s = OpenSpeaker(R"("playOnAwake": false)");
    s.SetClip(AudioClip::Load("sounds/Missing.wav"));
    EXPECT_FALSE(AudioClip::Load("sounds/Missing.wav")) << "asked again: no second message";
    EXPECT_FALSE(s.Clip());
    s.Play();
    Frames(2);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(Device().Records().empty());
    int n = 0;
    // Counts matching log lines over the whole history, so the two loads of the missing path above
    // must have left one message between them.
    for (auto& m : Log::History()) n += m.find("cannot read the sound 'sounds/Missing.wav'") != std::string::npos;
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(AudioClip::Load("sounds/Bad.wav"));
    EXPECT_TRUE(Log::Contains("cannot read the sound 'sounds/Bad.wav'"));
    // A path that climbs out of the assets folder is refused with a message of its own, distinct
    // from that of an unreadable file.
    EXPECT_FALSE(AudioClip::Load("../outside.wav"));
    EXPECT_TRUE(Log::Contains("'../outside.wav' is not a path inside the assets folder"));
}

struct HeardCase {
    const char* name;
    float listenerYaw; // degrees about +Y; 0 faces +Z with +X on the right
    Vec3 at;           // the speaker
    float blend;
    float left, right; // what each ear gets at master volume 1
};
void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.name; }

// Each row places one speaker around a listener at the origin and states the level for each ear.
// The test checks those levels at full master volume, then halves the master volume and expects
// both ears to halve with the panning unchanged.
class HeardFrom : public AudioTest, public ::testing::WithParamInterface<HeardCase> {};

// Hum (looping) at full volume from the row's place, an AudioListener at the origin.
TEST_P(HeardFrom, PansWithDirectionAndFallsWithDistanceAndMasterVolumeScalesIt) {
    const HeardCase& c = GetParam();
    std::ostringstream speaker;
    speaker << R"({"objects": [{"name": "Ears", "rotation": [0, )" << c.listenerYaw
            << R"(, 0], "components": [{"class": "AudioListener"}]}, {"name": "Speaker", "position": [)" << c.at.x
            << ", " << c.at.y << ", " << c.at.z
            << R"(], "components": [{"class": "AudioSource", "fields": {"clip": "sounds/Hum.wav", "loop": true,
                "spatialBlend": )" << c.blend << "}}]}]}";
    OpenJson(speaker.str());
    Frames(1);
    const VoiceId voice = Last().voice;
    Heard h = Device().HeardNow(voice);
    EXPECT_NEAR(h.left, c.left, 1e-4f);
    EXPECT_NEAR(h.right, c.right, 1e-4f);
    // The squares of the two ears add up to the square of the gain, wherever the sound is.
    // Straight ahead at 4 units each ear gets about 0.177, and twice 0.03125 is 0.0625, which is
    // 0.25 squared.
    EXPECT_NEAR(h.left * h.left + h.right * h.right, h.gain * h.gain, 1e-5f) << "equal power";

    Audio::SetMasterVolume(0.5f);
    Frames(1);
    h = Device().HeardNow(voice);
    EXPECT_NEAR(h.left, c.left * 0.5f, 1e-4f);
    EXPECT_NEAR(h.right, c.right * 0.5f, 1e-4f);
}

constexpr float kHalf = 0.70710678f; // an equal-power centre
INSTANTIATE_TEST_SUITE_P(
    Table, HeardFrom,
    ::testing::Values(HeardCase{"on the left", 0.f, {-4.f, 0.f, 0.f}, 1.f, 0.25f, 0.f},
                      HeardCase{"on the right", 0.f, {4.f, 0.f, 0.f}, 1.f, 0.f, 0.25f},
                      HeardCase{"ahead, centred", 0.f, {0.f, 0.f, 4.f}, 1.f, 0.25f * kHalf, 0.25f * kHalf},
                      HeardCase{"far left, quieter", 0.f, {-20.f, 0.f, 0.f}, 1.f, 0.05f, 0.f},
                      HeardCase{"within a unit, full level", 0.f, {0.f, 0.f, 0.5f}, 1.f, kHalf, kHalf},
                      HeardCase{"listener turned to face +X has +Z on its left", 90.f, {0.f, 0.f, 4.f}, 1.f, 0.25f, 0.f},
                      HeardCase{"flat sound ignores its place", 0.f, {-4.f, 0.f, 0.f}, 0.f, kHalf, kHalf}),
    RowName());

TEST_F(AudioTest, ListenerIsTheAudioListenerElseTheMainCamera) {
    // No AudioListener exists yet, so the camera tagged MainCamera has to serve as the ears.
    OpenSpeaker(R"("playOnAwake": false)", R"(, {"name": "Camera", "tag": "MainCamera", "position": [0, 1.6, 0]})");
    Frames(1);
    EXPECT_EQ(Device().ListenerPosition(), Vec3(0, 1.6f, 0));
    // The camera is still in the scene; an AudioListener takes precedence over it.
    scene().FindPath("Speaker")->AddComponent<AudioListener>();
    Frames(1);
    EXPECT_EQ(Device().ListenerPosition(), Vec3(1, 2, 3));
}

TEST_F(AudioTest, OpenAlDeviceOpensOnTheNullOutputOrFallsBackAndPlays) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<AudioDevice> d = OpenAlAudioDevice::Open();
    ASSERT_TRUE(d);
    SCOPED_TRACE(d->Name());
    RecordProperty("device", d->Name());
    AudioClipPtr hum = AudioClip::Load("sounds/Hum.wav");
    VoiceParams p;
    p.volume = 0.5f;
    p.spatialBlend = 1.f;
    p.position = {0, 0, 2};
    // A null clip starts nothing and yields 0, the id that stands for no voice.
    EXPECT_EQ(d->Start(nullptr, p, "", false), 0u);
    VoiceId v = d->Start(hum, p, "Speaker", false);
    ASSERT_NE(v, 0u);
    EXPECT_TRUE(d->IsAlive(v));
    d->SetListener({0, 0, 1}, FromEuler({0, 90, 0}));
    d->Update(v, p);
    d->SetPaused(v, true);
    EXPECT_TRUE(d->IsAlive(v)) << "paused is still alive";
    d->Stop(v);
    EXPECT_FALSE(d->IsAlive(v));
    // Ownership passes to Audio here, so `d` is empty from now on and the rest goes through the
    // AudioSource.
    Audio::UseDevice(std::move(d)); // the program's output can be the real one too
    AudioSource& s = OpenSpeaker(R"("clip": "sounds/Hum.wav", "loop": true)");
    Frames(2);
    EXPECT_TRUE(s.IsPlaying());
    s.Stop();
    EXPECT_FALSE(s.IsPlaying());
    Audio::UseDevice(std::make_unique<SilentAudioDevice>());
}

// The OpenAL output sends a source only the values that changed since it last sent them; every
// change still arrives: a new volume, pitch or loop, a moved sound, a moved or turned listener.
TEST_F(AudioTest, OpenAlSourceGetsEveryChangedValue) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<AudioDevice> d = OpenAlAudioDevice::Open();
    ASSERT_TRUE(d);
    // Open may return a fallback device under another name. The direct al* calls below need a
    // current OpenAL context, so the test is skipped then.
    if (std::string(d->Name()) != "OpenAL") GTEST_SKIP() << "no OpenAL output on this machine";
    VoiceParams p;
    p.volume = 0.5f;
    p.spatialBlend = 1.f;
    p.position = {0, 0, 2};
    const VoiceId v = d->Start(AudioClip::Load("sounds/Hum.wav"), p, "Speaker", false);
    ASSERT_NE(v, 0u);
    // The device gives out its own voice ids, not OpenAL's, so low source names are probed until
    // one exists. This finds the right source because one sound has been started.
    ALuint source = 0; // the only source there is
    for (ALuint id = 1; id < 4096 && !source; ++id)
        if (alIsSource(id)) source = id;
    ASSERT_NE(source, 0u);
    auto position = [&] {
        ALfloat x = 0, y = 0, z = 0;
        alGetSource3f(source, AL_POSITION, &x, &y, &z);
        return Vec3(x, y, z);
    };
    auto value = [&](ALenum what) {
        ALfloat f = 0;
        alGetSourcef(source, what, &f);
        return f;
    };
    auto looping = [&] {
        ALint i = 0;
        alGetSourcei(source, AL_LOOPING, &i);
        return i == AL_TRUE;
    };
    EXPECT_NEAR(value(AL_GAIN), 0.5f, 1e-6f);
    // The position is relative to the listener with z negated: 2 units ahead in the game's axes
    // reads as -2 in OpenAL.
    EXPECT_NEAR(position().z, -2.f, 1e-5f) << "ours faces +Z, OpenAL's listener -Z";
    d->Update(v, p); // nothing changed
    EXPECT_NEAR(value(AL_GAIN), 0.5f, 1e-6f);
    // One step of the sequence: either `change` edits the voice's parameters or `listener` moves
    // the ears, and the other is null. `arrived` reads the value back from OpenAL itself.
    struct Change {
        const char* what;
        std::function<void(VoiceParams&)> change;
        std::function<void()> listener; // or the listener moves
        std::function<bool()> arrived;
    };
    // The rows build on each other, so their order matters. The sound goes to x 3; with the
    // listener at x 1 it reads 2; once the listener turns to face +X the sound is dead ahead and x
    // reads 0; a flat sound then sits on the listener.
    const std::vector<Change> changes = {
        {"volume", [](VoiceParams& q) { q.volume = 0.25f; }, nullptr, [&] { return std::abs(value(AL_GAIN) - 0.25f) < 1e-6f; }},
        {"pitch", [](VoiceParams& q) { q.pitch = 1.5f; }, nullptr, [&] { return std::abs(value(AL_PITCH) - 1.5f) < 1e-6f; }},
        {"loop", [](VoiceParams& q) { q.loop = true; }, nullptr, [&] { return looping(); }},
        {"sound moved", [](VoiceParams& q) { q.position = {3, 0, 0}; }, nullptr, [&] { return std::abs(position().x - 3.f) < 1e-5f; }},
        {"listener moved", nullptr, [&] { d->SetListener({1, 0, 0}, Quat(1, 0, 0, 0)); }, [&] { return std::abs(position().x - 2.f) < 1e-5f; }},
        {"listener turned", nullptr, [&] { d->SetListener({1, 0, 0}, FromEuler({0, 90, 0})); }, [&] { return std::abs(position().x) < 1e-4f; }},
        {"flat again", [](VoiceParams& q) { q.spatialBlend = 0.f; }, nullptr, [&] { return glm::length(position()) < 1e-5f; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        if (c.change) c.change(p);
        if (c.listener) c.listener();
        // Needed after a listener change too: the source holds a listener-relative position, which
        // is read back after this update.
        d->Update(v, p);
        EXPECT_TRUE(c.arrived());
    }
    d->Stop(v);
}

// Headphone sound asks OpenAL Soft for HRTF (on its null output here, which is stereo); the silent
// device ignores the wish, and sound goes on playing either way.
TEST_F(AudioTest, HeadphonesTurnHrtfOnAndOffWhereTheOutputHasIt) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<AudioDevice> d = OpenAlAudioDevice::Open();
    ASSERT_TRUE(d);
    if (std::string(d->Name()) != "OpenAL") GTEST_SKIP() << "no OpenAL output on this machine";
    EXPECT_FALSE(d->HeadphonesActive());
    d->SetHeadphones(true);
    // The driver may refuse HRTF, so either answer passes as long as the flag and the log agree.
    const bool hrtf = d->HeadphonesActive();
    RecordProperty("hrtf", hrtf ? "on" : "refused");
    EXPECT_EQ(hrtf, Log::Contains("Audio: headphone sound (HRTF) on")) << "the log says what the driver did";
    VoiceParams p;
    p.spatialBlend = 1.f;
    p.position = {-2, 0, 0};
    VoiceId v = d->Start(AudioClip::Load("sounds/Hum.wav"), p, "Speaker", false);
    EXPECT_NE(v, 0u) << "plays after the reset";
    d->SetHeadphones(false);
    EXPECT_FALSE(d->HeadphonesActive());
    // The voice started while headphone sound was requested must survive switching it off.
    EXPECT_TRUE(d->IsAlive(v));
    d->Stop(v);

    // The setting outlives the output: a device installed later gets it, the silent one ignores it.
    Audio::SetHeadphones(true);
    Audio::UseDevice(std::make_unique<SilentAudioDevice>());
    EXPECT_FALSE(Audio::Device().HeadphonesActive());
    // The wish is global and handed to devices installed later, so it is cleared before other
    // tests run.
    Audio::SetHeadphones(false);
}

} // namespace
} // namespace dr::test

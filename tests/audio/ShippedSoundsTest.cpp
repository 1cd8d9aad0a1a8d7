// The sounds the game ships, read through the engine's clip loader: levels set by design. Every
// file peaks below -3 dBFS, starts and ends at silence (a fade, not a click), and an ambient bed
// (a file named ambience_*) stays well under every cue at its loudest moment.
//
// A phone's small speaker plays almost nothing below 300 Hz, so every file is also heard through
// a 300 Hz high-pass (a 2-pole Butterworth, as `sox F -n highpass 300` measures): a cue keeps most
// of its energy there, a bed is not lost under the cues, and footsteps carry both a low thud and
// the heel's knock above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/data/Assets.h"

namespace dr::test {
namespace {

namespace fs = std::filesystem;

constexpr float kMaxPeakDb = -3.f;
// A click is a jump out of silence. The first and last samples must be near zero (about -50
// dBFS), and over the first and last millisecond the sound may grow no faster than from silence
// to full scale in 2 ms (a short fade; a sound that starts at full level clicks).
constexpr int kEdgeLimit = 100;
constexpr float kEdgeSeconds = 0.001f;
constexpr float kFastestFadeSeconds = 0.002f;
constexpr float kBedUnderCuesDb = 10.f;
constexpr float kPhoneCutHz = 300.f;
constexpr float kMaxPhoneLossDb = 10.f; // a cue's RMS through the phone's high-pass
constexpr float kBedUnderCuesOnPhoneDb = 20.f;
constexpr float kThudHz = 300.f;      // a footstep's low thud lies below this
constexpr float kKnockHz = 800.f;     // and its heel's knock between kThudHz and this
constexpr double kMinThudShare = 0.2; // of a footstep's energy
constexpr double kMinKnockShare = 0.1;

float Db(double amplitude) { return float(20.0 * std::log10(std::max(amplitude, 1e-9))); }

// A 2-pole Butterworth section (the audio cookbook's high- and low-pass, Q = 1/sqrt 2).
std::vector<double> Filter(const std::vector<double>& x, double hz, double rate, bool high) {
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    const double alpha = std::sin(w) / (2.0 * std::sqrt(0.5)), c = std::cos(w);
    const double b0 = high ? (1 + c) / 2 : (1 - c) / 2, b1 = high ? -(1 + c) : 1 - c, b2 = b0;
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
    }
    return y;
}
std::vector<double> HighPass(const std::vector<double>& x, double hz, double rate) { return Filter(x, hz, rate, true); }
std::vector<double> LowPass(const std::vector<double>& x, double hz, double rate) { return Filter(x, hz, rate, false); }

double Energy(const std::vector<double>& x) {
    double e = 0.0;
    for (double v : x) e += v * v;
    return e;
}

// RMS over the loudest `window` samples (dBFS).
float LoudestDb(const std::vector<double>& x, size_t window) {
    window = std::max<size_t>(1, std::min(window, x.size()));
    double best = 0.0, sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i] * x[i];
        if (i >= window) sum -= x[i - window] * x[i - window];
        if (i + 1 >= window) best = std::max(best, sum / double(window));
    }
    return Db(std::sqrt(std::max(best, 0.0)));
}

float RmsDb(const std::vector<double>& x) { return x.empty() ? Db(0.0) : Db(std::sqrt(Energy(x) / double(x.size()))); }

struct Measured {
    std::string path;
    float peakDb = 0.f;
    float loudestDb = 0.f;      // RMS over the loudest 50 ms window
    int firstEdge = 0;          // largest |sample| above the allowed fade at the start
    int lastEdge = 0;           // and at the end
    float rmsDb = 0.f;          // over the whole file
    float phoneRmsDb = 0.f;     // the same through the phone's high-pass
    float phoneLoudestDb = 0.f; // and its loudest 50 ms window
    double thudShare = 0.0;     // share of the energy left by a low-pass at kThudHz
    double knockShare = 0.0;    // by a high-pass at kThudHz and a low-pass at kKnockHz
};

Measured Measure(const AudioClip& clip) {
    Measured m;
    m.path = clip.Path();
    const std::vector<int16_t>& s = clip.Samples();
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    m.peakDb = Db(peak / 32768.0);
    const size_t channels = size_t(clip.Channels());
    const size_t edge = std::min(size_t(kEdgeSeconds * float(clip.SampleRate())) * channels, s.size());
    const float perFrame = 32767.f / (kFastestFadeSeconds * float(clip.SampleRate()));
    for (size_t i = 0; i < edge; ++i) {
        const int allowed = int(perFrame * float(i / channels)); // beyond kEdgeLimit
        m.firstEdge = std::max(m.firstEdge, std::abs(int(s[i])) - allowed);
        m.lastEdge = std::max(m.lastEdge, std::abs(int(s[s.size() - 1 - i])) - allowed);
    }
    const size_t window = std::max<size_t>(1, size_t(clip.SampleRate()) * size_t(clip.Channels()) / 20);
    double best = 0.0, sum = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += double(s[i]) * s[i];
        if (i >= window) sum -= double(s[i - window]) * s[i - window];
        if (i + 1 >= std::min(window, s.size())) best = std::max(best, sum / double(std::min(window, i + 1)));
    }
    m.loudestDb = Db(std::sqrt(std::max(best, 0.0)) / 32768.0);

    // The first channel, as a phone's mono speaker would get it (the shipped files are mono).
    std::vector<double> mono;
    for (size_t i = 0; i < s.size(); i += channels) mono.push_back(s[i] / 32768.0);
    const double rate = clip.SampleRate();
    const std::vector<double> phone = HighPass(mono, kPhoneCutHz, rate);
    const double energy = std::max(Energy(mono), 1e-18);
    m.rmsDb = RmsDb(mono);
    m.phoneRmsDb = RmsDb(phone);
    m.phoneLoudestDb = LoudestDb(phone, size_t(rate / 20));
    m.thudShare = Energy(LowPass(mono, kThudHz, rate)) / energy;
    m.knockShare = Energy(LowPass(phone, kKnockHz, rate)) / energy;
    return m;
}

std::vector<Measured> ShippedSounds() {
    std::vector<Measured> out;
    const fs::path folder = fs::path(Assets::Root()) / "sounds";
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".wav" && ext != ".ogg" && ext != ".flac") continue;
        AudioClipPtr clip = AudioClip::Load("sounds/" + entry.path().filename().string());
        EXPECT_TRUE(clip) << entry.path() << " does not decode";
        if (clip) out.push_back(Measure(*clip));
    }
    std::sort(out.begin(), out.end(), [](const Measured& a, const Measured& b) { return a.path < b.path; });
    return out;
}

bool Named(const Measured& m, const char* prefix) { return fs::path(m.path).filename().string().rfind(prefix, 0) == 0; }
bool IsBed(const Measured& m) { return Named(m, "ambience_"); }
bool IsPlayerStep(const Measured& m) { return Named(m, "step"); }
bool IsEnemyStep(const Measured& m) { return Named(m, "enemy_step"); }

// The measuring filters themselves: a tone well above the cut passes, one well below is gone.
TEST(ShippedSounds, TheFiltersPassAndStopWhatTheyShould) {
    struct Case {
        double hz;
        bool high;
        double toneHz;
        double minDb, maxDb; // the tone's level change through the filter
    };
    const Case cases[] = {
        {300, true, 2000, -0.5, 0.5}, {300, true, 300, -3.5, -2.5},  {300, true, 50, -100, -30},
        {300, false, 50, -0.5, 0.5},  {300, false, 300, -3.5, -2.5}, {800, false, 5000, -100, -30},
    };
    const double rate = 22050;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.high ? "high" : "low") << "-pass " << c.hz << " Hz, tone " << c.toneHz);
        std::vector<double> tone(static_cast<size_t>(rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.5 * std::sin(2 * 3.14159265358979323846 * c.toneHz * double(i) / rate);
        std::vector<double> out = Filter(tone, c.hz, rate, c.high);
        // the second half, once the filter has settled
        const std::vector<double> in2(tone.begin() + tone.size() / 2, tone.end()),
            out2(out.begin() + out.size() / 2, out.end());
        const float change = RmsDb(out2) - RmsDb(in2);
        EXPECT_GE(change, c.minDb);
        EXPECT_LE(change, c.maxDb);
    }
}

TEST(ShippedSounds, PeakBelowMinusThreeAndNoClickAtEitherEnd) {
    std::vector<Measured> sounds = ShippedSounds();
    ASSERT_GE(sounds.size(), 15u) << "the sounds folder lost files";
    for (const Measured& m : sounds) {
        SCOPED_TRACE(m.path);
        EXPECT_LT(m.peakDb, kMaxPeakDb);
        EXPECT_LE(m.firstEdge, kEdgeLimit) << "starts with a click";
        EXPECT_LE(m.lastEdge, kEdgeLimit) << "ends with a click";
    }
}

TEST(ShippedSounds, AmbientBedsStayWellUnderEveryCue) {
    std::vector<Measured> sounds = ShippedSounds();
    float quietestCue = 0.f;
    int beds = 0;
    for (const Measured& m : sounds)
        if (!IsBed(m)) quietestCue = std::min(quietestCue, m.loudestDb);
    for (const Measured& m : sounds) {
        if (!IsBed(m)) continue;
        ++beds;
        EXPECT_LE(m.loudestDb, quietestCue - kBedUnderCuesDb) << m.path;
    }
    EXPECT_GE(beds, 2) << "a bed by day and one by night";
}

TEST(ShippedSounds, EveryCueKeepsMostOfItselfThroughAPhoneSpeaker) {
    for (const Measured& m : ShippedSounds()) {
        if (IsBed(m)) continue;
        SCOPED_TRACE(m.path);
        EXPECT_LE(m.rmsDb - m.phoneRmsDb, kMaxPhoneLossDb)
            << "RMS " << m.rmsDb << " dBFS, through the high-pass " << m.phoneRmsDb;
    }
}

TEST(ShippedSounds, AmbientBedsAreStillHeardUnderTheCuesOnAPhone) {
    std::vector<Measured> sounds = ShippedSounds();
    float quietestCue = 0.f;
    for (const Measured& m : sounds)
        if (!IsBed(m)) quietestCue = std::min(quietestCue, m.phoneLoudestDb);
    int beds = 0;
    for (const Measured& m : sounds) {
        if (!IsBed(m)) continue;
        ++beds;
        // A bed plays all the time: its level is its RMS.
        EXPECT_GE(m.phoneRmsDb, quietestCue - kBedUnderCuesOnPhoneDb)
            << m.path << " (quietest cue " << quietestCue << " dBFS)";
    }
    EXPECT_GE(beds, 2);
}

TEST(ShippedSounds, FootstepsHaveALowThudAndAHeelAPhonePlaysAndTheEnemyTreadsHeavier) {
    std::vector<Measured> sounds = ShippedSounds();
    int player = 0, enemy = 0;
    double heaviestPlayer = 0.0, lightestEnemy = 1.0;
    float loudestPlayer = -200.f, quietestEnemy = 0.f;
    for (const Measured& m : sounds) {
        const bool mine = IsPlayerStep(m), theirs = IsEnemyStep(m);
        if (!mine && !theirs) continue;
        SCOPED_TRACE(m.path);
        EXPECT_GE(m.thudShare, kMinThudShare) << "no low thud";
        EXPECT_GE(m.knockShare, kMinKnockShare) << "nothing between " << kThudHz << " and " << kKnockHz << " Hz";
        if (mine) {
            ++player;
            heaviestPlayer = std::max(heaviestPlayer, m.thudShare);
            loudestPlayer = std::max(loudestPlayer, m.loudestDb);
        } else {
            ++enemy;
            lightestEnemy = std::min(lightestEnemy, m.thudShare);
            quietestEnemy = std::min(quietestEnemy, m.loudestDb);
        }
    }
    ASSERT_GE(player, 3) << "the player's steps are step*.wav";
    ASSERT_GE(enemy, 3) << "the enemy's are enemy_step*.wav";
    EXPECT_GT(lightestEnemy, heaviestPlayer) << "an enemy's step has more of its weight in the thud";
    EXPECT_GT(quietestEnemy, loudestPlayer) << "and lands harder";
}

} // namespace
} // namespace dr::test

// The sounds the game ships, read through the engine's clip loader: levels set by design. Every
// file peaks below -3 dBFS, starts and ends at silence (a fade, not a click), and an ambient bed
// (a file named ambience_*) stays well under every cue at its loudest moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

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

float Db(double amplitude) { return float(20.0 * std::log10(std::max(amplitude, 1e-9))); }

struct Measured {
    std::string path;
    float peakDb = 0.f;
    float loudestDb = 0.f; // RMS over the loudest 50 ms window
    int firstEdge = 0;     // largest |sample| above the allowed fade at the start
    int lastEdge = 0;      // and at the end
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

bool IsBed(const Measured& m) { return fs::path(m.path).filename().string().rfind("ambience_", 0) == 0; }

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

} // namespace
} // namespace dr::test

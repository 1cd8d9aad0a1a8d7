#pragma once
// Sound clips: WAV, OGG or FLAC assets decoded whole into 16-bit samples (libsndfile).
//
// Load("sounds/Door.wav") reads a path inside assets/ once and caches the clip by its full path;
// later loads of the same file share it. A file that is missing or does not decode is logged once
// (per file) and gives a null clip: playing a null clip does nothing. (Scene fields naming a sound
// are checked as the scene loads: AudioClipField.h.)
// Clips of more than two channels are mixed down to mono.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dr {

class AudioClip {
public:
    const std::string& Path() const { return m_path; } // the asset path it was loaded by
    int Channels() const { return m_channels; }        // 1 or 2
    int SampleRate() const { return m_sampleRate; }    // frames per second
    size_t Frames() const { return m_channels ? m_samples.size() / size_t(m_channels) : 0; }
    float Length() const { return m_sampleRate ? float(Frames()) / float(m_sampleRate) : 0.f; } // seconds
    const std::vector<int16_t>& Samples() const { return m_samples; } // interleaved

    static std::shared_ptr<const AudioClip> Load(const std::string& assetPath);
    // A clip made from samples in memory (generated sounds, tests).
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int channels, int sampleRate,
                                                        std::vector<int16_t> samples);
    // Forgets cached clips and the files already logged as missing (tests that rewrite assets).
    static void ClearCache();

private:
    std::string m_path;
    int m_channels = 0;
    int m_sampleRate = 0;
    std::vector<int16_t> m_samples;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace dr

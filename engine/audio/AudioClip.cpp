/*
 * Turns sound files or in-memory samples into immutable clips of one or two channels, shared
 * through a process-wide cache. A load resolves the asset path, looks up the resolved path,
 * decodes on a miss and then inserts the result, with failures going through one helper that
 * returns null. A single mutex guards both the cache and the set of logged failures, and it is not
 * held during decoding, so a slow file does not block other loads.
 */
#include "engine/audio/AudioClip.h"

#include <mutex>
#include <sndfile.h>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"

namespace dr {

namespace {
std::mutex g_mutex;
std::unordered_map<std::string, AudioClipPtr> g_cache; // by full path
std::unordered_set<std::string> g_failed;               // asset paths already logged

// Logs once per asset path; always gives null.
AudioClipPtr Fail(const std::string& assetPath, const std::string& why) {
    // The mutex is not recursive, so callers must have released it; Load's cache lookup does so at
    // the end of its block.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_failed.insert(assetPath).second) Log::Error("Audio: " + why);
    return nullptr;
}
} // namespace

AudioClipPtr AudioClip::Load(const std::string& assetPath) {
    std::string full;
    if (!Assets::Resolve(assetPath, full))
        return Fail(assetPath, "'" + assetPath + "' is not a path inside the assets folder");
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (auto it = g_cache.find(full); it != g_cache.end()) return it->second;
    }
    // libsndfile expects the format field to be zero before opening for reading, which the braces
    // ensure.
    SF_INFO info{};
    SNDFILE* f = sf_open(full.c_str(), SFM_READ, &info);
    if (!f) return Fail(assetPath, "cannot read the sound '" + assetPath + "': " + sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(f);
        return Fail(assetPath, "the sound '" + assetPath + "' has no channels or no sample rate");
    }
    std::vector<int16_t> raw(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = sf_readf_short(f, raw.data(), info.frames);
    sf_close(f);
    // A header can promise more frames than decode, so the tail that was never filled is cut off;
    // a read error leaves an empty clip.
    raw.resize(size_t(got < 0 ? 0 : got) * size_t(info.channels));
    int channels = info.channels;
    if (channels > 2) {
        std::vector<int16_t> mono(raw.size() / size_t(channels));
        for (size_t i = 0; i < mono.size(); ++i) {
            // Summed as int because six channels at 32767 give 196602, far beyond 16 bits; the
            // average fits again.
            int sum = 0;
            for (int c = 0; c < channels; ++c) sum += raw[i * size_t(channels) + size_t(c)];
            mono[i] = int16_t(sum / channels);
        }
        raw = std::move(mono);
        channels = 1;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->m_path = assetPath;
    clip->m_channels = channels;
    clip->m_sampleRate = info.samplerate;
    clip->m_samples = std::move(raw);
    std::lock_guard<std::mutex> lock(g_mutex);
    // If another thread cached the same file meanwhile, emplace keeps that clip and this copy is
    // dropped, so both callers share one.
    return g_cache.emplace(full, std::move(clip)).first->second;
}

AudioClipPtr AudioClip::FromSamples(std::string name, int channels, int sampleRate, std::vector<int16_t> samples) {
    if (channels < 1 || channels > 2 || sampleRate <= 0) {
        Log::Error("Audio: a clip made from samples needs 1 or 2 channels and a positive sample rate ('" + name + "')");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->m_path = std::move(name);
    clip->m_channels = channels;
    clip->m_sampleRate = sampleRate;
    // Drops an incomplete last frame: 7 stereo samples become 6.
    samples.resize(samples.size() / size_t(channels) * size_t(channels));
    clip->m_samples = std::move(samples);
    return clip;
}

// Clips still held elsewhere stay valid, but loading their path again decodes a new one.
void AudioClip::ClearCache() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_cache.clear();
    g_failed.clear();
}

} // namespace dr

#pragma once
// Shared by the fuzz targets: a headless engine that keeps its preferences in memory (nothing is
// written to the user's data folders) and a log that stays quiet, so the fuzzer's own output
// is readable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"

namespace dr::fuzz {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

inline void QuietLog() {
    static const bool once = [] {
        Log::SetSink([](LogLevel, const std::string&) {});
        return true;
    }();
    (void)once;
}

inline Engine& SharedEngine() {
    static Engine* engine = [] {
        QuietLog();
        EngineConfig config;
        config.headless = true;
        config.prefsPath = ""; // in memory
        return new Engine(config);
    }();
    return *engine;
}

} // namespace dr::fuzz

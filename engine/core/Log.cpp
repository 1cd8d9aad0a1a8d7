#include "engine/core/Log.h"

#include <cstdio>

namespace dr {
namespace {
struct LogState {
    std::mutex mutex;
    std::deque<std::string> history;
    Log::Sink sink;
};
LogState& State() {
    static LogState state;
    return state;
}
constexpr size_t kHistoryLimit = 4096;
} // namespace

void Log::Write(LogLevel level, std::string_view message) {
    LogState& s = State();
    Sink sink;
    {
        std::lock_guard lock(s.mutex);
        s.history.emplace_back(message);
        if (s.history.size() > kHistoryLimit) s.history.pop_front();
        sink = s.sink;
    }
    if (sink) sink(level, std::string(message));
}

void Log::SetSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

void Log::PrintToStdout() {
    SetSink([](LogLevel, const std::string& m) {
        std::fwrite(m.data(), 1, m.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

std::vector<std::string> Log::History() {
    std::lock_guard lock(State().mutex);
    return {State().history.begin(), State().history.end()};
}

void Log::ClearHistory() {
    std::lock_guard lock(State().mutex);
    State().history.clear();
}

bool Log::Contains(std::string_view text) {
    std::lock_guard lock(State().mutex);
    for (const auto& m : State().history)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

} // namespace dr

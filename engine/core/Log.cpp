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

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    size_t n = c < 0x80 ? 1 : (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    if (n == 2 && c < 0xc2) return 0;                                         // overlong
    if (n == 3 && c == 0xe0 && byte(i + 1) < 0xa0) return 0;                  // overlong
    if (n == 3 && c == 0xed && byte(i + 1) >= 0xa0) return 0;                 // surrogate
    if (n == 4 && (c > 0xf4 || (c == 0xf0 && byte(i + 1) < 0x90) || (c == 0xf4 && byte(i + 1) >= 0x90))) return 0;
    return n;
}

void AppendHex(std::string& out, unsigned char c) {
    static const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

// Appends text[from, to) with every control character (C0, DEL, C1) and every byte that is not
// well-formed UTF-8 written as an escape, so that no message can move a terminal's cursor,
// change its colours, split a log line or hide what follows behind a NUL.
void AppendEscaped(std::string& out, std::string_view text, size_t from, size_t to) {
    for (size_t i = from; i < to;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = Utf8Length(text, i);
        if (n == 0 || i + n > to) {
            AppendHex(out, c);
            ++i;
            continue;
        }
        if (n == 1 && (c < 0x20 || c == 0x7f)) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            case 0x1b: out += "\\e"; break;
            default: AppendHex(out, c);
            }
        } else if (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            AppendHex(out, c); // a C1 control (U+0080..U+009F): some terminals act on it
            AppendHex(out, static_cast<unsigned char>(text[i + 1]));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
}

// Start of the UTF-8 character that holds byte i (i itself when it is not in the middle of one).
size_t CharStart(std::string_view text, size_t i) {
    for (size_t back = 0; back < 3 && i > 0 && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80; ++back) --i;
    return i;
}
} // namespace

std::string Log::Clean(std::string_view message) {
    std::string out;
    if (message.size() <= kMaxMessageBytes) {
        out.reserve(message.size());
        AppendEscaped(out, message, 0, message.size());
        return out;
    }
    // Its start says who writes and about what, its end usually why: both stay.
    const size_t headEnd = CharStart(message, kMaxMessageBytes - kKeptTailBytes);
    const size_t tailStart = CharStart(message, message.size() - kKeptTailBytes);
    AppendEscaped(out, message, 0, headEnd);
    out += " [... " + std::to_string(tailStart - headEnd) + " bytes cut ...] ";
    AppendEscaped(out, message, tailStart, message.size());
    return out;
}

void Log::Write(LogLevel level, std::string_view message) {
    std::string line = Clean(message);
    LogState& s = State();
    Sink sink;
    {
        std::lock_guard lock(s.mutex);
        s.history.push_back(line);
        if (s.history.size() > kHistoryLimit) s.history.pop_front();
        sink = s.sink;
    }
    if (sink) sink(level, line);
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

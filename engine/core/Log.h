#pragma once
// The message log. Every subsystem writes one line per message; headless runs print them to
// standard output, tests read them back. Messages are kept (bounded) so tests can assert on them.
//
// A message may carry text from outside (a file's name, a stored value, a line of a data file),
// so every message is cleaned once, here, before it is kept or printed: control characters
// (NUL, ESC, newlines, C1 controls) and bytes that are not UTF-8 are written as escapes (\0,
// \e, \n, \r, \t, \xNN), and a message longer than kMaxMessageBytes keeps its start and its
// last kKeptTailBytes with the cut length in between, so one line stays one readable line.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dr {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    // Writes one message. Safe from any thread (asset loading may log off the main thread).
    static void Write(LogLevel level, std::string_view message);
    static constexpr size_t kMaxMessageBytes = 2048; // before escaping
    static constexpr size_t kKeptTailBytes = 512;
    // The message as it is kept and printed (see the top of this file).
    static std::string Clean(std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    // Where messages go besides the in-memory history; nullptr (the default) prints nowhere.
    static void SetSink(Sink sink);
    // Prints every message to standard output, one a line (headless runs).
    static void PrintToStdout();

    // The last messages written (at most 4096), oldest first.
    static std::vector<std::string> History();
    static void ClearHistory();
    // True when some kept message contains the text.
    static bool Contains(std::string_view text);
};

} // namespace dr

/*
 * Turns recorded input text into a frame-ordered list of events, and one event back into a line.
 * Load reads the file and passes its text to Parse, which walks it line by line, splits each line
 * into words and checks them before the event is kept. Numbers go through from_chars and to_chars,
 * so the locale has no effect and a formatted float reads back as the same value. The first bad
 * line ends the parse with its file name and line number, and the caller's script is left as it
 * was.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <charconv>

#include "engine/core/TextFile.h"

namespace dr {

namespace {
// The whole word must be used up: "1.5x" stops at the x and fails. from_chars also refuses a
// leading '+' and an empty word. It accepts "nan" and "inf", which VirtualAxis later turns into 0
// for an axis value.
bool ParseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Words split at blanks; "..." makes one word of a name with blanks ("Mouse X"); '#' outside
// quotes starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    // '\r' counts as a blank, so files with Windows line ends parse without a stray character in
    // the last word.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            // Nothing is unescaped between quotes, so a quoted name cannot contain a quote. `30
            // axis "Mouse X" 2.5` gives the four words 30, axis, Mouse X and 2.5.
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) return error = "a quoted name has no closing '\"'", false;
            word = line.substr(i + 1, close - i - 1);
            if (word.empty()) return error = "a quoted name is empty", false;
            i = close + 1;
            if (i < line.size() && !blank(line[i]) && line[i] != '#')
                return error = "a quoted name must be followed by a blank", false;
        } else {
            while (i < line.size() && !blank(line[i]) && line[i] != '#' && line[i] != '"') word += line[i++];
            if (i < line.size() && line[i] == '"') return error = "a quote in the middle of a word", false;
        }
        words.push_back(std::move(word));
    }
    return true;
}

std::string FormatFloat(float v) {
    char buf[32];
    // The shortest text that reads back as the same float fits well inside 32 characters, so the
    // result code needs no check.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FormatName(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

std::string FormatCoord(float v, bool share) { return share ? FormatFloat(v * 100.f) + "%" : FormatFloat(v); }

// "50%" sets share and stores 0.5, while "50" stores 50 pixels. A lone "%" leaves an empty number
// and fails.
bool ParseCoord(const std::string& s, float& out, bool& share) {
    share = !s.empty() && s.back() == '%';
    if (!ParseFloat(share ? s.substr(0, s.size() - 1) : s, out)) return false;
    if (share) out /= 100.f;
    return true;
}
} // namespace

bool InputScript::Parse(const std::string& text, const std::string& fileName, InputScript& out, std::string& error) {
    InputScript result;
    // The events are held, the text only walked through: room for one event a line (no more
    // than the limit) is made once, so the peak is the text plus the events, never a copy of
    // the text or a vector growing by doubling.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    result.events.reserve(std::min(lines, kMaxInputEvents));
    std::string line;
    int64_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // The <= admits one pass at the very end, which the break below discards: "a\n" has size 2,
    // and its second pass starts at 2 with nothing left. Empty text takes the same way out and
    // succeeds with no events.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        line.assign(text, at, end - at);
        at = end + 1;
        if (end == text.size() && line.empty()) break; // nothing after the last newline
        ++lineNo;
        // A byte-order mark that an editor put in front of the first line.
        if (lineNo == 1 && line.rfind(kUtf8Bom, 0) == 0) line.erase(0, sizeof kUtf8Bom - 1);
        std::vector<std::string> w;
        std::string bad;
        if (!SplitWords(line, w, bad)) return fail(bad);
        if (w.empty()) continue;
        InputEvent e;
        {
            const char* b = w[0].data();
            auto r = std::from_chars(b, b + w[0].size(), e.frame);
            // Overflow sets an error code as well, so a frame number too big for 64 bits gets this
            // message, as do 0 and "5x".
            if (r.ec != std::errc() || r.ptr != b + w[0].size() || e.frame < 1)
                return fail("expected a frame number (1 or more) first, got '" + w[0] + "'");
        }
        if (w.size() < 2) return fail("missing the event after the frame number");
        const std::string& cmd = w[1];
        // The counts include the frame number and the event word, so "press" with its one name
        // needs 3.
        auto need = [&](size_t lo, size_t hi) { return w.size() >= lo && w.size() <= hi; };
        if (cmd == "press" || cmd == "release") {
            if (!need(3, 3)) return fail(cmd + " takes one button name");
            e.kind = cmd == "press" ? InputEvent::Kind::Press : InputEvent::Kind::Release;
            e.name = w[2];
        } else if (cmd == "axis") {
            if (!need(4, 4)) return fail("axis takes a name and a value");
            e.kind = InputEvent::Kind::Axis;
            e.name = w[2];
            if (!ParseFloat(w[3], e.value)) return fail("axis value '" + w[3] + "' is not a number");
        } else if (cmd == "key") {
            if (!need(4, 4) || (w[3] != "down" && w[3] != "up")) return fail("key takes a key name and down or up");
            e.kind = InputEvent::Kind::Key;
            e.name = w[2];
            e.keyDown = w[3] == "down";
        } else if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "tap") {
            if (!need(4, 5)) return fail(cmd + " takes x y and an optional pointer id");
            e.kind = cmd == "down" ? InputEvent::Kind::Down
                     : cmd == "move" ? InputEvent::Kind::Move
                     : cmd == "up"   ? InputEvent::Kind::Up
                                     : InputEvent::Kind::Tap;
            if (!ParseCoord(w[2], e.x, e.xShare) || !ParseCoord(w[3], e.y, e.yShare))
                return fail("pointer position '" + w[2] + " " + w[3] + "' is not two numbers");
            // Without a fifth word the id keeps its default 0, which Format relies on when it
            // leaves the id out.
            if (w.size() == 5) {
                const char* b = w[4].data();
                auto r = std::from_chars(b, b + w[4].size(), e.pointerId);
                if (r.ec != std::errc() || r.ptr != b + w[4].size()) return fail("pointer id '" + w[4] + "' is not an integer");
            }
        } else if (cmd == "quit") {
            if (!need(2, 2)) return fail("quit takes nothing");
            e.kind = InputEvent::Kind::Quit;
        } else {
            return fail("unknown event '" + cmd + "' (press, release, axis, key, down, move, up, tap, quit)");
        }
        // Tested before the push, so exactly kMaxInputEvents are accepted. Together with one event
        // a line this keeps the vector within its reserved room.
        if (result.events.size() == kMaxInputEvents)
            return fail("more than " + std::to_string(kMaxInputEvents) +
                        " events (hours of play); split the recording into shorter ones");
        result.events.push_back(std::move(e));
    }
    // A recording is written in frame order; only a file edited by hand needs sorting (and
    // the sort's buffer).
    const auto byFrame = [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; };
    // InputRouter steps through the events with a forward-only cursor and needs this order. The
    // stable sort keeps file order within a frame: frames 5, 3, 3 become 3, 3, 5 with the two 3s
    // as written.
    if (!std::is_sorted(result.events.begin(), result.events.end(), byFrame))
        std::stable_sort(result.events.begin(), result.events.end(), byFrame);
    out = std::move(result);
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::string text, why;
    if (path.empty()) {
        error = "no input file named";
        return false;
    }
    if (!ReadRegularFile(path, kMaxInputScriptBytes, text, why)) {
        error = path + ": cannot read the input file: it " + why;
        return false;
    }
    return Parse(text, path, out, error);
}

std::string InputScript::Format(const InputEvent& e) {
    std::string line = std::to_string(e.frame) + " ";
    auto pointer = [&](const char* verb) {
        line += std::string(verb) + " " + FormatCoord(e.x, e.xShare) + " " + FormatCoord(e.y, e.yShare);
        // Id 0 is Parse's default and is left out; the mouse's -1 is written. A tap in frame 7 at
        // shares 0.5 and 0.25 with id 0 becomes `7 tap 50% 25%`.
        if (e.pointerId != 0) line += " " + std::to_string(e.pointerId);
    };
    switch (e.kind) {
    case InputEvent::Kind::Press: line += "press " + FormatName(e.name); break;
    case InputEvent::Kind::Release: line += "release " + FormatName(e.name); break;
    case InputEvent::Kind::Axis: line += "axis " + FormatName(e.name) + " " + FormatFloat(e.value); break;
    case InputEvent::Kind::Key: line += "key " + FormatName(e.name) + (e.keyDown ? " down" : " up"); break;
    case InputEvent::Kind::Down: pointer("down"); break;
    case InputEvent::Kind::Move: pointer("move"); break;
    case InputEvent::Kind::Up: pointer("up"); break;
    case InputEvent::Kind::Tap: pointer("tap"); break;
    case InputEvent::Kind::Quit: line += "quit"; break;
    }
    return line;
}

} // namespace dr

#pragma once
// Recorded input (--input FILE): timed events by frame number, replayed through the same paths
// as live input. One event a line, `#` starts a comment:
//
//   <frame> press <Button>            virtual button down (e.g. 10 press Interact)
//   <frame> release <Button>
//   <frame> axis <Axis> <value>       e.g. 12 axis Vertical 1
//   <frame> key <Key> down|up         a keyboard key, through the desktop mapping (e.g. W)
//   <frame> down <x> <y> [id]         pointer/finger down at screen pixels, origin bottom-left;
//   <frame> move <x> <y> [id]         x and y may be given as a share of the screen: 50% 10%
//   <frame> up <x> <y> [id]
//   <frame> tap <x> <y> [id]          down in this frame, up in the next
//   <frame> quit                      stop the run
//
// Frames count from 1. Events of one frame apply in file order. A name with blanks is quoted:
// `30 axis "Mouse X" 2.5`. A UTF-8 byte-order mark at the start is skipped.
//
// Only a regular file of at most kMaxInputScriptBytes and kMaxInputEvents is read (a folder, a FIFO or /dev/zero
// is refused at once); an hour of input at 60 frames a second with a few events each is about
// 10 MB.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dr {

// A file holds at most this many events: the autoplayer's input is about 400,000 an hour. With
// it a file's events take at most about 64 MiB besides its text, whatever the file holds.
inline constexpr size_t kMaxInputScriptBytes = size_t(64) << 20;
inline constexpr size_t kMaxInputEvents = size_t(1) << 20;

struct InputEvent {
    enum class Kind : uint8_t { Press, Release, Axis, Key, Down, Move, Up, Tap, Quit };
    int64_t frame = 1;
    std::string name;       // button, axis or key
    float value = 0.f;      // axis value
    float x = 0.f, y = 0.f; // pixels, or a share of the screen when xShare/yShare
    int pointerId = 0;
    Kind kind = Kind::Press;
    bool keyDown = false;
    bool xShare = false, yShare = false;
};

struct InputScript {
    std::vector<InputEvent> events; // sorted by frame, stable

    // Parses the text; on failure returns false and an error "file:line: what is wrong".
    static bool Parse(const std::string& text, const std::string& fileName, InputScript& out, std::string& error);
    static bool Load(const std::string& path, InputScript& out, std::string& error);
    // One event as a line of the file (without the newline), read back by Parse as the same
    // event (numbers in their shortest exact form, a share of the screen to float precision),
    // names with blanks quoted.
    static std::string Format(const InputEvent& e);
};

} // namespace dr

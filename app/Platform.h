#pragma once
// What differs between the platforms the program runs on: where the store and the screen come
// from, and who runs the frame loop. A desktop runs the loop itself; a browser calls it once per
// animation frame (PlatformWeb.cpp). A native phone build would be one more file like these.
#include <functional>
#include <string>

#include "app/Options.h"

namespace dr {
class Engine;
}

// The program's frame loop, as the platform runs it.
struct PlatformLoop {
    dr::Engine* engine = nullptr;
    std::function<bool(bool fixedStep)> turn; // one frame; false once the run is over
    std::function<std::string()> summary;     // the --summary JSON as it stands now
    std::function<int()> finish;              // the end of the run; its exit status
};

namespace Platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kBlockingLoop = false; // the browser calls each frame; nothing may wait in one
#else
inline constexpr bool kBlockingLoop = true;
#endif

// Fills in what the platform decides before the engine starts (on the web: the store's path in
// the browser's persistent storage, the page's size).
void Prepare(Options& opt);

// Runs the loop to its end and returns the exit status (on the web: returns at once and the
// browser runs the frames; the status goes to the page when the run ends).
int Run(PlatformLoop& loop);

} // namespace Platform

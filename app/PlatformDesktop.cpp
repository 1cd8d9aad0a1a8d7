// A desktop (and a headless run): the program runs its own loop.
#ifndef __EMSCRIPTEN__
#include "app/Platform.h"

namespace Platform {

void Prepare(Options&) {}

int Run(PlatformLoop& loop) {
    while (loop.turn(false)) {
    }
    return loop.finish();
}

} // namespace Platform
#endif

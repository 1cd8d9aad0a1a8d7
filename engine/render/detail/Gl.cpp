#include "engine/render/detail/Gl.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <map>
#include <set>

#include "engine/core/Log.h"

namespace dr::detail {

bool CheckGl(const char* where)
{
    static std::mutex mutex;
    static std::set<std::string> seen;
#ifdef __EMSCRIPTEN__
    // In a browser glGetError is a synchronous round trip to the GPU process: it waits until
    // every call before it has run (with a software GL, until the picture is drawn), so a check in
    // every frame stalls each frame. The browser reports every WebGL error in its console itself;
    // here each place is checked for its first calls (loading, the first frames) only.
    constexpr int kChecksPerPlace = 30;
    static std::map<std::string, int> checks;
    {
        std::lock_guard lock(mutex);
        int& made = checks[where];
        if (made >= kChecksPerPlace) return true;
        ++made;
    }
#endif
    bool clean = true;
    for (GLenum err = glGetError(); err != GL_NO_ERROR; err = glGetError()) {
        clean = false;
        const std::string msg = std::string("Render: OpenGL error 0x") + [err] {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04X", unsigned(err));
            return std::string(buf);
        }() + " in " + where;
        std::lock_guard lock(mutex);
        if (seen.insert(msg).second) Log::Error(msg);
    }
    return clean;
}

} // namespace dr::detail

namespace dr::detail {

namespace {
std::atomic<uint64_t> g_generation{0};
}

uint64_t ContextGeneration() { return g_generation.load(); }
void NextContextGeneration() { ++g_generation; }

} // namespace dr::detail

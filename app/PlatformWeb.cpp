// The browser: the page (web/index.html) has mounted the store's folder on IndexedDB and read it
// back before main runs; from then on the browser calls one loop turn per animation frame.
//
// The store: a write the game commits lands in the database file in memory; after the frame that
// made it, the folder is flushed to IndexedDB, and no further frame runs until the browser says
// the flush is done. So whatever the game shows after a commit (the menu with the booked XP, a
// setting kept) is shown only once the write is in persistent storage. A flush the browser
// refuses (storage denied or full) leaves the game playing; the page says progress will not be
// kept, and what IndexedDB held before stays as it was.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>

#include <dirent.h>

#include <string>

#include "app/Platform.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "game/observe/RunView.h"

namespace {

constexpr const char* kStoreFolder = "/store"; // mounted on IndexedDB by the page

PlatformLoop* g_loop = nullptr;
std::string g_summary;
bool g_flushing = false;   // a flush to IndexedDB is under way
long long g_storeStamp = 0; // the store folder's files as last flushed (sizes and times)
bool g_ended = false;       // the run is over (the summary stays as it was at its end)
bool g_playing = false;     // a level runs (the page keeps the screen awake)
double g_lastTurn = 0;

// A cheap fingerprint of the store folder: every file's size and modification time.
long long StoreStamp() {
    long long stamp = 0;
    if (DIR* dir = opendir(kStoreFolder)) {
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            struct stat st {};
            const std::string path = std::string(kStoreFolder) + "/" + e->d_name;
            if (stat(path.c_str(), &st) == 0)
                stamp = stamp * 1000003 + (long long)st.st_size * 31 + (long long)st.st_mtim.tv_sec * 1000000000LL +
                        st.st_mtim.tv_nsec + (long long)e->d_name[0];
        }
        closedir(dir);
    }
    return stamp;
}

void StartFlush() {
    g_flushing = true;
    EM_ASM({
        if (Module.darkroomFlushStore) Module.darkroomFlushStore();
        else Module.ccall('darkroom_store_flushed', null, ['number'], [1]);
    });
}

void Frame() {
    PlatformLoop& loop = *g_loop;
    if (g_flushing) return; // nothing runs past a commit until it is kept
    // The player's frame cap: animation frames come at the display's rate; skip those too early.
    const int cap = loop.engine->display.frameRateCap;
    const double now = emscripten_get_now();
    if (cap > 0 && now - g_lastTurn < 1000.0 / cap - 2.0) return;
    g_lastTurn = now;

    // The page's safe area (CSS env(safe-area-inset-*), in device pixels) and a fast run's steps
    // per animation frame: fixed steps, drawing only the last.
    const double left = EM_ASM_DOUBLE({ return Module.darkroomInsets ? Module.darkroomInsets()[0] : 0; });
    const double top = EM_ASM_DOUBLE({ return Module.darkroomInsets ? Module.darkroomInsets()[1] : 0; });
    const double right = EM_ASM_DOUBLE({ return Module.darkroomInsets ? Module.darkroomInsets()[2] : 0; });
    const double bottom = EM_ASM_DOUBLE({ return Module.darkroomInsets ? Module.darkroomInsets()[3] : 0; });
    loop.engine->SetSafeInsets(dr::Vec4(float(left), float(bottom), float(right), float(top)));
    const int fast = EM_ASM_INT({ return Module.darkroomFastSteps || 0; });

    bool going = true;
    if (fast > 1) {
        auto draw = std::move(loop.engine->onRender);
        loop.engine->onRender = nullptr;
        const double start = emscripten_get_now();
        int steps = 0;
        for (; steps < fast - 1 && going; ++steps) going = loop.turn(true);
        // The undrawn steps' time together (the browser's clock is too coarse for one step).
        // Each animation frame's block of steps is kept too: the median block is what a loaded
        // machine's stalls move little.
        EM_ASM({
            const u = Module.darkroomUndrawn || (Module.darkroomUndrawn = { ms: 0, frames: 0, blocks: [] });
            u.ms += $0; u.frames += $1;
            if ($1 > 0) u.blocks.push($0 / $1);
        }, emscripten_get_now() - start, steps);
        loop.engine->onRender = std::move(draw);
        if (going) going = loop.turn(true);
    } else {
        going = loop.turn(false);
    }

    static const std::unique_ptr<dr::RunView> view = dr::ViewOfRun(*loop.engine);
    const dr::RunPhase phase = view->Phase();
    const bool playing = phase == dr::RunPhase::Intro || phase == dr::RunPhase::Playing;
    if (playing != g_playing) {
        g_playing = playing;
        EM_ASM({ if (Module.darkroomPlaying) Module.darkroomPlaying($0); }, playing ? 1 : 0);
    }
    const long long stamp = StoreStamp();
    if (stamp != g_storeStamp) {
        g_storeStamp = stamp;
        StartFlush();
    }
    if (!going) {
        emscripten_cancel_main_loop();
        g_summary = loop.summary();
        g_ended = true;
        const int status = loop.finish();
        EM_ASM({ if (Module.darkroomEnded) Module.darkroomEnded($0); }, status);
    }
}

} // namespace

extern "C" {

// The --summary JSON as it stands now (window.darkroomSummary() in the page).
EMSCRIPTEN_KEEPALIVE const char* darkroom_summary() {
    if (g_loop && !g_ended) g_summary = g_loop->summary(); // once ended: as it stood at the end
    return g_summary.c_str();
}

// The page's answer to a flush: 1 kept, 0 refused (the game plays on; the page says so).
EMSCRIPTEN_KEEPALIVE void darkroom_store_flushed(int ok) {
    if (!ok) dr::Log::Warning("Prefs: the browser did not keep the last write; progress will not be kept");
    g_flushing = false;
}

} // extern "C"

namespace Platform {

void Prepare(Options& opt) {
    opt.gles = true;    // WebGL 2 is OpenGL ES 3.0
    opt.summary = true; // the page can ask for the summary at any time, frame times included
    if (opt.prefsPath.empty()) opt.prefsPath = std::string(kStoreFolder) + "/prefs.db";
    g_storeStamp = StoreStamp();
}

int Run(PlatformLoop& loop) {
    static PlatformLoop kept; // the browser calls the frames after main has returned
    kept = loop;
    g_loop = &kept;
    // A phone's fill rate: in the browser the render scale is "auto" (picked by the renderer from
    // the measured frame time) until the player picks one in the settings.
    dr::Prefs& prefs = kept.engine->GetPrefs();
    if (!prefs.HasKey("RenderScale")) prefs.SetFloat("RenderScale", 0.f); // 0: auto
    EM_ASM({ Module.darkroomRunning = true; });
    // Animation frames; main's own stack stays where it is (objects the turn uses live there).
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}

} // namespace Platform
#endif

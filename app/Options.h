#pragma once
// The command line of darkroom.
#include <cstdint>
#include <string>

// The largest screen (or offscreen picture): an 8K screen is 7680x4320. Beyond it a software
// renderer takes minutes and gigabytes for one frame.
inline constexpr int kMaxScreenSide = 8192;
inline constexpr int64_t kMaxScreenPixels = int64_t(8192) * 4608;

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool summary = false;
    bool dumpPrefs = false;
    bool debugDraw = false; // the designer overlay on from the start (F3 switches it)
    bool gles = false;      // draw through OpenGL ES 3.0 instead of desktop OpenGL 3.3
    std::string scene = "Start";
    int64_t frames = -1; // -1: until quit
    bool framesOfInput = false; // --input-frames: `frames` counts recorded input's frames
    uint64_t seed = 1;
    std::string prefsPath; // empty: the user's data folder
    float dt = 1.f / 60.f;
    std::string inputPath;
    int width = 1280;
    int height = 720;
    int safeInsets[4] = {0, 0, 0, 0}; // left, bottom, right, top
    std::string screenshotPath; // empty: no screenshot
    bool autoplay = false;
    std::string recordInputPath; // empty: nothing recorded
    std::string tracePath;       // a per-frame trace of each level run (app/Trace.h); empty: none
    // With --autoplay: how many times the bot taps the setup window's "next" arrows for the
    // level, the enemy set and the difficulty before Start (0 0 0: the menu's first of each).
    int autoplaySetup[3] = {0, 0, 0};
    std::string previewPath;     // a still for the menu (app/PreviewShot.h); empty: a normal run
    int64_t drawLast = -1;       // a headless screenshot run draws only its last N frames; -1: all
    std::string planMapPath;     // a level plan to draw as a map into the screenshot; empty: a normal run
};

inline constexpr const char* kUsage =
    "Usage: darkroom [options]\n"
    "  --headless        no window: fixed time step, silent audio, log on standard output\n"
    "  --scene NAME      scene to start in (default Start)\n"
    "  --frames N        stop after N frames\n"
    "  --input-frames N  stop after recorded input's frame N, as --input counts them (a scene\n"
    "                    load counts three, however many frames its loading scene shows)\n"
    "  --seed S          seed of the random source (default 1)\n"
    "  --prefs PATH      preference database (default $XDG_DATA_HOME/darkroom/prefs.db)\n"
    "  --dt SECONDS      headless time step (default 1/60)\n"
    "  --input FILE      replay recorded input (format in README.md)\n"
    "  --size WxH        screen size in pixels, headless too (default 1280x720; at most 8192 a side, 8192x4608 in all)\n"
    "  --screenshot PATH write the last frame as a PNG (with --headless too: drawn offscreen)\n"
    "  --draw-last N     with --headless, --screenshot and --frames: draw only the last N frames\n"
    "                    (the run is the same; the frames before only cost no drawing)\n"
    "  --safe-area L,T,R,B  screen edges covered by a cut-out or rounded corners, in pixels\n"
    "  --debug-draw      start with the designer overlay on (enemy view cones, sight rays, paths,\n"
    "                    states; waypoints); F3 switches it in a window\n"
    "  --gles            draw with OpenGL ES 3.0 (taken anyway where desktop OpenGL 3.3 is missing)\n"
    "  --summary         print one JSON line at exit (scene, frames, game time, the run, ...)\n"
    "  --autoplay        the game plays itself, through the input a player gives, then quits\n"
    "  --record-input FILE  with --autoplay: write the input it gave as an --input file\n"
    "  --autoplay-setup L,E,D  with --autoplay: choose the menu's level, enemy set and difficulty\n"
    "                    by tapping each \"next\" arrow L, E and D times before Start (a locked\n"
    "                    choice is bought when the store holds the XP)\n"
    "  --trace FILE      write one JSON line per frame of each level run: the player, each\n"
    "                    enemy's state and distance, what is on screen (format in README.md)\n"
    "  --preview FILE    with --screenshot: take the still a shot file describes (its scene, its\n"
    "                    camera at a level marker, posed objects; no interface), see tools/previews\n"
    "  --plan-map PLAN   with --screenshot: draw the level plan's map (every floor: walls, doors by\n"
    "                    kind, markers, spawn places, props, the navigation mesh, patrol points) and exit\n"
    "  --dump-prefs      print every stored preference (key, type, value) and exit\n"
    "  --help            this text\n"
    "  --version         the game's name and version\n"
    "Assets: $DARKROOM_ASSETS when set, else the built-in assets folder, else assets/ or\n"
    "../share/darkroom/assets beside the program.\n";

// False with a message for an unknown option or a bad value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);

// Before a run: false with a message naming both options when a file the run writes
// (--record-input, --screenshot) is the preference store at storePath, one of its -wal, -shm
// or -journal files, the --input or --preview file, or the other output; compared as files
// (links followed, hard links and other spellings of one file found), not as strings. Also
// false when an output is a folder or not a regular file, or cannot be written (found out now,
// changing nothing, rather than after the whole run; *unwritable is then set).
bool CheckPaths(const Options& opt, const std::string& storePath, std::string& error, bool* unwritable = nullptr);

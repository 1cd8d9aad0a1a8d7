/*
 * Turns the command line into an Options value and then checks, before a run starts, that the
 * files it will write can be written without destroying another file it uses. ParseOptions reads
 * the arguments one by one, and looks at combinations of options only after the last one.
 * CheckPaths works on the filled Options: it reduces each path to an Identity, so that two
 * spellings of one file compare equal, and probes each output by opening it. Both functions stop
 * at the first problem, put a message in `error` and return false.
 */
#include "app/Options.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The whole string must be the number. from_chars skips no blanks and takes no plus sign, and
// stopping early fails the `ptr == e` test: "12x" stops at the x. Empty text and a value too large
// for T fail through `ec`, and `out` then keeps its old value.
template <class T>
bool Number(const char* s, T& out) {
    const char* e = s + std::strlen(s);
    auto r = std::from_chars(s, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
// Exactly `count` whole numbers from 0 to `most`, separated by commas ("80,0,80,0").
bool CommaNumbers(const std::string& s, int* out, int count, int most) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const size_t comma = s.find(',', at);
        // A comma must follow every number but the last, which must have none. For a count of 3,
        // "1,2" fails at i = 1 for want of a comma, and "1,2,3,4" fails at i = 2 because one is
        // still there. An empty part, as in "1,,3", is refused by Number.
        if ((i < count - 1) != (comma != std::string::npos)) return false;
        const std::string part = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (!Number(part.c_str(), out[i]) || out[i] < 0 || out[i] > most) return false;
        at = comma == std::string::npos ? s.size() : comma + 1;
    }
    return true;
}
} // namespace

// Values go straight into `out` as they are read, so after a false return it may be partly filled.
// An option given twice keeps the later value.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
    bool setupGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the value and moves `i` past it, so the loop does not read it
        // as an option. Whatever stands there is taken, even text with dashes: "--input --gles"
        // gives the path "--gles".
        auto value = [&](const char*& v) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") out.help = true;
        else if (a == "--version") out.version = true;
        else if (a == "--headless") out.headless = true;
        else if (a == "--summary") out.summary = true;
        else if (a == "--dump-prefs") out.dumpPrefs = true;
        else if (a == "--gles") out.gles = true;
        else if (a == "--autoplay") out.autoplay = true;
        else if (a == "--record-input") {
            if (!value(v)) return false;
            out.recordInputPath = v;
            if (out.recordInputPath.empty()) return error = "--record-input needs a file path", false;
        }
        else if (a == "--trace") {
            if (!value(v)) return false;
            out.tracePath = v;
            if (out.tracePath.empty()) return error = "--trace needs a file path", false;
        }
        else if (a == "--autoplay-setup") {
            if (!value(v)) return false;
            // CommaNumbers stores each number before it checks the range, so it fills a local
            // array and `out` changes only when all three are good.
            int steps[3] = {0, 0, 0};
            if (!CommaNumbers(v, steps, 3, 16)) return error = "--autoplay-setup needs LEVEL,ENEMIES,DIFFICULTY: three whole numbers 0 to 16, e.g. 0,1,2", false;
            for (int k = 0; k < 3; ++k) out.autoplaySetup[k] = steps[k];
            // Remembered apart from the values, because 0,0,0 is also the default and could not
            // show that the option was given.
            setupGiven = true;
        }
        else if (a == "--preview") {
            if (!value(v)) return false;
            out.previewPath = v;
            if (out.previewPath.empty()) return error = "--preview needs a shot file", false;
        }
        else if (a == "--plan-map") {
            if (!value(v)) return false;
            out.planMapPath = v;
            if (out.planMapPath.empty()) return error = "--plan-map needs a level plan (levels/NAME.plan)", false;
        }
        else if (a == "--draw-last") {
            if (!value(v)) return false;
            // Values below 1 are refused, so the default -1 still means "not given" in the checks
            // after the loop.
            if (!Number(v, out.drawLast) || out.drawLast < 1) return error = "--draw-last needs a whole number >= 1", false;
        }
        else if (a == "--debug-draw") out.debugDraw = true;
        else if (a == "--scene") {
            if (!value(v)) return false;
            out.scene = v;
            if (out.scene.empty()) return error = "--scene needs a scene name", false;
        } else if (a == "--frames" || a == "--input-frames") {
            if (!value(v)) return false;
            // Both spellings fill the same field, and the flag is set anew each time, so the last
            // one given decides the count and what it counts. 0 is allowed; only a negative value
            // means no limit.
            if (!Number(v, out.frames) || out.frames < 0) return error = a + " needs a whole number >= 0", false;
            out.framesOfInput = a == "--input-frames";
        } else if (a == "--seed") {
            if (!value(v)) return false;
            // The seed is unsigned, and from_chars takes no minus sign for such a type, so "-1"
            // fails here instead of wrapping to a huge number.
            if (!Number(v, out.seed)) return error = "--seed needs a whole number >= 0", false;
        } else if (a == "--prefs") {
            if (!value(v)) return false;
            out.prefsPath = v;
            if (out.prefsPath.empty()) return error = "--prefs needs a path", false;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            // from_chars also reads "nan" and "inf" for a float. The negated comparison catches
            // NaN, for which every ordering test is false.
            if (!Number(v, out.dt) || !(out.dt > 0.f) || !std::isfinite(out.dt) || out.dt > 1.f)
                return error = "--dt needs seconds, more than 0 and at most 1", false;
        } else if (a == "--input") {
            if (!value(v)) return false;
            out.inputPath = v;
            if (out.inputPath.empty()) return error = "--input needs a file path", false;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            out.screenshotPath = v;
            if (out.screenshotPath.empty()) return error = "--screenshot needs a file path", false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            std::string s = v;
            auto x = s.find('x');
            int w = 0, h = 0;
            // Split at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves
            // "720x2", which Number refuses.
            if (x == std::string::npos || !Number(s.substr(0, x).c_str(), w) || !Number(s.substr(x + 1).c_str(), h) ||
                w < 1 || h < 1)
                return error = "--size needs WIDTHxHEIGHT in pixels, e.g. 1280x720", false;
            // Both limits are needed: 8192x8192 passes the side limit but has 67108864 pixels,
            // more than the 37748736 allowed.
            if (w > kMaxScreenSide || h > kMaxScreenSide || int64_t(w) * h > kMaxScreenPixels)
                return error = "--size " + s + " is too large: at most " + std::to_string(kMaxScreenSide) +
                               " pixels a side and " + std::to_string(kMaxScreenPixels) + " pixels in all (8192x4608)",
                       false;
            out.width = w;
            out.height = h;
        } else if (a == "--safe-area") {
            if (!value(v)) return false;
            // LEFT,TOP,RIGHT,BOTTOM pixels, as a phone reports its cut-out and corners.
            int edge[4] = {0, 0, 0, 0};
            if (!CommaNumbers(v, edge, 4, kMaxScreenSide)) return error = "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels, e.g. 80,0,80,0", false;
            // The option lists left, top, right, bottom, but safeInsets holds left, bottom, right,
            // top, so the second and fourth change places: "80,10,60,20" is stored as 80, 20, 60,
            // 10.
            out.safeInsets[0] = edge[0];
            out.safeInsets[1] = edge[3];
            out.safeInsets[2] = edge[2];
            out.safeInsets[3] = edge[1];
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    // Combinations are checked after the loop so that the order of options on the command line
    // does not matter.
    if (!out.recordInputPath.empty() && !out.autoplay) return error = "--record-input needs --autoplay", false;
    if (setupGiven && !out.autoplay) return error = "--autoplay-setup needs --autoplay", false;
    // A run of known length is one with a frame count or a shot file, so --preview stands in for
    // --frames here.
    if (out.drawLast >= 0 && (!out.headless || out.screenshotPath.empty() || (out.frames < 0 && out.previewPath.empty())))
        return error = "--draw-last needs --headless, --screenshot PATH and --frames N (it draws the last frames of a run of known length)", false;
    if (!out.planMapPath.empty() && out.screenshotPath.empty()) return error = "--plan-map needs --screenshot PATH for its picture", false;
    if (!out.planMapPath.empty() && (out.autoplay || !out.inputPath.empty() || !out.previewPath.empty() || out.drawLast >= 0))
        return error = "--plan-map draws a map and plays nothing: no --autoplay, --input, --preview or --draw-last with it", false;
    if (!out.previewPath.empty() && out.screenshotPath.empty()) return error = "--preview needs --screenshot PATH for its picture", false;
    if (!out.previewPath.empty() && (out.autoplay || !out.inputPath.empty()))
        return error = "--preview takes its still as the shot file says: no --autoplay or --input with it", false;
    return true;
}

namespace {
namespace fs = std::filesystem;

// Where a path really leads: symbolic links followed (also one whose target does not exist
// yet, which a write would create), then made canonical as far as the folders exist.
struct Identity {
    bool exists = false; // the path names an existing file (then dev and ino say which)
    dev_t dev = 0;
    ino_t ino = 0;
    // Decides only when neither file exists yet; existing files are compared by device and inode.
    fs::path canonical;
};

Identity Identify(const std::string& path) {
    Identity id;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    // Links are followed by hand, one at a time, because the last target may not exist. The limit
    // of 40 ends a loop of links that point at each other.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative target counts from the folder of the link, not from the working folder:
        // /a/link pointing to b.png leads to /a/b.png.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    // Resolves the part of the path that exists and tidies the rest as text, so a file still to be
    // made also gets a comparable path.
    id.canonical = fs::weakly_canonical(p, ec);
    if (ec) id.canonical = p.lexically_normal();
    return id;
}

// Device and inode find hard links, which have different paths. When just one of the two exists
// they cannot be the same file.
bool SameFile(const Identity& a, const Identity& b) {
    if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
    return !a.exists && !b.exists && a.canonical == b.canonical;
}

// Can the run write a file here at its end? Found out now by opening it for writing without
// changing it: an existing file is opened without truncating, a new one is made and removed.
bool Writable(const std::string& path, std::string& why) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a reader. O_NOFOLLOW makes a link
    // as the last part of the path fail with ELOOP, which is handled below by a second open that
    // follows it.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes the open fail if a file has appeared meanwhile, so the unlink below removes
        // only a file that this call created.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return true;
        }
    }
    if (fd < 0 && errno == ELOOP) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // a link to a file
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}
} // namespace

// Each output passes its tests in a fixed order: kind of file, clash with a kept file, clash with
// an earlier output, and last the probe that opens it. The probe can briefly create a file, so it
// comes after the tests that only look.
bool CheckPaths(const Options& opt, const std::string& storePath, std::string& error, bool* unwritable) {
    // Cleared first, so it is true only when the write probe failed and not for a clash or a wrong
    // kind of file.
    if (unwritable) *unwritable = false;
    struct Named {
        std::string option; // how the message names it
        std::string path;
    };
    const std::string store = opt.prefsPath.empty() ? "the preference store" : "the preference store of --prefs";
    std::vector<Named> kept; // files the run must never write over
    if (!storePath.empty()) {
        kept.push_back({store, storePath});
        // SQLite keeps its log beside the file it opened, the link's target for a link.
        std::error_code ec;
        // Side files are listed beside the given path and beside the resolved one. For a link
        // /a/p.db to /b/q.db that gives both /a/p.db-wal and /b/q.db-wal.
        const std::string real = fs::weakly_canonical(fs::absolute(storePath, ec), ec).string();
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            const std::string side = "the " + std::string(suffix) + " file of " + store;
            kept.push_back({side, storePath + suffix});
            if (!real.empty()) kept.push_back({side, real + suffix});
        }
    }
    if (!opt.inputPath.empty()) kept.push_back({"the file of --input", opt.inputPath});
    if (!opt.previewPath.empty()) kept.push_back({"the shot file of --preview", opt.previewPath});

    const Named outputs[] = {{"--record-input", opt.recordInputPath}, {"--screenshot", opt.screenshotPath},
                             {"--trace", opt.tracePath}};
    // Runs parallel to `outputs`: the loop finds its entry by position, so a new output needs a
    // line in both, in the same order.
    const char* const written[] = {"the recorded input", "the screenshot", "the trace"};
    // Holds pointers into `outputs`, which lives until the function returns.
    std::vector<std::pair<const Named*, Identity>> checked;
    for (const Named& out : outputs) {
        const char* what = written[&out - outputs];
        if (out.path.empty()) continue;
        const std::string head = out.option + " " + out.path;
        struct stat st {};
        // A failing stat is no error here: the file may simply not exist yet, and the write probe
        // reports real trouble.
        if (::stat(out.path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return error = head + " is a folder; it needs a file path", false;
            if (!S_ISREG(st.st_mode))
                return error = head + " is not a regular file (a pipe, device or socket); it needs a file path", false;
        }
        const Identity id = Identify(out.path);
        for (const Named& k : kept)
            if (SameFile(id, Identify(k.path)))
                return error = head + " is " + k.option + " (" + k.path + "); writing there would destroy it: give " +
                               out.option + " another path",
                       false;
        for (const auto& [other, otherId] : checked)
            if (SameFile(id, otherId))
                return error = head + " is the file " + other->option + " writes (" + other->path +
                               "); give them different paths",
                       false;
        std::string why;
        if (!Writable(out.path, why)) {
            if (unwritable) *unwritable = true;
            return error = out.option + ": cannot write " + what + " '" + out.path + "' (" + why + ")", false;
        }
        // The identity was taken before the probe and still holds, since a file the probe makes is
        // removed again. Two outputs that do not exist yet therefore meet in the comparison by
        // canonical path.
        checked.push_back({&out, id});
    }
    return true;
}

#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
template <class T>
bool Number(const char* s, T& out) {
    const char* e = s + std::strlen(s);
    auto r = std::from_chars(s, e, out);
    return r.ec == std::errc() && r.ptr == e;
}
} // namespace

bool ParseOptions(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
        else if (a == "--preview") {
            if (!value(v)) return false;
            out.previewPath = v;
            if (out.previewPath.empty()) return error = "--preview needs a shot file", false;
        }
        else if (a == "--draw-last") {
            if (!value(v)) return false;
            if (!Number(v, out.drawLast) || out.drawLast < 1) return error = "--draw-last needs a whole number >= 1", false;
        }
        else if (a == "--debug-draw") out.debugDraw = true;
        else if (a == "--scene") {
            if (!value(v)) return false;
            out.scene = v;
            if (out.scene.empty()) return error = "--scene needs a scene name", false;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!Number(v, out.frames) || out.frames < 0) return error = "--frames needs a whole number >= 0", false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!Number(v, out.seed)) return error = "--seed needs a whole number >= 0", false;
        } else if (a == "--prefs") {
            if (!value(v)) return false;
            out.prefsPath = v;
            if (out.prefsPath.empty()) return error = "--prefs needs a path", false;
        } else if (a == "--dt") {
            if (!value(v)) return false;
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
            if (x == std::string::npos || !Number(s.substr(0, x).c_str(), w) || !Number(s.substr(x + 1).c_str(), h) ||
                w < 1 || h < 1)
                return error = "--size needs WIDTHxHEIGHT in pixels, e.g. 1280x720", false;
            if (w > kMaxScreenSide || h > kMaxScreenSide || int64_t(w) * h > kMaxScreenPixels)
                return error = "--size " + s + " is too large: at most " + std::to_string(kMaxScreenSide) +
                               " pixels a side and " + std::to_string(kMaxScreenPixels) + " pixels in all (8192x4608)",
                       false;
            out.width = w;
            out.height = h;
        } else if (a == "--safe-area") {
            if (!value(v)) return false;
            // LEFT,TOP,RIGHT,BOTTOM pixels, as a phone reports its cut-out and corners.
            std::string s = v;
            int edge[4] = {0, 0, 0, 0};
            size_t at = 0;
            bool ok = true;
            for (int i = 0; i < 4 && ok; ++i) {
                size_t comma = s.find(',', at);
                if ((i < 3) != (comma != std::string::npos)) ok = false;
                else ok = Number(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str(), edge[i]) &&
                          edge[i] >= 0 && edge[i] <= kMaxScreenSide;
                at = comma == std::string::npos ? s.size() : comma + 1;
            }
            if (!ok) return error = "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels, e.g. 80,0,80,0", false;
            out.safeInsets[0] = edge[0];
            out.safeInsets[1] = edge[3];
            out.safeInsets[2] = edge[2];
            out.safeInsets[3] = edge[1];
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (!out.recordInputPath.empty() && !out.autoplay) return error = "--record-input needs --autoplay", false;
    if (out.drawLast >= 0 && (!out.headless || out.screenshotPath.empty() || (out.frames < 0 && out.previewPath.empty())))
        return error = "--draw-last needs --headless, --screenshot PATH and --frames N (it draws the last frames of a run of known length)", false;
    if (!out.previewPath.empty() && out.screenshotPath.empty()) return error = "--preview needs --screenshot PATH for its picture", false;
    if (!out.previewPath.empty() && (out.autoplay || !out.inputPath.empty()))
        return error = "--preview takes its still as the shot file says: no --autoplay or --input with it", false;
    return true;
}

// darkroom: the game. Opens a window where there is a display, or runs headless (--headless)
// with a fixed step, no window and silent audio, for tests, benchmarks and recorded demos.
// A headless run makes no GL context unless --screenshot asks for a picture (then it draws into
// a hidden offscreen window at --size).
//
// Mouse look on the desktop: hold the right mouse button, or press Tab to keep it on (Tab again
// or Escape lets the pointer go). Either way the pointer is captured and mouse motion turns the
// view.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/Platform.h"
#include "app/PreviewShot.h"
#include "app/Trace.h"
#include "app/bot/AutoPlayer.h"
#include "engine/Engine.h"
#include "engine/core/CacheFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/input/InputScript.h"
#include "engine/level/PlanMap.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderSystem.h"
#include "engine/scene/SceneManager.h"
#include "game/observe/RunView.h"

using namespace dr;

// What the frame loop uses outlives main's own frame on the web, where the browser runs the loop
// after main has handed it over (see app/Platform.h); a desktop keeps them as plain locals.
#ifdef __EMSCRIPTEN__
#define DR_LOOP_KEPT static
#else
#define DR_LOOP_KEPT
#endif

namespace {

// Wall-clock milliseconds of each frame of the run: mean, median, 99th percentile (nearest
// rank) and worst; null when no frame ran.
nlohmann::json FrameMsSummary(std::vector<double> ms) {
    if (ms.empty()) return nullptr;
    double sum = 0;
    for (double v : ms) sum += v;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        size_t i = size_t(std::ceil(p * double(ms.size())));
        return ms[std::clamp<size_t>(i, 1, ms.size()) - 1];
    };
    return {{"mean", sum / double(ms.size())}, {"p50", rank(0.5)}, {"p99", rank(0.99)}, {"max", ms.back()}};
}

// What the GPU was asked to draw in each drawn frame.
struct DrawnFrame {
    int drawCalls = 0;     // all of them: 3D items, full-screen passes, user interface batches
    int meshDrawCalls = 0; // 3D items
    int64_t triangles = 0;
};

// Mean and largest of each count over the drawn frames; null when no frame was drawn (a
// headless run without --screenshot draws nothing).
nlohmann::json DrawSummary(const std::vector<DrawnFrame>& frames) {
    if (frames.empty()) return nullptr;
    auto stat = [&](auto field) {
        double sum = 0, most = 0;
        for (const DrawnFrame& f : frames) {
            sum += double(f.*field);
            most = std::max(most, double(f.*field));
        }
        return nlohmann::json{{"mean", sum / double(frames.size())}, {"max", most}};
    };
    return {{"frames", frames.size()},
            {"drawCalls", stat(&DrawnFrame::drawCalls)},
            {"meshDrawCalls", stat(&DrawnFrame::meshDrawCalls)},
            {"triangles", stat(&DrawnFrame::triangles)}};
}

// The last level run of this launch, kept after the level is left so the summary can still say
// how it went once the player is back in the menu.
struct RunRecord {
    bool seen = false;
    std::string scene;
    std::string run = "playing"; // playing, won, dead
    int picturesCollected = 0;
    int picturesNeeded = 0;
    double startTime = 0.0;      // game time of its first frame
    double endTime = -1.0;       // game time it was won or lost; -1 while playing
    bool left = false;           // the level has been closed
    int xpEarned = 0;            // booked by its end panel's exit (handover::kPlusXp), once left

    void Watch(Engine& engine, const RunView& view) {
        const RunPhase phase = view.Phase();
        const bool inLevel = phase == RunPhase::Intro || phase == RunPhase::Playing || phase == RunPhase::Won || phase == RunPhase::Dead;
        if (!inLevel) {
            if (seen && !left) {
                left = true;
                Prefs& prefs = engine.GetPrefs();
                if (run != "playing" && prefs.GetInt(handover::kReturnFromGame) == 1) xpEarned = prefs.GetInt(handover::kPlusXp);
            }
            return;
        }
        const std::string name = view.SceneName();
        if (!seen || left || name != this->scene) *this = RunRecord{true, name, "playing", 0, 0, engine.GetTime().time};
        picturesCollected = view.PicturesFound();
        picturesNeeded = view.PicturesNeeded();
        if (run == "playing" && (phase == RunPhase::Won || phase == RunPhase::Dead)) {
            run = RunPhaseName(phase);
            endTime = engine.GetTime().time;
        }
    }
    // Game seconds from the level's first frame to the end of the run (or until now).
    double TimeTaken(const Engine& engine) const { return (endTime >= 0 ? endTime : engine.GetTime().time) - startTime; }
};

nlohmann::json Summary(Engine& engine, const RunView& view, const RunRecord& record, const std::vector<double>& frameMs,
                       const std::vector<DrawnFrame>& drawn) {
    nlohmann::json j;
    j["scene"] = engine.Scenes().ActiveName();
    j["frames"] = engine.GetTime().frameCount;
    j["inputFrames"] = engine.InputFrame(); // recorded input's frame number (loads hold it)
    j["time"] = engine.GetTime().time;
    j["unscaledTime"] = engine.GetTime().unscaledTime;
    j["xp"] = engine.GetPrefs().GetInt("XP");
    const RunPhase phase = view.Phase();
    if (phase == RunPhase::Intro || phase == RunPhase::Playing || phase == RunPhase::Won || phase == RunPhase::Dead) {
        j["picturesCollected"] = view.PicturesFound();
        j["picturesNeeded"] = view.PicturesNeeded();
        j["run"] = phase == RunPhase::Won || phase == RunPhase::Dead ? RunPhaseName(phase) : "playing";
    }
    // The run: as it stands in the level, or as it ended once the level is left.
    if (record.seen) {
        if (!j.contains("run")) {
            j["run"] = record.run;
            j["picturesCollected"] = record.picturesCollected;
            j["picturesNeeded"] = record.picturesNeeded;
        }
        j["runScene"] = record.scene;
        j["runTime"] = record.TimeTaken(engine);
        j["xpEarned"] = record.xpEarned;
    }
    if (const PlayerView* player = view.Player()) {
        const Vec3 p = player->position;
        j["player"] = {p.x, p.y, p.z};
        // Where it looks: yaw 0..360 (0 along +Z, 90 along +X) and pitch (up positive), degrees.
        j["look"] = {player->yaw, player->pitch};
    }
    nlohmann::json enemies = nlohmann::json::array();
    for (const EnemyView& e : view.Enemies()) {
        if (!e.awake) continue;
        enemies.push_back({{"name", e.name}, {"position", {e.position.x, e.position.y, e.position.z}}, {"state", e.state}});
    }
    if (!enemies.empty()) j["enemies"] = enemies;
    // The whole state as one number (positions, states, the store): a replay of the same run
    // ends on the same one.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(StateHash(view)));
    j["stateHash"] = hash;
    j["frameMs"] = FrameMsSummary(frameMs);
    j["draw"] = DrawSummary(drawn);
    return j;
}

void PrintSummary(Engine& engine, const RunView& view, const RunRecord& record, const std::vector<double>& frameMs,
                  const std::vector<DrawnFrame>& drawn) {
    std::cout << Summary(engine, view, record, frameMs, drawn).dump() << std::endl;
}

// Mouse look: captured while the right button is held, or held on by Tab (see the top).
class MouseLook {
public:
    MouseLook(Engine& engine, RenderContext& context) : m_engine(engine), m_context(context) {}

    void OnEvent(const PlatformEvent& e) {
        if (e.type == PlatformEventType::MouseButtonDown && e.button == MouseButton::Right) m_held = true;
        else if (e.type == PlatformEventType::MouseButtonUp && e.button == MouseButton::Right) m_held = false;
        else if (e.type == PlatformEventType::KeyDown && !e.repeat && e.key == "Tab") m_locked = !m_locked;
        else if (e.type == PlatformEventType::KeyDown && e.key == "Escape") m_locked = false;
        else return;
        m_engine.Router().SetMouseLook(m_locked);
        const bool capture = m_locked || m_held;
        if (capture != m_context.RelativeMouse() && !m_context.IsOffscreen()) m_context.SetRelativeMouse(capture);
    }

private:
    Engine& m_engine;
    RenderContext& m_context;
    bool m_held = false;
    bool m_locked = false;
};

// Only looks: a damaged or missing store is reported, never repaired or created.
int DumpPrefs(const Options& opt) {
    std::vector<PrefEntry> entries;
    std::string error, note;
    const std::string path = opt.prefsPath.empty() ? Prefs::DefaultPath(&note) : opt.prefsPath;
    if (path.empty()) {
        std::cerr << "darkroom: " << note << "\n";
        return 1;
    }
    if (!Prefs::ReadOnly(path, entries, error)) {
        std::cerr << "darkroom: " << error << "\n";
        return 1;
    }
    for (const PrefEntry& e : entries) std::cout << e.ToString() << "\n";
    return 0;
}


// The end of a run: the summary, the recorded input, the scenes closed; the exit status.
int Finish(Engine& engine, const RunView& view, const Options& opt, const RunRecord& record,
           const std::vector<double>& frameMs, const std::vector<DrawnFrame>& drawn, AutoPlayer* bot,
           RunTrace& trace, bool screenshotMissed, bool screenshotFailed) {
    std::string error;
    if (opt.summary) PrintSummary(engine, view, record, frameMs, drawn);
    if (!trace.Close(error)) {
        std::cerr << "darkroom: " << error << "\n";
        engine.Scenes().CloseAll();
        return 1;
    }
    if (bot && !opt.recordInputPath.empty() && !bot->WriteScript(opt.recordInputPath, error)) {
        std::cerr << "darkroom: " << error << "\n";
        engine.Scenes().CloseAll();
        return 1;
    }
    engine.Scenes().CloseAll();
    if (screenshotMissed) return 1;
    if (screenshotFailed) {
        std::cerr << "darkroom: cannot write the screenshot '" << opt.screenshotPath << "'\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    DR_LOOP_KEPT Options opt;
    DR_LOOP_KEPT std::string error;
    if (!ParseOptions(argc, argv, opt, error)) {
        std::cerr << "darkroom: " << error << "\n" << "Try 'darkroom --help'.\n";
        return 2;
    }
    if (opt.help) {
        std::cout << kUsage;
        return 0;
    }
    if (opt.version) {
        std::cout << "Darkroom " << DR_VERSION << "\n";
        return 0;
    }
    if (opt.dumpPrefs) return DumpPrefs(opt);
    // The platform's own settings (the browser's store, its screen) before anything uses them.
    Platform::Prepare(opt);
    // Where progress is kept, and no output of the run on top of it or of an input.
    std::string storeNote;
    const std::string storePath = opt.prefsPath.empty() ? Prefs::DefaultPath(&storeNote) : opt.prefsPath;
    bool unwritable = false;
    if (!CheckPaths(opt, storePath, error, &unwritable)) {
        std::cerr << "darkroom: " << error << "\n";
        return unwritable ? 1 : 2; // as when a write at the end failed; a clash is a wrong option
    }
    // The assets: DARKROOM_ASSETS, else the built-in folder, else beside the executable (a copied
    // or installed build).
    if (!Assets::Locate(error)) {
        std::cerr << "darkroom: " << error << "\n";
        return 2;
    }

    // A plan's map for review: drawn on the CPU, written, done.
    if (!opt.planMapPath.empty()) {
        PlanMapImage map;
        if (!MakePlanMap(opt.planMapPath, map, error)) {
            std::cerr << "darkroom: " << error << "\n";
            return 2;
        }
        Bitmap picture;
        picture.width = map.width;
        picture.height = map.height;
        picture.pixels = std::move(map.rgba);
        if (!picture.WritePng(opt.screenshotPath)) {
            std::cerr << "darkroom: cannot write the map '" << opt.screenshotPath << "'\n";
            return 1;
        }
        return 0;
    }

    // Headless, every message is a line on standard output.
    if (opt.headless) Log::PrintToStdout();
    else Log::SetSink([](LogLevel, const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });

    // A still for the menu: the shot names the scene and how many frames lead up to it.
    DR_LOOP_KEPT std::unique_ptr<PreviewStage> preview;
    if (!opt.previewPath.empty()) {
        PreviewShot shot;
        if (!PreviewShot::Load(opt.previewPath, shot, error)) {
            std::cerr << "darkroom: " << error << "\n";
            return 2;
        }
        opt.scene = shot.scene;
        if (opt.frames < 0) opt.frames = shot.frames;
        preview = std::make_unique<PreviewStage>(std::move(shot));
    }

    DR_LOOP_KEPT InputScript script;
    if (!opt.inputPath.empty() && !InputScript::Load(opt.inputPath, script, error)) {
        std::cerr << "darkroom: " << error << "\n";
        return 2;
    }

    DR_LOOP_KEPT EngineConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    if (!storeNote.empty()) Log::Warning("Prefs: " + storeNote);
    config.prefsPath = storePath;
    config.screenWidth = opt.width;
    config.screenHeight = opt.height;
    config.cacheDir = CacheFolder::DefaultPath();
    DR_LOOP_KEPT Engine engine(config);
    if (storePath.empty()) engine.GetPrefs().NoteNotSaving("no home folder is known");
    engine.SetSafeInsets(Vec4(opt.safeInsets[0], opt.safeInsets[1], opt.safeInsets[2], opt.safeInsets[3]));
    engine.Router().SetScript(std::move(script));
    engine.GetDebugDraw().SetEnabled(opt.debugDraw);
    DR_LOOP_KEPT std::unique_ptr<AutoPlayer> bot;
    if (opt.autoplay) {
        // The autoplayer's numbers, checked before anything runs.
        BotTuning tuning;
        if (!LoadTuning(tuning, error)) {
            std::cerr << "darkroom: " << error << "\n";
            return 2;
        }
        bot = std::make_unique<AutoPlayer>(engine, tuning);
        bot->ChooseSetup(opt.autoplaySetup[0], opt.autoplaySetup[1], opt.autoplaySetup[2]);
    }
    DR_LOOP_KEPT RunTrace trace;
    if (!opt.tracePath.empty() && !trace.Open(opt.tracePath, error)) {
        std::cerr << "darkroom: " << error << "\n";
        return 1;
    }
    DR_LOOP_KEPT RunRecord record;
    DR_LOOP_KEPT const std::unique_ptr<RunView> view = ViewOfRun(engine);

    // A window for a normal run; a hidden offscreen one when a headless run wants a screenshot.
    // The renderer goes before the context and after the scenes (closed below).
    DR_LOOP_KEPT std::unique_ptr<RenderContext> context;
    DR_LOOP_KEPT std::unique_ptr<Renderer> renderer;
    const bool wantScreenshot = !opt.screenshotPath.empty();
    if (!opt.headless || wantScreenshot) {
        RenderOptions ro;
        ro.width = opt.width;
        ro.height = opt.height;
        ro.offscreen = opt.headless;
        ro.vsync = !opt.headless;
        ro.resizable = !opt.headless;
        ro.gles = opt.gles;
        context = RenderContext::Create(ro);
        if (context) renderer = Renderer::Create(*context);
        if (!renderer) {
            renderer.reset();
            context.reset();
            if (wantScreenshot) {
                std::cerr << "darkroom: --screenshot needs an OpenGL 3.3 or OpenGL ES 3.0 context and none could be made\n";
                return 1;
            }
            Log::Warning("Darkroom: no window could be opened; running headless");
            opt.headless = true;
        } else {
            const glm::ivec2 size = context->Size();
            engine.SetScreenSize(size.x, size.y);
            if (opt.drawLast < 0) AttachRenderer(engine, *renderer);
        }
    }
    // Platform events come from a real window only; a headless run stays deterministic.
    RenderContext* window = opt.headless ? nullptr : context.get();
    DR_LOOP_KEPT std::unique_ptr<MouseLook> mouseLook;
    if (window) mouseLook = std::make_unique<MouseLook>(engine, *window);
    if (wantScreenshot && opt.frames == 0) Log::Warning("Darkroom: --frames 0 draws no frame; no screenshot is written");

    if (!engine.Scenes().OpenNow(opt.scene)) {
        std::cerr << "darkroom: cannot open the scene '" << opt.scene << "'\n";
        return 1;
    }
    if (preview && !preview->Set(engine, error)) {
        std::cerr << "darkroom: " << opt.previewPath << ": " << error << "\n";
        engine.Scenes().CloseAll();
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int64_t frames = 0;
    bool screenshotFailed = false;
    bool screenshotMissed = false;
    bool drawing = opt.drawLast < 0;
    DR_LOOP_KEPT std::vector<PlatformEvent> events;
    DR_LOOP_KEPT std::vector<double> frameMs; // wall-clock cost of each loop turn, for --summary
    DR_LOOP_KEPT std::vector<DrawnFrame> drawn; // what each drawn frame asked of the GPU, for --summary
    // One turn of the frame loop; false once the run is over. The platform runs it: a plain loop
    // on a desktop, the browser's animation frames on the web (where `fixedStep` asks for the
    // headless step instead of real time, for a fast run that skips drawing).
    auto turn = [&](bool fixedStep) {
        // The frames run so far, or recorded input's (--input-frames).
        auto counted = [&] { return opt.framesOfInput ? engine.InputFrame() : frames; };
        if (engine.QuitRequested() || (opt.frames >= 0 && counted() >= opt.frames)) return false;
        const auto frameStart = Clock::now();
        float step = opt.dt;
        if (window) {
            events.clear();
            window->PollEvents(events);
            for (const PlatformEvent& e : events) {
                if (e.type == PlatformEventType::WindowResized) engine.SetScreenSize(e.width, e.height);
                mouseLook->OnEvent(e);
                engine.Router().Push(e);
            }
            auto now = Clock::now();
            // Real time, clamped so a stall (a breakpoint, a dragged window) is not one huge step.
            if (!fixedStep) step = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
            last = now;
        }
        // --draw-last: drawing starts with the first of the last frames (what came before only
        // moved the game on; nothing drawn is carried from one frame to the next).
        const int64_t coming = opt.framesOfInput ? engine.NextInputFrame() - 1 : frames;
        if (renderer && opt.drawLast >= 0 && !drawing && coming >= opt.frames - opt.drawLast) {
            AttachRenderer(engine, *renderer);
            drawing = true;
        }
        if (bot) bot->BeforeFrame(step);
        if (preview) preview->Hold(engine);
        engine.Frame(step);
        record.Watch(engine, *view);
        trace.Frame(*view, frames);
        ++frames;
        if (opt.summary && renderer && drawing && engine.ActiveScene()) {
            const FrameStats& st = renderer->Stats();
            drawn.push_back({st.TotalDrawCalls(), st.drawCalls, st.triangles});
        }
        // The picture is read before Present (the back buffer is undefined after it).
        const bool lastFrame = engine.QuitRequested() || (opt.frames >= 0 && counted() >= opt.frames);
        if (wantScreenshot && renderer && lastFrame && !drawing) {
            std::cerr << "darkroom: the run ended at frame " << frames << ", before the frames --draw-last draws; no screenshot is written\n";
            screenshotMissed = true;
        } else if (wantScreenshot && renderer && lastFrame) {
            Bitmap picture = renderer->ReadPixels();
            // A still for the menu is drawn as a sprite there: opaque, whatever the frame's alpha.
            if (preview)
                for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
            if (!picture.WritePng(opt.screenshotPath)) screenshotFailed = true;
        }
        if (context) context->Present();
        // The player's frame cap (against heat and battery): a window waits out the rest of the
        // frame's share of a second. Headless runs go as fast as they can.
        if (window && engine.display.frameRateCap > 0 && Platform::kBlockingLoop)
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(1000000 / engine.display.frameRateCap));
        if (opt.summary) frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        return true;
    };
    PlatformLoop loop;
    loop.engine = &engine;
    loop.turn = turn;
    loop.summary = [&] { return Summary(engine, *view, record, frameMs, drawn).dump(); };
    loop.finish = [&] { return Finish(engine, *view, opt, record, frameMs, drawn, bot.get(), trace, screenshotMissed, screenshotFailed); };
    return Platform::Run(loop);
}



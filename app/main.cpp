// darkroom: the game. Opens a window where there is a display, or runs headless (--headless)
// with a fixed step, no window and silent audio, for tests, benchmarks and recorded demos.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Options.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"

using namespace dr;

namespace {

void PrintSummary(Engine& engine) {
    nlohmann::json j;
    j["scene"] = engine.Scenes().ActiveName();
    j["frames"] = engine.GetTime().frameCount;
    j["time"] = engine.GetTime().time;
    j["unscaledTime"] = engine.GetTime().unscaledTime;
    j["xp"] = engine.GetPrefs().GetInt("XP");
    if (Scene* scene = engine.ActiveScene())
        if (auto* game = scene->FindFirst<GameControll>()) {
            j["picturesCollected"] = game->m_currenPicturestCount;
            j["picturesNeeded"] = game->m_needPicturesCount;
            j["run"] = game->HasWon() ? "won" : game->IsDead() ? "dead" : "playing";
        }
    std::cout << j.dump() << std::endl;
}

int DumpPrefs(const Options& opt) {
    Prefs prefs(opt.prefsPath.empty() ? Prefs::DefaultPath() : opt.prefsPath);
    for (const PrefEntry& e : prefs.All()) std::cout << e.ToString() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string error;
    if (!ParseOptions(argc, argv, opt, error)) {
        std::cerr << "darkroom: " << error << "\n" << "Try 'darkroom --help'.\n";
        return 2;
    }
    if (opt.help) {
        std::cout << kUsage;
        return 0;
    }
    if (opt.dumpPrefs) return DumpPrefs(opt);

    // Headless, every message is a line on standard output.
    if (opt.headless) Log::PrintToStdout();
    else Log::SetSink([](LogLevel, const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });

    InputScript script;
    if (!opt.inputPath.empty() && !InputScript::Load(opt.inputPath, script, error)) {
        std::cerr << "darkroom: " << error << "\n";
        return 2;
    }

    EngineConfig config;
    config.headless = opt.headless;
    config.seed = opt.seed;
    config.prefsPath = opt.prefsPath.empty() ? Prefs::DefaultPath() : opt.prefsPath;
    config.screenWidth = opt.width;
    config.screenHeight = opt.height;
    Engine engine(config);
    engine.Router().SetScript(std::move(script));

    std::unique_ptr<RenderContext> window;
    if (!opt.headless) {
        RenderOptions ro;
        ro.width = opt.width;
        ro.height = opt.height;
        window = RenderContext::Create(ro);
        if (!window) {
            Log::Warning("Darkroom: no window could be opened; running headless");
            opt.headless = true;
        }
    }

    if (!engine.Scenes().OpenNow(opt.scene)) {
        std::cerr << "darkroom: cannot open the scene '" << opt.scene << "'\n";
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int64_t frames = 0;
    std::vector<PlatformEvent> events;
    while (!engine.QuitRequested() && (opt.frames < 0 || frames < opt.frames)) {
        float step = opt.dt;
        if (window) {
            events.clear();
            window->PollEvents(events);
            for (const PlatformEvent& e : events) {
                if (e.type == PlatformEventType::WindowResized) engine.SetScreenSize(e.width, e.height);
                engine.Router().Push(e);
            }
            auto now = Clock::now();
            // Real time, clamped so a stall (a breakpoint, a dragged window) is not one huge step.
            step = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
            last = now;
        }
        engine.Frame(step);
        ++frames;
        if (window) window->Present();
    }

    if (opt.summary) PrintSummary(engine);
    engine.Scenes().CloseAll();
    return 0;
}

// A monkey plays every shipped scene: seeded random taps, drags, axes and buttons fed through the
// same path as recorded input, for a few minutes of game time per scene. Nothing may crash or
// trip the sanitizers, every object keeps a finite position, and a scene's object count stays
// flat once it has warmed up (objects and components).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/InputScript.h"
#include "engine/scene/SceneManager.h"

namespace dr::test {
namespace {

constexpr float kStep = 1.f / 60.f;
constexpr int64_t kFrames = 10800;       // three minutes of game time per scene
constexpr int64_t kWarmUp = kFrames / 3; // scenes reach their working size by then
constexpr size_t kObjectSlack = 64;      // one-shot sounds, flying papers and the like

// Random input for frames [first, last]: mostly plausible, now and then absurd.
InputScript Monkey(uint64_t seed, int64_t first, int64_t last, int width, int height) {
    std::mt19937_64 rng(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const char* axes[] = {"Horizontal", "Vertical", "Mouse X", "Mouse Y"};
    const char* buttons[] = {"Interact", "Run", "Crouch", "Pause"};
    const float absurd[] = {1e38f, -1e38f, 1e6f, -3.f, 3.f};
    InputScript script;
    auto add = [&](InputEvent e) { script.events.push_back(std::move(e)); };
    int64_t dragEnd = 0;
    float dragX = 0, dragY = 0;
    for (int64_t f = first; f <= last; ++f) {
        InputEvent e;
        e.frame = f;
        if (f < dragEnd) {
            dragX = std::clamp(dragX + uniform(-40, 40), 0.f, float(width));
            dragY = std::clamp(dragY + uniform(-40, 40), 0.f, float(height));
            e.kind = f + 1 == dragEnd ? InputEvent::Kind::Up : InputEvent::Kind::Move;
            e.x = dragX, e.y = dragY, e.pointerId = 1;
            add(e);
        } else if (chance(0.02)) {
            dragEnd = f + 5 + static_cast<int64_t>(rng() % 40);
            dragX = uniform(0, float(width)), dragY = uniform(0, float(height));
            e.kind = InputEvent::Kind::Down;
            e.x = dragX, e.y = dragY, e.pointerId = 1;
            add(e);
        }
        if (chance(0.05)) {
            InputEvent t = {};
            t.frame = f;
            t.kind = InputEvent::Kind::Tap;
            t.x = uniform(0, float(width)), t.y = uniform(0, float(height));
            add(t);
        }
        if (chance(0.05)) {
            InputEvent a = {};
            a.frame = f;
            a.kind = InputEvent::Kind::Axis;
            a.name = axes[rng() % std::size(axes)];
            a.value = chance(0.05) ? absurd[rng() % std::size(absurd)] : uniform(-1, 1) * (a.name[0] == 'M' ? 20.f : 1.f);
            add(a);
        }
        if (chance(0.02)) {
            InputEvent b = {};
            b.frame = f;
            b.kind = chance(0.5) ? InputEvent::Kind::Press : InputEvent::Kind::Release;
            b.name = buttons[rng() % std::size(buttons)];
            add(b);
        }
    }
    return script;
}

std::vector<std::string> ShippedScenes() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::string(DR_ASSETS_DIR) + "/scenes"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MonkeyTest : public ::testing::TestWithParam<std::string> {};

TEST_P(MonkeyTest, RandomInputBreaksNothing) {
    const std::string start = GetParam();
    Log::ClearHistory();
    // Largest object and component counts of each scene during the warm-up.
    std::map<std::string, std::pair<size_t, size_t>> warm;
    int64_t played = 0;
    uint64_t seed = std::hash<std::string>{}(start);
    int programs = 0;
    std::map<std::string, int64_t> framesIn; // frames spent in each scene
    // A tap on the menu's Quit ends a program; the monkey then starts another one.
    while (played < kFrames) {
        EngineConfig config;
        config.seed = seed;
        Engine engine(config);
        ASSERT_TRUE(engine.Scenes().OpenNow(start)) << start;
        engine.Router().SetScript(Monkey(seed++, 1, kFrames - played, config.screenWidth, config.screenHeight));
        ++programs;
        for (; played < kFrames && !engine.QuitRequested(); ++played) {
            engine.Frame(kStep);
            Scene* scene = engine.ActiveScene();
            ASSERT_NE(scene, nullptr);
            ++framesIn[scene->Name()];
            if (played % 15 != 0) continue;
            size_t objects = 0;
            bool finite = true;
            std::string where;
            scene->Walk([&](Object& o) {
                ++objects;
                Vec3 p = o.Position();
                if (finite && !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) {
                    finite = false;
                    where = o.Name();
                }
                return true;
            });
            ASSERT_TRUE(finite) << "'" << where << "' in " << scene->Name() << " left the world at frame " << played;
            auto& [mostObjects, mostComponents] = warm[scene->Name()];
            const size_t components = scene->ComponentCount();
            if (played < kWarmUp) {
                mostObjects = std::max(mostObjects, objects);
                mostComponents = std::max(mostComponents, components);
            } else if (mostObjects > 0) {
                ASSERT_LE(objects, mostObjects + kObjectSlack) << scene->Name() << " keeps growing at frame " << played;
                ASSERT_LE(components, mostComponents + 4 * kObjectSlack)
                    << scene->Name() << " keeps growing at frame " << played;
            }
        }
    }
    std::string visited;
    for (const auto& [name, frames] : framesIn) visited += " " + name + ":" + std::to_string(frames);
    RecordProperty("visited", visited);
    std::printf("%s: %d program(s), frames per scene%s\n", start.c_str(), programs, visited.c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenes, MonkeyTest, ::testing::ValuesIn(ShippedScenes()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace dr::test

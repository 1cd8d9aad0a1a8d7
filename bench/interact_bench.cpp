// What the interaction ray costs a frame in the shipped level, headless, one thread:
//   BM_InteractAim_Nothing   the view ray through the screen centre with nothing usable in reach
//                            (the lobby's far wall): what the reticle pays every frame
//   BM_InteractAim_Door      the same with the plain door in reach (a hit, then the door's state)
//   BM_InteractPressCheck    a press of "Interact" landing on the world: the HUD check under the
//                            centre plus the ray (paid only in a frame with a press)
//   BM_Level1Frame_Reticle   a whole idle Level1 frame, reticle included, for scale
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/player/PlayerController.h"

namespace {

constexpr float kDt = 1.f / 60.f;

struct Level {
    std::unique_ptr<dr::Engine> engine;
    dr::Interact* interact = nullptr;
    dr::PlayerController* player = nullptr;
};

Level OpenLevel1() {
    dr::Log::SetSink(nullptr);
    Level l;
    dr::EngineConfig config; // headless, preferences in memory, 1280 x 720
    l.engine = std::make_unique<dr::Engine>(config);
    if (!l.engine->Scenes().OpenNow("Level1")) return {};
    dr::Scene& s = *l.engine->ActiveScene();
    if (dr::Object* enemies = s.FindPath("Enemies")) enemies->SetActive(false);
    auto* gc = s.FindFirst<dr::GameControll>();
    l.interact = s.FindFirst<dr::Interact>();
    l.player = s.FindFirst<dr::PlayerController>();
    if (!gc || !l.interact || !l.player) return {};
    gc->SkipCutscene();
    for (int i = 0; i < 120; ++i) l.engine->Frame(kDt);
    return l;
}

void FaceThePlainDoor(Level& l) {
    dr::Scene& s = *l.engine->ActiveScene();
    const dr::Object& door = *s.FindPath("Doors/door_plain");
    dr::Object& p = l.player->GetObject();
    dr::Vec3 at = door.Position() + door.Forward() * 1.4f;
    at.y = p.Position().y;
    p.SetPosition(at);
    p.SetRotation(door.Rotation() * dr::AngleAxis(180.f, dr::kUp));
    l.engine->Frame(kDt);
}

void BM_InteractAim_Nothing(benchmark::State& state) {
    Level l = OpenLevel1();
    if (!l.engine) {
        state.SkipWithError("Level1 did not open");
        return;
    }
    int usable = 0;
    for (auto _ : state) {
        dr::InteractAim aim = l.interact->Aim();
        usable += aim.action != dr::InteractAction::None;
        benchmark::DoNotOptimize(aim);
    }
    state.counters["usable"] = usable;
}
BENCHMARK(BM_InteractAim_Nothing)->Unit(benchmark::kMicrosecond);

void BM_InteractAim_Door(benchmark::State& state) {
    Level l = OpenLevel1();
    if (!l.engine) {
        state.SkipWithError("Level1 did not open");
        return;
    }
    FaceThePlainDoor(l);
    int usable = 0;
    for (auto _ : state) {
        dr::InteractAim aim = l.interact->Aim();
        usable += aim.action != dr::InteractAction::None;
        benchmark::DoNotOptimize(aim);
    }
    state.counters["usable"] = usable > 0;
}
BENCHMARK(BM_InteractAim_Door)->Unit(benchmark::kMicrosecond);

void BM_InteractPressCheck(benchmark::State& state) {
    Level l = OpenLevel1();
    if (!l.engine) {
        state.SkipWithError("Level1 did not open");
        return;
    }
    dr::Scene& s = *l.engine->ActiveScene();
    auto* ui = s.FindSystem<dr::UiSystem>();
    const dr::Vec2 centre = l.interact->AimPoint();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui ? ui->HitTest(centre) : nullptr);
        benchmark::DoNotOptimize(l.interact->AimAt(centre));
    }
}
BENCHMARK(BM_InteractPressCheck)->Unit(benchmark::kMicrosecond);

void BM_Level1Frame_Reticle(benchmark::State& state) {
    Level l = OpenLevel1();
    if (!l.engine) {
        state.SkipWithError("Level1 did not open");
        return;
    }
    for (auto _ : state) l.engine->Frame(kDt);
}
BENCHMARK(BM_Level1Frame_Reticle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

#include "app/bot/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/bot/BotState.h"
#include "app/bot/Doors.h"
#include "app/bot/Flight.h"
#include "app/bot/Goals.h"
#include "app/bot/Perception.h"
#include "app/bot/Walking.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "game/observe/RunView.h"

namespace dr {

using namespace bot;

namespace {

// The first active button of that name (on that panel), if any.
const ButtonView* FindButton(const std::vector<ButtonView>& buttons, std::string_view name, std::optional<Panel> panel = {}) {
    for (const ButtonView& b : buttons)
        if (b.name == name && (!panel || b.panel == *panel)) return &b;
    return nullptr;
}

} // namespace

AutoPlayer::AutoPlayer(Engine& engine) : AutoPlayer(engine, BotTuning{}) {}

AutoPlayer::AutoPlayer(Engine& engine, const BotTuning& tuning)
    : m_engine(engine), m_tuning(tuning), m_view(ViewOfRun(engine)),
      m_input([&engine](const InputEvent& e) { engine.Router().Feed(e); }) {}

AutoPlayer::~AutoPlayer() = default;

bool AutoPlayer::WriteScript(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    if (!out) return error = path + ": cannot write the input file", false;
    out << "# Recorded by darkroom --autoplay --seed " << m_engine.Config().seed
        << ": one run from the start scene; replay it with --input and the same --seed.\n";
    for (const InputEvent& e : Script().events) out << InputScript::Format(e) << "\n";
    out.flush();
    if (!out) return error = path + ": cannot write the input file", false;
    return true;
}

void AutoPlayer::BeforeFrame(float step) {
    // Its events are written by recorded input's frame number, which a scene load holds still.
    m_input.BeginFrame(m_engine.NextInputFrame());
    if (m_done) return;
    const ThingId scene = m_view->SceneId();
    if (!scene) return;
    const std::string name = m_view->SceneName();
    if (!m_sceneSeen || scene != m_sceneId || name != m_sceneName) {
        m_sceneSeen = true;
        m_sceneId = scene;
        m_sceneName = name;
        m_sceneFrames = 0;
        m_level.reset();
        m_input.ReleaseSticks(); // let go of the sticks between scenes
    }
    ++m_sceneFrames;
    const RunPhase phase = m_view->Phase();
    if (phase == RunPhase::Menu) {
        Menu();
    } else if (phase == RunPhase::None) {
        m_activity = "loading";
        if (!m_playedLevel && m_startTapped) m_loading = true;
    } else if (const PlayerView* player = m_view->Player()) {
        m_playedLevel = true;
        const float dt = step * m_engine.GetTime().timeScale;
        if (!Panels(*player, dt)) PlayLevel(*player, dt);
    } else {
        m_playedLevel = true;
    }
}

void AutoPlayer::ChooseSetup(int levelSteps, int enemySteps, int difficultySteps) {
    m_setupSteps[0] = std::max(levelSteps, 0);
    m_setupSteps[1] = std::max(enemySteps, 0);
    m_setupSteps[2] = std::max(difficultySteps, 0);
}

void AutoPlayer::Menu() {
    const BotTuning::Menu& t = m_tuning.menu;
    m_activity = "menu";
    // A moment for the menu to settle, and a pause between taps, as a person's would be.
    if (m_sceneFrames < t.settleFrames || m_input.SinceTap() < t.tapGap) return;
    if (m_playedLevel) {
        // Back from a run: the menu has shown and booked the result. That is the end.
        if (m_sceneFrames < t.quitAfter) return;
        m_input.Quit();
        m_done = true;
        return;
    }
    // Back in the menu from the loading scene without a level played: the level did not open.
    // Tapping Start again would go round for ever; after a few tries it quits, saying so.
    if (m_loading) {
        m_loading = false;
        if (++m_failedLoads >= kMaxFailedLoads) {
            Log::Warning("AutoPlayer: the level did not open (" + std::to_string(kMaxFailedLoads) + " tries); giving up");
            m_input.Quit();
            m_done = true;
            return;
        }
    }
    const std::vector<ButtonView> buttons = m_view->Buttons();
    // A result left from an earlier launch's run: its window's Ok first.
    if (const ButtonView* ok = FindButton(buttons, "Ok")) return m_input.Tap(ok->rect.Centre());
    if (const ButtonView* start = FindButton(buttons, "Start")) {
        static constexpr const char* kNext[3] = {"LevelNext", "EnemyNext", "DifficultyNext"};
        for (int k = 0; k < 3; ++k) {
            if (m_setupSteps[k] <= 0) continue;
            --m_setupSteps[k];
            if (const ButtonView* next = FindButton(buttons, kNext[k])) return m_input.Tap(next->rect.Centre());
        }
        if (start->interactable) {
            m_startTapped = true;
            return m_input.Tap(start->rect.Centre());
        }
        // The choice is locked: buy it (the level first), once each; still locked after that,
        // there is not the XP for it, and the launch ends rather than wait for ever.
        for (const char* buy : {"BuyLevel", "BuyEnemy"})
            if (const ButtonView* b = FindButton(buttons, buy); b && b->interactable && m_buyTaps < 2) {
                ++m_buyTaps;
                return m_input.Tap(b->rect.Centre());
            }
        if (m_buyTaps > 0) {
            m_input.Quit();
            m_done = true;
        }
        return;
    }
    if (const ButtonView* play = FindButton(buttons, "Play")) m_input.Tap(play->rect.Centre());
}

// The panels first: the end of the run, the intro, the pause; and a player held still.
// True when that is all for this frame.
bool AutoPlayer::Panels(const PlayerView& player, float dt) {
    const BotTuning::Menu& t = m_tuning.menu;
    const RunPhase phase = m_view->Phase();
    // Taps a button of that name on that panel (the buttons are looked at only to tap one).
    auto tap = [&](std::string_view name, Panel panel) {
        const std::vector<ButtonView> buttons = m_view->Buttons();
        if (const ButtonView* b = FindButton(buttons, name, panel)) m_input.Tap(b->rect.Centre());
    };
    if (m_view->PanelShown(Panel::Win)) {
        m_activity = "won";
        m_input.StopMoving();
        if (m_input.SinceTap() > t.panelGap) tap("Exit", Panel::Win);
        return true;
    }
    if (m_view->PanelShown(Panel::GameOver)) {
        m_activity = "dead";
        if (m_input.SinceTap() > t.panelGap) tap("Exit", Panel::GameOver);
        return true;
    }
    if (phase == RunPhase::Won || phase == RunPhase::Dead) {
        m_activity = RunPhaseName(phase);
        m_input.StopMoving();
        return true;
    }
    if (phase == RunPhase::Intro) {
        m_activity = "intro";
        if (m_sceneFrames > t.introFrames && m_input.SinceTap() > t.introGap) tap("Skip", Panel::Intro);
        return true;
    }
    if (m_view->Paused() && m_view->PanelShown(Panel::Pause) && m_input.SinceTap() > t.tapGap) {
        tap("Resume", Panel::Pause);
        return true;
    }
    if (player.locked || dt <= 0.f) {
        m_activity = "waiting";
        m_input.SetAxis("Mouse X", 0.f);
        m_input.SetAxis("Mouse Y", 0.f);
        return true;
    }
    return false;
}

// A frame of the level: look and listen, see to the doors, decide between running and going
// for something, walk, use what is at hand, and note how it is getting on.
void AutoPlayer::PlayLevel(const PlayerView& player, float dt) {
    const LevelPlan* plan = m_view->Plan();
    if (!plan) {
        m_activity = "lost";
        return;
    }
    const double now = m_view->Time();
    if (!m_level) {
        m_level = std::make_unique<LevelState>(*plan);
        m_level->seen.seenCell = FirstSeenCells(*plan);
        m_level->seen.enemySpeed = m_tuning.enemies.firstSpeed;
        m_level->look.done.assign(plan->rooms.size(), 0);
        m_level->progress.lastPos = player.position;
        m_level->progress.lastTime = now;
        m_level->canUse = m_view->Hand().present; // the game reacts to Interact: it has a hand
    }
    LevelState& L = *m_level;
    Frame f{*m_view, m_tuning, L.plan, player, 0.0, 0.f, 0, Vec3(0.f), -1, -1, {}, {}};
    f.now = now;
    f.dt = dt;
    f.frame = m_input.Frame();
    f.pos = player.position;
    f.cell = L.plan.CellOf(f.pos);
    f.room = L.plan.RoomOf(f.cell);
    f.enemies = m_view->Enemies();
    f.doors = m_view->Doors();

    WatchEnemies(f, L.seen);
    TakeInView(f, L.seen);
    if (L.way.exploreCell >= 0 && L.seen.seenCell[size_t(L.way.exploreCell)]) {
        L.way.exploreCell = -1;
        L.way.nextPlan = 0.0; // seen from here: on to the next
    }
    const std::vector<SlotView> slots = m_view->Slots();
    bool doorsChanged = false;
    L.doors = UpdateDoors(f, L.way, slots, L.canUse, L.doors, doorsChanged);
    if (doorsChanged) L.way.nextPlan = 0.0;

    Decide(f, L);
    Intent intent = FollowWay(f, L, GoalPosition(L));
    LookRoundRoom(f, L, intent);
    AvoidDoorLeaf(f, L, intent);
    const Vec2 sticks = Steer(f, L, intent);
    CrouchAndRun(f, L, intent, m_input);
    TurnView(f, intent, m_input);
    m_input.SetAxis("Vertical", sticks.x);
    m_input.SetAxis("Horizontal", sticks.y);
    m_activity = L.activity;
    Use(f, L, intent);
    Report(f, L);
    CheckProgress(f, L, intent);
}

std::optional<Vec3> AutoPlayer::GoalPosition(LevelState& L) {
    if (!L.way.goal) return std::nullopt;
    if (std::optional<Vec3> at = m_view->PositionOf(L.way.goal)) return at;
    L.way.goal = 0; // gone
    L.way.goalName.clear();
    return std::nullopt;
}

// Run from an enemy it sees coming (or backs away from into a duct), else go for what it wants.
void AutoPlayer::Decide(Frame& f, LevelState& L) {
    const BotTuning& t = m_tuning;
    MaybeRetreat(f, L.seen, L.flight);
    const bool rememberEnemy = f.now - L.seen.enemySeenTime < t.enemies.fleeMemory;
    if (L.seen.threat || (L.flight.fleeing && rememberEnemy) || f.now < L.flight.retreatUntil) {
        Way& w = L.way;
        if (!L.flight.fleeing || f.now >= w.nextPlan || w.corner >= w.path.size()) {
            std::vector<Vec3> refuge = ChooseRefuge(f, L.seen, L.doors.passable, L.flight.fleeing, w.goalPoint);
            if (!refuge.empty()) {
                w.path = std::move(refuge);
                w.corner = 1;
                w.goal = 0;
                w.goalName.clear();
                w.goalIsExit = false;
                w.goalPoint = w.path.back();
            }
            w.nextPlan = f.now + t.flight.replanSeconds;
        }
        L.flight.fleeing = true;
        L.flight.waitDoor = 0;
        L.look.room = -1;
        w.exploreCell = -1;
        L.activity = "flee";
        return;
    }
    if (L.flight.fleeing) L.way.nextPlan = 0.0;
    L.flight.fleeing = false;
    // Waiting for an open door's leaf to get out of the way: it stays where it stepped to until
    // the door has shut (then the way is free), at most a few seconds.
    if (L.flight.waitDoor && DoneWaiting(f, L.flight, L.way)) {
        L.flight.waitDoor = 0;
        L.way.nextPlan = 0.0;
    }
    if (!L.flight.waitDoor && (f.now >= L.way.nextPlan || L.way.corner >= L.way.path.size())) PlanGoal(f, L);
    L.activity = L.flight.waitDoor ? "wait door" : L.flight.hiding ? "hide" : L.way.goalIsExit ? "exit" : L.way.goal ? "collect" : "explore";
}

// An automatic door's open leaf across the way: it steps out of the door's reach so that the
// door shuts, and comes back; the door then swings away from it. The same for a door it stands
// in after unlocking it, which opens for it only when it walks in again.
void AutoPlayer::AvoidDoorLeaf(const Frame& f, LevelState& L, Intent& intent) {
    if (L.flight.fleeing || L.flight.waitDoor) return;
    // Standing in the triggers of a door it has just unlocked, which stays shut: out of their
    // reach too, and back in (such a door opens only for one who walks in).
    std::optional<LeafDetour> detour = ShutWhileInside(f, L.flight, L.doors.passable);
    if (!detour && glm::length(intent.moveDir) > 0.f) detour = LeafInTheWay(f, intent.moveDir, L.doors.passable);
    if (!detour) return;
    Way& w = L.way;
    w.path = detour->way;
    w.corner = 1;
    w.goal = 0;
    w.goalName.clear();
    w.goalIsExit = false;
    w.goalPoint = w.path.back();
    w.exploreCell = -1;
    L.flight.waitDoor = detour->door;
    L.flight.waitSince = f.now;
    intent.moveDir = Vec3(0.f);
    L.activity = "wait door";
}

// Using the goal: press when the view ray would meet it (the game's own answer, where it has a
// hand; else a ray of its own through the middle of the view), or drag the key onto the door.
void AutoPlayer::Use(const Frame& f, LevelState& L, const Intent& intent) {
    const BotTuning& t = m_tuning;
    Using& u = L.use;
    const HandView hand = intent.useTarget ? m_view->Hand() : HandView{};
    bool onTarget = false;
    if (intent.useTarget && !(hand.present && hand.busy) && u.dragFrame < 0) {
        if (hand.present) {
            onTarget = hand.aimTarget == intent.useTarget;
        } else {
            const float yawError = WrapAngle(intent.wantYaw - Yaw(f.player.forward));
            const float pitchNow = glm::degrees(std::asin(std::clamp(f.player.look.y, -1.f, 1.f)));
            if (std::abs(yawError) < t.eyes.aimTolerance && std::abs(intent.wantPitch - pitchNow) < t.eyes.aimTolerance) {
                const float d = glm::length(intent.useAt - f.player.eye);
                onTarget = m_view->CanSee(f.player.eye, f.player.eye + f.player.look * d, intent.useTarget, 0.05f);
            }
        }
    }
    // What to drop on the target: the key of the door ahead, or the fuse of the fuse box it aims at.
    int dropItem = L.doors.aheadKey;
    if (onTarget && dropItem < 0 && hand.present) dropItem = ItemForUse(m_view->UseSpots(), m_view->Slots(), intent.useTarget);
    if (onTarget && dropItem >= 0 && hand.present) {
        // The item from the inventory onto the door or the thing: down on its icon, across, let
        // go on it.
        u.dragFrom = Vec2(-1.f);
        for (const SlotView& slot : m_view->Slots())
            if (slot.itemId == dropItem && slot.hasIcon) u.dragFrom = slot.icon.Centre();
        if (u.dragFrom.x >= 0.f && f.now - u.lastPress > t.goals.pressEvery) {
            u.dragFrame = 0;
            u.dragTo = hand.aimPoint;
            u.lastPress = f.now;
        }
    } else if (onTarget && f.now - u.lastPress > t.goals.pressEvery) {
        m_input.Press("Interact");
        u.lastPress = f.now;
        u.presses = u.pressedAt == intent.useTarget ? u.presses + 1 : 1;
        u.pressedAt = intent.useTarget;
        if (u.presses >= t.goals.pressesBeforeGivingUp && intent.useTarget == L.way.goal) {
            // It does not react: leave it and look for something else for a while.
            L.way.ignoreUntil.emplace_back(L.way.goal, f.now + t.goals.giveUpSeconds);
            L.way.goal = 0;
            L.way.goalName.clear();
            L.way.path.clear();
            L.way.nextPlan = 0.0;
            u.presses = 0;
        }
    }
    if (u.dragFrame >= 0) {
        m_input.DragStep(u.dragFrom, u.dragTo, u.dragFrame, t.walking.dragFrames);
        u.dragFrame = u.dragFrame >= t.walking.dragFrames ? -1 : u.dragFrame + 1;
    }
}

// The status line, and one log line whenever it takes up something else.
void AutoPlayer::Report(const Frame& f, LevelState& L) {
    char line[256];
    std::snprintf(line, sizeof line, "%s at (%.1f, %.1f) for %s (%.1f, %.1f), corner %zu of %zu%s", m_activity.c_str(), f.pos.x,
                  f.pos.z, L.way.goal ? L.way.goalName.c_str() : "a place", L.way.goalPoint.x, L.way.goalPoint.z, L.way.corner,
                  L.way.path.size(), f.player.crouching ? ", crouching" : "");
    m_status = line;
    if (L.flight.fleeing || L.flight.hiding) {
        std::snprintf(line, sizeof line, ", enemy seen at (%.1f, %.1f)", L.seen.enemySeenAt.x, L.seen.enemySeenAt.z);
        m_status += line;
    }
    const std::string goalName = L.way.goal ? L.way.goalName : "";
    if (m_activity != L.loggedActivity || goalName != L.loggedGoal) {
        L.loggedActivity = m_activity;
        L.loggedGoal = goalName;
        Log::Info("AutoPlayer: " + m_status);
    }
}

} // namespace dr

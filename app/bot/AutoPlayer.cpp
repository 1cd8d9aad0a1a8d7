#include "app/bot/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <limits>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/general/GameEndTrigger.h"
#include "game/general/MainMenu.h"
#include "game/interact/Interact.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/interact/doors/Door.h"
#include "game/items/Inventory.h"
#include "game/items/PicturePaper.h"
#include "game/items/inventory/ItemDrag.h"
#include "game/player/PlayerController.h"

namespace dr {

namespace {

// How the bot moves its eyes and feet.
constexpr float kTurnRate = 270.f;      // degrees a second at most, like a brisk mouse
constexpr float kAimTolerance = 2.5f;   // degrees off the thing it wants to use
constexpr float kReach = 1.6f;          // horizontal distance from which it uses a thing
constexpr float kCornerReached = 0.35f; // horizontal distance at which the path's end is reached
constexpr float kCornerPassed = 0.6f;   // ...and a corner on the way is passed
constexpr float kReplanSeconds = 0.75f;
// Enemies: what it notices, and when it runs.
constexpr float kSightRange = 16.f;     // the torch and the dark: farther it sees nothing
constexpr float kHearRange = 4.f;       // this close it notices an enemy behind it too
constexpr float kHearSteps = 8.f;       // this close it hears a walking enemy through the walls
constexpr int kPocketCells = 16;        // fleeing: fewer cells than this to get away into is a trap
constexpr float kViewHalfAngle = 60.f;  // degrees either side of where it looks
constexpr float kFleeDistance = 11.f;   // a seen enemy closer than this sends it away
constexpr float kFleeMemory = 4.f;      // seconds it keeps away after last seeing the enemy
constexpr float kAvoidRadius = 4.f;     // it does not walk this close by where it last saw an enemy...
constexpr float kAvoidMemory = 15.f;    // ...for this many seconds; with no other way it hides
// Looking for things: how far it makes out a paper on the floor by the torch.
constexpr float kLookRange = 9.f;
constexpr float kLookRoundRate = 200.f; // degrees a second when it stands and looks round a room
// Stuck: no progress for this long while walking.
constexpr float kStuckSeconds = 2.f;
constexpr float kStuckMove = 0.25f;

float Yaw(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

float WrapAngle(float a) {
    while (a > 180.f) a -= 360.f;
    while (a < -180.f) a += 360.f;
    return a;
}

float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

bool IsUnder(const Object* o, const Object* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

float PathLength(const std::vector<Vec3>& path) {
    float sum = 0.f;
    for (size_t i = 1; i < path.size(); ++i) sum += glm::length(path[i] - path[i - 1]);
    return sum;
}

// The distance from p to the segment a-b, on the floor.
float FlatSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec2 P(p.x, p.z), A(a.x, a.z), B(b.x, b.z);
    const Vec2 ab = B - A;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 1e-8f ? std::clamp(glm::dot(P - A, ab) / len2, 0.f, 1.f) : 0.f;
    return glm::length(P - (A + ab * t));
}

float PathClearance(const std::vector<Vec3>& path, const Vec3& p) {
    float best = std::numeric_limits<float>::max();
    for (size_t i = 1; i < path.size(); ++i) best = std::min(best, FlatSegmentDistance(p, path[i - 1], path[i]));
    if (path.size() == 1) best = Flat(path[0], p);
    return best;
}

Object* FindActiveByName(Object& root, std::string_view name) {
    if (!root.ActiveInHierarchy()) return nullptr;
    if (root.Name() == name) return &root;
    for (const auto& child : root.Children())
        if (Object* found = FindActiveByName(*child, name)) return found;
    return nullptr;
}

Object* FindActiveByName(Scene& scene, std::string_view name) {
    for (const auto& root : scene.Roots())
        if (Object* found = FindActiveByName(*root, name)) return found;
    return nullptr;
}

} // namespace

// What it knows of the open level: the floor plan it plans on (its own navigation mesh,
// built low enough to crawl), what it is after, and how it is getting on.
struct AutoPlayer::Level {
    const LevelGeometry* geometry = nullptr;
    NavMesh mesh;
    bool meshBuilt = false;
    std::vector<std::string> doorNames; // by the door ids of its mesh
    bool canUse = false;                // the game reacts to "Interact" (it has the view ray)
    std::vector<bool> mayOpen;          // per door: shut now, but not for good (not jammed)

    Ref<Object> goal;            // the picture or item it is after (none: a place); a taken one is gone
    Vec3 goalPoint{0.f};
    bool goalIsExit = false;
    std::vector<Vec3> path;
    size_t corner = 1;
    double nextPlan = 0.0;

    // Using things: when it last pressed "Interact" at which object, and how often in a row.
    Ref<Object> pressedAt;
    int presses = 0;
    double lastPress = -10.0;
    std::vector<std::pair<Ref<Object>, double>> ignoreUntil; // things it gave up on, for a while

    // What the level holds that it keeps an eye on (inactive ones too: enemies wake up later).
    std::vector<Ref<Enemy>> enemies;
    std::vector<Ref<AutomaticDoor>> automaticDoors;
    std::vector<Ref<Door>> plainDoors;

    // Enemies.
    bool fleeing = false;
    bool hiding = false;
    double retreatUntil = -1.0;  // backing into a crawl space from an enemy it heard
    Vec3 enemySeenAt{0.f};
    double enemySeenTime = -100.0;
    float enemySpeed = 3.5f;     // as it last saw it move (at first: as fast as an enemy runs)
    Vec3 speedFrom{0.f};
    double speedSince = -100.0;

    // Progress.
    Vec3 lastProgressPos{0.f};
    double lastProgressTime = 0.0;
    double unstickUntil = -1.0;
    float unstickSide = 1.f;
    int stuckCount = 0;
    int64_t lastCrouchFrame = -1000;
    int64_t lastRunFrame = -1000;
    int dragFrame = -1;    // dragging a key: the step of the drag, -1 when not dragging
    Vec2 dragFrom{0.f}, dragTo{0.f};
    Ref<Interact> hand;    // the game's interaction ray, where the level has one

    // What it has found out for itself. It knows the building's plan (rooms, doors, keys, the
    // exit) but not where this run's pictures lie: it learns of one only once it has seen it.
    std::vector<uint8_t> seenCell;      // per plan cell: 1 once it has had the cell in view
    std::vector<Ref<Object>> knownPapers;
    std::vector<uint8_t> lookedRound;   // per plan room: it has stood inside and looked round
    std::vector<int> roomExits;         // per plan room: how many ways lead out of it
    std::vector<int> roomExitCell;      // ...and the cell of one of them
    int lookingRoom = -1;               // the room it is looking round in now
    float lookTurned = 0.f;             // degrees turned so far
    double nextLook = 0.0;              // when its eyes next take in what is in view
    int exploreCell = -1;               // the cell it walks to so as to see it
    int sweeps = 0;                     // times it has seen every cell without finding all

    // An open door's leaf across its way: it steps out of the door's reach and waits for the
    // door to shut (then, coming back, it swings away from it).
    Ref<AutomaticDoor> waitDoor;
    double waitSince = 0.0;

    std::string loggedActivity, loggedGoal; // what the log last said it did
};

namespace {

// The way to `want` as if every shut door on it opened, cut off in front of the first shut one:
// walking up to a door is what makes some of them open (an automatic door's power comes on from
// a trigger in front of it). Empty when even that finds no way.
std::vector<Vec3> WayToTheDoor(NavMesh& mesh, const std::vector<std::string>& doorNames, const std::vector<bool>& mayOpen,
                               const LevelPlan& plan, const Vec3& from, const Vec3& want) {
    std::vector<int> shut;
    for (size_t id = 0; id < doorNames.size(); ++id)
        if (mesh.HasDoor(int(id)) && !mesh.IsDoorOpen(int(id)) && id < mayOpen.size() && mayOpen[id]) shut.push_back(int(id));
    for (int id : shut) mesh.SetDoorOpen(id, true);
    std::vector<Vec3> path = mesh.FindPath(from, want);
    for (int id : shut) mesh.SetDoorOpen(id, false);
    if (path.size() < 2) return {};
    std::vector<Vec3> out{path[0]};
    for (size_t i = 1; i < path.size(); ++i) {
        // The first shut door this leg passes: stop a step short of it.
        const Vec3 a = path[i - 1], b = path[i];
        float cut = -1.f;
        for (int id : shut) {
            const DoorOpening* door = plan.FindDoor(doorNames[size_t(id)]);
            if (!door || FlatSegmentDistance(door->centre, a, b) > 1.f) continue;
            const Vec3 ab(b.x - a.x, 0.f, b.z - a.z);
            const float len = glm::length(ab);
            const float along = len > 1e-4f ? glm::dot(Vec3(door->centre.x - a.x, 0.f, door->centre.z - a.z), ab) / len : 0.f;
            const float stop = std::max(0.f, along - 1.2f);
            if (cut < 0.f || stop < cut) cut = std::min(stop, len);
        }
        if (cut >= 0.f) {
            const float len = glm::length(Vec3(b.x - a.x, 0.f, b.z - a.z));
            out.push_back(len > 1e-4f ? a + (b - a) * (cut / len) : a);
            break;
        }
        out.push_back(b);
    }
    return out;
}

} // namespace

AutoPlayer::AutoPlayer(Engine& engine) : m_engine(engine) {}
AutoPlayer::~AutoPlayer() = default;

void AutoPlayer::Feed(InputEvent e) {
    e.frame = m_nextFrame;
    m_engine.Router().Feed(e);
    m_script.events.push_back(e);
}

void AutoPlayer::Tap(Vec2 pixel) {
    InputEvent e;
    e.kind = InputEvent::Kind::Tap;
    e.x = std::round(pixel.x);
    e.y = std::round(pixel.y);
    Feed(e);
    m_lastTapFrame = m_nextFrame;
}

bool AutoPlayer::TapObject(Object* object) {
    if (!object || !object->ActiveInHierarchy()) return false;
    auto* rect = object->GetComponent<RectTransform>();
    if (!rect) return false;
    const Rect r = rect->ScreenRect();
    Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    return true;
}

void AutoPlayer::SetAxis(const char* name, float value) {
    for (auto& [axis, last] : m_axes)
        if (axis == name) {
            if (last == value) return;
            last = value;
            InputEvent e;
            e.kind = InputEvent::Kind::Axis;
            e.name = name;
            e.value = value;
            Feed(e);
            return;
        }
    m_axes.emplace_back(name, value);
    InputEvent e;
    e.kind = InputEvent::Kind::Axis;
    e.name = name;
    e.value = value;
    Feed(e);
}

void AutoPlayer::Press(const char* button) {
    for (const auto& [name, frame] : m_held)
        if (name == button) return; // still down from the last press
    InputEvent e;
    e.kind = InputEvent::Kind::Press;
    e.name = button;
    Feed(e);
    m_held.emplace_back(button, m_nextFrame + 1);
}

bool AutoPlayer::WriteScript(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    if (!out) return error = path + ": cannot write the input file", false;
    out << "# Recorded by darkroom --autoplay --seed " << m_engine.Config().seed
        << ": one run from the start scene; replay it with --input and the same --seed.\n";
    for (const InputEvent& e : m_script.events) out << InputScript::Format(e) << "\n";
    out.flush();
    if (!out) return error = path + ": cannot write the input file", false;
    return true;
}

void AutoPlayer::BeforeFrame(float step) {
    m_nextFrame = m_engine.GetTime().frameCount + 1;
    // Buttons are held for one frame, like a quick tap of a key.
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (it->second <= m_nextFrame) {
            InputEvent e;
            e.kind = InputEvent::Kind::Release;
            e.name = it->first;
            Feed(e);
            it = m_held.erase(it);
        } else {
            ++it;
        }
    }
    if (m_done) return;
    Scene* scene = m_engine.ActiveScene();
    if (!scene) return;
    if (scene != m_scene || scene->Name() != m_sceneName) {
        m_scene = scene;
        m_sceneName = scene->Name();
        m_sceneFrames = 0;
        m_level.reset();
        // Let go of the sticks between scenes.
        for (auto& [axis, value] : m_axes)
            if (value != 0.f) SetAxis(axis.c_str(), 0.f);
    }
    ++m_sceneFrames;
    if (auto* game = scene->FindFirst<GameControll>()) {
        m_playedLevel = true;
        PlayLevel(*scene, *game, step * m_engine.GetTime().timeScale);
    } else if (scene->FindFirst<MainMenu>()) {
        Menu(*scene);
    } else {
        m_activity = "loading";
    }
}

void AutoPlayer::Menu(Scene& scene) {
    m_activity = "menu";
    // A moment for the menu to settle, and a pause between taps, as a person's would be.
    if (m_sceneFrames < 30 || m_nextFrame - m_lastTapFrame < 30) return;
    if (m_playedLevel) {
        // Back from a run: the menu has shown and booked the result. That is the end.
        if (m_sceneFrames < 90) return;
        InputEvent e;
        e.kind = InputEvent::Kind::Quit;
        Feed(e);
        m_done = true;
        return;
    }
    // A result left from an earlier launch's run: its window's Ok first.
    if (Object* ok = FindActiveByName(scene, "Ok"); ok && ok->GetComponent<Button>()) {
        TapObject(ok);
        return;
    }
    if (Object* start = FindActiveByName(scene, "Start"); start && start->GetComponent<Button>()) {
        if (start->GetComponent<Button>()->interactable) TapObject(start);
        return;
    }
    if (Object* play = FindActiveByName(scene, "Play"); play && play->GetComponent<Button>()) TapObject(play);
}

void AutoPlayer::PlayLevel(Scene& scene, GameControll& game, float dt) {
    PlayerController* player = game.player;
    if (!player) return;
    // The panels first: the intro, the end of the run.
    if (game.gameWinPanel && game.gameWinPanel->ActiveInHierarchy()) {
        m_activity = "won";
        SetAxis("Vertical", 0.f);
        SetAxis("Horizontal", 0.f);
        SetAxis("Mouse X", 0.f);
        SetAxis("Mouse Y", 0.f);
        if (m_nextFrame - m_lastTapFrame > 90) TapObject(FindActiveByName(*game.gameWinPanel, "Exit"));
        return;
    }
    if (game.gameOverPanel && game.gameOverPanel->ActiveInHierarchy()) {
        m_activity = "dead";
        if (m_nextFrame - m_lastTapFrame > 90) TapObject(FindActiveByName(*game.gameOverPanel, "Exit"));
        return;
    }
    if (game.IsDead() || game.HasWon()) {
        m_activity = game.HasWon() ? "won" : "dead";
        SetAxis("Vertical", 0.f);
        SetAxis("Horizontal", 0.f);
        SetAxis("Mouse X", 0.f);
        SetAxis("Mouse Y", 0.f);
        return;
    }
    if (!game.IsCutsceneDone()) {
        m_activity = "intro";
        if (m_sceneFrames > 20 && m_nextFrame - m_lastTapFrame > 60 && game.m_cutscenePanel)
            TapObject(FindActiveByName(*game.m_cutscenePanel, "Skip"));
        return;
    }
    if (game.IsPaused() && game.pausePanel && m_nextFrame - m_lastTapFrame > 30) {
        TapObject(FindActiveByName(*game.pausePanel, "Resume"));
        return;
    }
    if (player->locked || dt <= 0.f) {
        m_activity = "waiting";
        SetAxis("Mouse X", 0.f);
        SetAxis("Mouse Y", 0.f);
        return;
    }

    if (!m_level) {
        m_level = std::make_unique<Level>();
        m_level->geometry = scene.FindFirst<LevelGeometry>();
        if (m_level->geometry && m_level->geometry->IsLoaded()) {
            // The bot's own map of the floor: low enough for a crouching player, every door open
            // (it knows which ones it can pass; a shut one costs it a tap or a key).
            NavBuildConfig config = LevelGeometry::NavConfig();
            config.agentHeight = 0.9f;
            config.agentRadius = 0.45f; // a little wider than the player: it keeps off the walls
            NavMeshInput input = LevelGeometry::NavInput(m_level->geometry->Plan(), m_level->doorNames);
            m_level->meshBuilt = m_level->mesh.Build(input, config);
            // Nothing seen yet but walls: every floor cell is still to be looked at (doorways and
            // crawl spaces hold nothing and are seen on the way through).
            const LevelPlan& plan = m_level->geometry->Plan();
            m_level->seenCell.assign(size_t(plan.columns * plan.rows), 1);
            for (int row = 0; row < plan.rows; ++row)
                for (int col = 0; col < plan.columns; ++col)
                    if (plan.CellAt(col, row) == CellKind::Floor) m_level->seenCell[size_t(row * plan.columns + col)] = 0;
            m_level->lookedRound.assign(plan.rooms.size(), 0);
            // The ways out of each room: walkable cells next to it outside it, crawl spaces aside.
            for (const LevelRoom& r : plan.rooms) {
                int exits = 0, exitCell = 0;
                for (int row = r.row0 - 1; row <= r.row1 + 1; ++row)
                    for (int col = r.column0 - 1; col <= r.column1 + 1; ++col) {
                        // A crawl space is no way out from an enemy: it waits at the mouth.
                        if (r.ContainsCell(col, row) || !plan.IsWalkable(col, row) || plan.CellAt(col, row) == CellKind::Crawl) continue;
                        const bool side = (col >= r.column0 && col <= r.column1) || (row >= r.row0 && row <= r.row1);
                        if (side) ++exits, exitCell = row * plan.columns + col; // corners touch no room cell along an edge
                    }
                m_level->roomExits.push_back(exits);
                m_level->roomExitCell.push_back(exitCell);
            }
        }
        m_level->canUse = Registry::Instance().Find("Interact") != nullptr;
        for (Enemy* e : scene.FindAllIncludingInactive<Enemy>()) m_level->enemies.emplace_back(e);
        for (AutomaticDoor* d : scene.FindAllIncludingInactive<AutomaticDoor>()) m_level->automaticDoors.emplace_back(d);
        for (Door* d : scene.FindAllIncludingInactive<Door>()) m_level->plainDoors.emplace_back(d);
        m_level->hand = scene.FindFirst<Interact>();
        m_level->lastProgressPos = player->GetObject().Position();
        m_level->lastProgressTime = m_engine.GetTime().time;
    }
    Level& L = *m_level;
    // A locked door's key that it does not hold yet.
    auto NeededKey = [&](int itemId) {
        if (game.inventory && game.inventory->GetSlotWithSameItem(itemId) >= 0) return false;
        for (const Ref<AutomaticDoor>& ref : L.automaticDoors)
            if (AutomaticDoor* d = ref.Get(); d && d->m_locked && !d->m_jamned && d->m_keyId == itemId) return true;
        return false;
    };
    // Where the way out is: the exit's trigger, else the plan's exit mark.
    auto ExitPoint = [&](Vec3& out) {
        if (auto* exit = scene.FindFirst<GameEndTrigger>()) {
            out = exit->GetObject().Position();
            return true;
        }
        return L.geometry && L.geometry->MarkerPosition("exit", out);
    };
    if (!L.meshBuilt) {
        m_activity = "lost";
        return;
    }
    const double now = m_engine.GetTime().time;
    Object& body = player->GetObject();
    Object* camera = player->cameraTransform;
    const Vec3 pos = body.Position();
    const Vec3 eye = camera ? camera->Position() : pos;
    const Vec3 look = camera ? camera->Forward() : body.Forward();
    const LevelPlan& plan = L.geometry->Plan();

    // What the eyes see of the enemies.
    bool threat = false;
    for (const Ref<Enemy>& ref : L.enemies) {
        Enemy* e = ref.Get();
        if (!e || !e->Enabled() || !e->GetObject().ActiveInHierarchy()) continue;
        // Its head or its body: from a crawl space only the body shows under the low ceiling.
        bool seen = false;
        float d = 0.f;
        for (const Vec3& at : {e->GetObject().Position(), e->head ? e->head->Position() : e->GetObject().Position()}) {
            d = glm::length(at - eye);
            if (d > kSightRange) continue;
            const Vec3 dir = SafeNormalize(at - eye);
            const float angle = glm::degrees(std::acos(std::clamp(glm::dot(dir, SafeNormalize(look)), -1.f, 1.f)));
            if (angle > kViewHalfAngle && d > kHearRange) continue;
            RaycastHit hit;
            if (Raycast(scene, eye, at - eye, hit, d) && !IsUnder(hit.object, &e->GetObject())) continue;
            seen = true;
            break;
        }
        if (!seen) {
            // Out of sight its steps still carry: a walking enemy this near is heard, and the way
            // past where it is heard is avoided as if it had been seen there.
            auto* agent = e->GetComponent<NavAgent>();
            if (agent && glm::length(agent->Velocity()) > 0.5f && glm::length(e->GetObject().Position() - pos) < kHearSteps) {
                L.enemySeenAt = e->GetObject().Position();
                L.enemySeenTime = std::max(L.enemySeenTime, now - (kAvoidMemory - 6.0)); // remembered for a few seconds
            }
            continue;
        }
        // How fast it comes: over half a second of watching it (a walk on patrol, a run after it).
        if (now - L.enemySeenTime > 0.25) {
            L.speedFrom = e->GetObject().Position();
            L.speedSince = now;
        } else if (now - L.speedSince >= 0.5) {
            L.enemySpeed = Flat(e->GetObject().Position(), L.speedFrom) / float(now - L.speedSince);
            L.speedFrom = e->GetObject().Position();
            L.speedSince = now;
        }
        L.enemySeenAt = e->GetObject().Position();
        L.enemySeenTime = now;
        if (d < kFleeDistance) threat = true;
    }
    const bool rememberEnemy = now - L.enemySeenTime < kFleeMemory;
    const bool avoidEnemy = now - L.enemySeenTime < kAvoidMemory;

    // What its eyes take in, ten times a second: the floor cells in the view (nothing in the way,
    // not too far off in the dark) and any picture lying in it.
    const int columns = plan.columns;
    auto cellIndex = [&](int col, int row) { return row * columns + col; };
    int myCol = -1, myRow = -1;
    if (!plan.CellOf(pos, myCol, myRow)) myCol = myRow = -1;
    // The room a cell lies in: the smallest that holds it (the spine crosses the corridor).
    auto roomOf = [&](int col, int row) {
        int best = -1, bestArea = std::numeric_limits<int>::max();
        for (size_t i = 0; i < plan.rooms.size(); ++i) {
            const LevelRoom& r = plan.rooms[i];
            const int area = (r.column1 - r.column0 + 1) * (r.row1 - r.row0 + 1);
            if (r.ContainsCell(col, row) && area < bestArea) best = int(i), bestArea = area;
        }
        return best;
    };
    const int myRoom = myCol >= 0 ? roomOf(myCol, myRow) : -1;
    if (now >= L.nextLook) {
        L.nextLook = now + 0.1;
        float tanV = std::tan(glm::radians(65.f * 0.5f));
        if (auto* cam = camera ? camera->GetComponent<Camera>() : nullptr) tanV = std::tan(glm::radians(cam->fieldOfView * 0.5f));
        const Vec2 screen = m_engine.ScreenSize();
        const float tanH = tanV * (screen.y > 0.f ? screen.x / screen.y : 16.f / 9.f);
        const Vec3 fwd = SafeNormalize(look);
        const Vec3 right = SafeNormalize(glm::cross(fwd, Vec3(0.f, 1.f, 0.f)));
        const Vec3 up = glm::cross(right, fwd);
        // Seen: in front, inside the picture's edges, and the ray there meets nothing else first.
        auto inView = [&](const Vec3& at, const Object* thing) {
            const Vec3 to = at - eye;
            const float d = glm::length(to);
            const float z = glm::dot(to, fwd);
            if (d > kLookRange || z <= 0.05f) return false;
            if (std::abs(glm::dot(to, right)) > z * tanH * 0.95f || std::abs(glm::dot(to, up)) > z * tanV * 0.95f) return false;
            RaycastHit hit;
            return !Raycast(scene, eye, to, hit, d - 0.1f) || (thing && IsUnder(hit.object, thing));
        };
        for (int row = 0; row < plan.rows; ++row)
            for (int col = 0; col < columns; ++col) {
                uint8_t& seen = L.seenCell[size_t(cellIndex(col, row))];
                if (seen) continue;
                const Vec3 c = plan.CellCentre(col, row);
                const float d = Flat(c, pos);
                // The cell it stands in and those it brushes past are seen without looking.
                if (d < 1.6f) seen = 1;
                else if (d <= kLookRange && (inView(c + Vec3(0.f, 0.3f, 0.f), nullptr) || inView(c + Vec3(0.f, 1.f, 0.f), nullptr))) seen = 1;
            }
        for (PicturePaper* paper : scene.FindAll<PicturePaper>()) {
            Object& o = paper->GetObject();
            if (IsUnder(&o, &body)) continue;
            if (std::any_of(L.knownPapers.begin(), L.knownPapers.end(), [&](const Ref<Object>& k) { return k.Get() == &o; })) continue;
            if (inView(o.Position() + Vec3(0.f, 0.03f, 0.f), &o)) L.knownPapers.emplace_back(&o);
        }
        std::erase_if(L.knownPapers, [&](const Ref<Object>& k) { return !k.Get() || IsUnder(k.Get(), &body); });
    }
    if (L.exploreCell >= 0 && L.seenCell[size_t(L.exploreCell)]) {
        L.exploreCell = -1;
        L.nextPlan = 0.0; // seen from here: on to the next
    }

    // Door states on its own map: what it can get through. An automatic door opens as it comes
    // near unless it is jammed, locked (it may have the key) or without power; a plain door
    // opens with a press of "Interact", when the game has a hand to press with.
    // A door on the way (the next corner or two) and within reach that it must open first: a shut
    // plain door takes a press, a locked one whose key it holds takes the key dragged onto it.
    Object* doorAhead = nullptr;
    int doorKey = -1;
    auto onTheWay = [&](const Object& door) {
        if (L.corner >= L.path.size()) return false;
        std::vector<Vec3> ahead(L.path.begin() + long(L.corner - 1), L.path.begin() + long(std::min(L.path.size(), L.corner + 2)));
        return PathClearance(ahead, door.Position()) < 1.f && Flat(door.Position(), pos) < kReach + 0.4f;
    };
    L.mayOpen.assign(L.doorNames.size(), true);
    for (size_t id = 0; id < L.doorNames.size(); ++id) {
        const std::string& name = L.doorNames[id];
        bool passable = true;
        for (const Ref<AutomaticDoor>& ref : L.automaticDoors) {
            AutomaticDoor* d = ref.Get();
            if (!d) continue;
            auto* nav = d->GetComponent<NavDoor>();
            if (!nav || nav->Key() != name) continue;
            const bool haveKey = game.inventory && game.inventory->GetSlotWithSameItem(d->m_keyId) >= 0;
            passable = !d->m_jamned && (!d->m_locked || (haveKey && L.canUse)) && !d->m_needPower;
            L.mayOpen[id] = !d->m_jamned;
            if (passable && d->m_locked && onTheWay(d->GetObject())) {
                doorAhead = &d->GetObject();
                doorKey = d->m_keyId;
            }
        }
        for (const Ref<Door>& ref : L.plainDoors) {
            Door* d = ref.Get();
            if (!d) continue;
            auto* nav = d->GetComponent<NavDoor>();
            if (!nav || nav->Key() != name) continue;
            passable = d->IsOpen() || L.canUse;
            if (!d->IsOpen() && L.canUse && onTheWay(d->GetObject())) doorAhead = &d->GetObject();
        }
        if (L.mesh.HasDoor(int(id)) && L.mesh.IsDoorOpen(int(id)) != passable) {
            L.mesh.SetDoorOpen(int(id), passable);
            L.nextPlan = 0.0;
        }
    }

    // Choose what to go for.
    auto ignored = [&](const Object* o) {
        for (const auto& [obj, until] : L.ignoreUntil)
            if (obj.Get() == o && until > now) return true;
        return false;
    };
    auto cost = [&](const std::vector<Vec3>& path) {
        if (avoidEnemy && PathClearance(path, L.enemySeenAt) < kAvoidRadius) return std::numeric_limits<float>::max();
        return PathLength(path);
    };
    // Hiding at the mouth of a crawl space from an enemy it hears or sees beyond: it backs into
    // the crawl space and round its bend before the enemy comes near enough to see it there.
    if (L.hiding && !L.fleeing && avoidEnemy && Flat(pos, L.enemySeenAt) > 3.f) {
        bool nearCrawl = false;
        for (int dr = -1; dr <= 1 && myCol >= 0; ++dr)
            for (int dc = -1; dc <= 1; ++dc)
                if (plan.CellAt(myCol + dc, myRow + dr) == CellKind::Crawl) nearCrawl = true;
        if (nearCrawl) L.retreatUntil = now + 6.0;
    }
    if (threat || (L.fleeing && rememberEnemy) || now < L.retreatUntil) {
        if (!L.fleeing || now >= L.nextPlan || L.corner >= L.path.size()) {
            // Somewhere it gets to well before the enemy could, without passing it: on its own
            // map, the enemy's way there against its own (crawl spaces count slow for itself).
            std::vector<Vec3> best;
            float bestScore = -std::numeric_limits<float>::max();
            int enemyCol = -1, enemyRow = -1;
            const bool trapped = myRoom >= 0 && L.roomExits[size_t(myRoom)] <= 1 && plan.CellOf(L.enemySeenAt, enemyCol, enemyRow) &&
                                 roomOf(enemyCol, enemyRow) == myRoom;
            // Cells reachable from (col, row) without crossing the enemy's way there (its last
            // four units aside: that is where it catches up), at most kPocketCells of them.
            std::vector<uint8_t> blocked(plan.cells.size());
            std::vector<int> queue;
            auto PocketSize = [&](const std::vector<Vec3>& theirs, int col0, int row0) {
                std::fill(blocked.begin(), blocked.end(), uint8_t(0));
                const float total = PathLength(theirs);
                float along = 0.f;
                std::vector<Vec3> early{theirs[0]};
                for (size_t i = 1; i < theirs.size(); ++i) {
                    const float len = glm::length(theirs[i] - theirs[i - 1]);
                    if (along + len > total - 4.f) {
                        const float keep = std::max(0.f, total - 4.f - along);
                        if (len > 0.f) early.push_back(theirs[i - 1] + (theirs[i] - theirs[i - 1]) * (keep / len));
                        break;
                    }
                    along += len;
                    early.push_back(theirs[i]);
                }
                for (int row = 0; row < plan.rows; ++row)
                    for (int col = 0; col < columns; ++col)
                        if (plan.IsWalkable(col, row) && PathClearance(early, plan.CellCentre(col, row)) < 2.5f)
                            blocked[size_t(cellIndex(col, row))] = 1;
                queue.clear();
                queue.push_back(cellIndex(col0, row0));
                blocked[size_t(queue[0])] = 2;
                for (size_t head = 0; head < queue.size() && queue.size() < size_t(kPocketCells); ++head) {
                    const int cc = queue[head] % columns, rr = queue[head] / columns;
                    const int next[4][2] = {{cc + 1, rr}, {cc - 1, rr}, {cc, rr + 1}, {cc, rr - 1}};
                    for (const auto& n : next) {
                        if (!plan.IsWalkable(n[0], n[1])) continue;
                        uint8_t& b = blocked[size_t(cellIndex(n[0], n[1]))];
                        if (b) continue;
                        b = 2;
                        queue.push_back(cellIndex(n[0], n[1]));
                    }
                }
                return int(queue.size());
            };
            // How far along a way it first comes into a crawl space (-1: it never does), and the
            // point that far along.
            auto CrawlEntry = [&](const std::vector<Vec3>& p) {
                float along = 0.f;
                for (size_t i = 1; i < p.size(); ++i) {
                    const float len = Flat(p[i], p[i - 1]);
                    for (float t = 0.f; t <= len; t += 0.25f) {
                        int cc = 0, rr = 0;
                        const Vec3 q = p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? t / len : 0.f);
                        if (plan.CellOf(q, cc, rr) && plan.CellAt(cc, rr) == CellKind::Crawl) return along + t;
                    }
                    along += len;
                }
                return -1.f;
            };
            auto PointAlong = [&](const std::vector<Vec3>& p, float at) {
                for (size_t i = 1; i < p.size(); ++i) {
                    const float len = Flat(p[i], p[i - 1]);
                    if (at <= len) return p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? at / len : 0.f);
                    at -= len;
                }
                return p.back();
            };
            // Every other cell (a chequerboard, so one-cell corridors keep every other cell) is
            // choice enough, at half the path searches.
            for (int row = 0; row < plan.rows; ++row)
                for (int col = row % 2; col < plan.columns; col += 2) {
                    if (plan.CellAt(col, row) != CellKind::Floor) continue;
                    const Vec3 c = plan.CellCentre(col, row);
                    const float fromMe = Flat(c, pos);
                    if (fromMe < 4.f || fromMe > 24.f) continue;
                    std::vector<Vec3> p = L.mesh.FindPath(pos, c);
                    if (p.size() < 2 || Flat(p.back(), c) > 0.5f) continue;
                    // Not past the enemy: never nearer to it than 2.5, or than it is now when closer.
                    const float clearance = PathClearance(p, L.enemySeenAt);
                    if (clearance < std::min(2.5f, Flat(pos, L.enemySeenAt) * 0.8f)) continue;
                    const std::vector<Vec3> theirs = L.mesh.FindPath(L.enemySeenAt, c);
                    const float theirLength = theirs.size() >= 2 ? PathLength(theirs) : 60.f;
                    // Out of the enemy's sight from where it was is worth a good deal more.
                    RaycastHit hit;
                    const Vec3 eyeThere = c + Vec3(0.f, 1.f, 0.f);
                    const bool hidden = Raycast(scene, L.enemySeenAt, eyeThere - L.enemySeenAt, hit,
                                                glm::length(eyeThere - L.enemySeenAt)) &&
                                        !IsUnder(hit.object, &body);
                    float score = theirLength - PathLength(p) * 0.5f + std::min(clearance, 8.f) + (hidden ? 12.f : 0.f);
                    // Cornered in a room with one way out and the enemy in it too: the way out,
                    // round the enemy while there is room, beats the back wall.
                    const int there = roomOf(col, row);
                    if (trapped && there != myRoom) score += 15.f;
                    // ...and it does not run into such a room if it can help it.
                    if (!trapped && there >= 0 && there != myRoom && L.roomExits[size_t(there)] <= 1) score -= 10.f;
                    // A crawl space it cannot be followed into is a dead end to be waited out in
                    // (an enemy that saw it there waits at the mouth): only when nothing else will do.
                    if (const float entry = CrawlEntry(p); entry >= 0.f) {
                        // ...or when it gets in and round the duct's bend before the enemy could
                        // be at the mouth to see it there (it waits at the mouth for good then).
                        const Vec3 mouth = PointAlong(p, entry);
                        const std::vector<Vec3> theirWay = L.mesh.FindPath(L.enemySeenAt, mouth);
                        const float theirTime = (theirWay.size() >= 2 ? PathLength(theirWay) : 60.f) / std::max(L.enemySpeed, 1.f);
                        const float myTime = entry / 5.f + 4.5f / 1.2f;
                        score -= trapped || theirTime > myTime + 1.f ? 10.f : 100.f;
                    }
                    // A pocket: once the enemy has come after it there, how much of the floor is
                    // left to get away into (the cells off the enemy's way, joined to this one).
                    if (theirs.size() >= 2) {
                        const int pocket = PocketSize(theirs, col, row);
                        if (pocket < kPocketCells) score -= 20.f * float(kPocketCells - pocket) / float(kPocketCells);
                    }
                    // The place it is already running to, unless another is clearly better.
                    if (L.fleeing && Flat(c, L.goalPoint) < 1.5f) score += 4.f;
                    if (score > bestScore) {
                        bestScore = score;
                        best = std::move(p);
                    }
                }
            // Cornered: round the enemy while it is still a few steps off, past one side of it and
            // out of the room (it runs faster than the enemy does).
            if (trapped && Flat(pos, L.enemySeenAt) > 3.5f && bestScore < 15.f) {
                const Vec3 toEnemy = SafeNormalize(Vec3(L.enemySeenAt.x - pos.x, 0.f, L.enemySeenAt.z - pos.z));
                const Vec3 side(toEnemy.z, 0.f, -toEnemy.x);
                const int exitCell = L.roomExitCell[size_t(myRoom)];
                const Vec3 out = plan.CellCentre(exitCell % columns, exitCell / columns);
                float bestClear = 0.f;
                for (float sign : {1.f, -1.f}) {
                    const Vec3 via = L.enemySeenAt + side * (3.f * sign) + toEnemy;
                    std::vector<Vec3> a = L.mesh.FindPath(pos, via);
                    if (a.size() < 2 || Flat(a.back(), via) > 0.6f) continue;
                    std::vector<Vec3> b = L.mesh.FindPath(a.back(), out);
                    if (b.size() < 2 || Flat(b.back(), out) > 1.f) continue;
                    const float clear = std::min(PathClearance(a, L.enemySeenAt), PathClearance(b, L.enemySeenAt));
                    if (clear < 2.f || clear <= bestClear) continue;
                    bestClear = clear;
                    a.insert(a.end(), b.begin() + 1, b.end());
                    best = std::move(a);
                }
            }
            if (!best.empty()) {
                L.path = std::move(best);
                L.corner = 1;
                L.goal = nullptr;
                L.goalIsExit = false;
                L.goalPoint = L.path.back();
            }
            L.nextPlan = now + 1.0;
        }
        L.fleeing = true;
        L.waitDoor = nullptr;
        L.lookingRoom = -1;
        L.exploreCell = -1;
        m_activity = "flee";
    } else {
        if (L.fleeing) L.nextPlan = 0.0;
        L.fleeing = false;
        // Waiting for an open door's leaf to get out of the way: it stays where it stepped to
        // until the door has shut (then the way is free), at most a few seconds.
        if (AutomaticDoor* d = L.waitDoor.Get()) {
            const bool there = L.corner >= L.path.size() || Flat(L.path.back(), pos) < kCornerPassed;
            if ((d->OpenState() == 0 && there) || now - L.waitSince > 12.0) {
                L.waitDoor = nullptr;
                L.nextPlan = 0.0;
            }
        }
        if (!L.waitDoor.Get() && (now >= L.nextPlan || L.corner >= L.path.size())) {
            L.nextPlan = now + kReplanSeconds;
            std::vector<Vec3> best;
            float bestCost = std::numeric_limits<float>::max();
            Object* bestGoal = nullptr;
            bool bestExit = false;
            int bestCell = -1;
            bool blockedByEnemy = false;
            auto consider = [&](Object* o, const Vec3& at, bool exit, int cell, float extra) {
                if (o && ignored(o)) return;
                std::vector<Vec3> p = L.mesh.FindPath(pos, at);
                if (p.size() < 2 || Flat(p.back(), at) > (cell >= 0 ? 1.f : kReach)) return;
                float c = cost(p);
                if (c == std::numeric_limits<float>::max()) {
                    blockedByEnemy = true;
                    return;
                }
                c += extra;
                if (c < bestCost) {
                    bestCost = c;
                    best = std::move(p);
                    bestGoal = o;
                    bestExit = exit;
                    bestCell = cell;
                }
            };
            const bool allPictures = game.m_currenPicturestCount >= game.m_needPicturesCount;
            // The pictures it has seen.
            if (!allPictures)
                for (const Ref<Object>& paper : L.knownPapers)
                    if (paper.Get()) consider(paper.Get(), paper->Position(), false, -1, 0.f);
            // Items: the key of a locked door it does not hold yet (the rest it leaves).
            for (Item* item : scene.FindAll<Item>()) {
                if (IsUnder(&item->GetObject(), &body) || !NeededKey(item->itemID)) continue;
                consider(&item->GetObject(), item->GetObject().Position(), false, -1, 0.f);
            }
            // Still short of pictures: the nearest places it has not had in view, those of the room
            // it is in first (it finishes a room before it walks on), a known picture before them.
            std::vector<std::pair<float, int>> unseen;
            if (!allPictures) {
                for (int row = 0; row < plan.rows; ++row)
                    for (int col = 0; col < columns; ++col)
                        if (!L.seenCell[size_t(cellIndex(col, row))])
                            unseen.emplace_back(Flat(plan.CellCentre(col, row), pos), cellIndex(col, row));
                if (unseen.empty() && L.knownPapers.empty()) {
                    // Everything seen and still pictures short (one lay where it never looked
                    // closely): it goes round once more.
                    ++L.sweeps;
                    for (int row = 0; row < plan.rows; ++row)
                        for (int col = 0; col < columns; ++col)
                            if (plan.CellAt(col, row) == CellKind::Floor && Flat(plan.CellCentre(col, row), pos) > 1.6f)
                                L.seenCell[size_t(cellIndex(col, row))] = 0;
                    std::fill(L.lookedRound.begin(), L.lookedRound.end(), uint8_t(0));
                }
                std::sort(unseen.begin(), unseen.end());
                const size_t tries = std::min<size_t>(unseen.size(), 12);
                for (size_t i = 0; i < tries; ++i) {
                    const int cell = unseen[i].second;
                    const int col = cell % columns, row = cell / columns;
                    const float otherRoom = roomOf(col, row) != myRoom ? 6.f : 0.f;
                    consider(nullptr, plan.CellCentre(col, row), false, cell, 3.f + otherRoom);
                }
            }
            Vec3 exitAt;
            const bool hasExit = ExitPoint(exitAt);
            if (allPictures && !bestGoal && hasExit) consider(nullptr, exitAt, true, -1, 0.f);
            L.hiding = best.empty() && blockedByEnemy;
            if (L.hiding) {
                // Every way it wants passes the enemy: it stays out of the way, finishing the way
                // it fled by, watching where the enemy was.
                if (L.goal || L.exploreCell >= 0) L.path.clear();
                L.goal = nullptr;
                L.exploreCell = -1;
            } else if (best.empty()) {
                // Nothing reachable: walk as near as it gets to the nearest thing it wants (in
                // front of a door that may open when it comes close): a picture it saw, a place
                // it has not seen, the exit.
                Vec3 want{0.f};
                bool any = false;
                float nearest = std::numeric_limits<float>::max();
                auto wish = [&](const Vec3& at) {
                    const float d = Flat(at, pos);
                    if (d < nearest) nearest = d, want = at, any = true;
                };
                if (!allPictures) {
                    for (const Ref<Object>& paper : L.knownPapers)
                        if (paper.Get() && !ignored(paper.Get())) wish(paper->Position());
                    for (const auto& [d, cell] : unseen) wish(plan.CellCentre(cell % columns, cell / columns));
                }
                if (allPictures && hasExit) wish(exitAt);
                if (any) best = WayToTheDoor(L.mesh, L.doorNames, L.mayOpen, plan, pos, want);
                if (best.size() >= 2 && avoidEnemy && PathClearance(best, L.enemySeenAt) < kAvoidRadius) {
                    best.clear();
                    L.hiding = true;
                    if (L.goal || L.exploreCell >= 0) L.path.clear();
                    L.goal = nullptr;
                    L.exploreCell = -1;
                }
            }
            if (best.size() >= 2 && (best.size() != L.path.size() || bestGoal != L.goal.Get() || Flat(best.back(), L.goalPoint) > 0.2f)) {
                L.path = std::move(best);
                L.corner = 1;
                L.goal = bestGoal;
                L.goalIsExit = bestExit;
                L.goalPoint = L.path.back();
                L.exploreCell = bestCell;
            } else if (best.size() >= 2) {
                L.path = std::move(best);
                L.corner = 1;
                L.exploreCell = bestCell;
            }
        }
        m_activity = L.waitDoor.Get() ? "wait door" : L.hiding ? "hide" : L.goalIsExit ? "exit" : L.goal ? "collect" : "explore";
    }

    // Walk the path; near the goal, stop and use it. The feet follow the path whichever way the
    // eyes look: fleeing, it walks backwards or sideways with the enemy in view.
    float wantYaw = Yaw(body.Forward());
    float wantPitch = 0.f;
    Vec3 moveDir(0.f); // on the floor, length 0..1
    bool wantRun = L.fleeing;
    bool useGoal = false;
    // A corner on the way counts as passed a little sooner than the last one: the capsule cannot
    // always stand on a corner that hugs a door jamb.
    while (L.corner + 1 < L.path.size() && Flat(L.path[L.corner], pos) < kCornerPassed) ++L.corner;
    Object* useTarget = nullptr;
    Vec3 useAt{0.f};
    if (doorAhead) {
        useTarget = doorAhead;
        useAt = useTarget->Position() + Vec3(0.f, 1.1f, 0.f);
    } else if (L.goal && !L.fleeing && Flat(L.goal->Position(), pos) < kReach) {
        useTarget = L.goal.Get();
        useAt = L.goal->Position();
    }
    if (useTarget) {
        useGoal = true;
        const Vec3 to = useAt - eye;
        wantYaw = Yaw(to);
        wantPitch = glm::degrees(std::atan2(to.y, glm::length(Vec2(to.x, to.z))));
    } else if (L.corner < L.path.size()) {
        const Vec3 c = L.path[L.corner];
        const float d = Flat(c, pos);
        if (d > 0.1f) {
            moveDir = SafeNormalize(Vec3(c.x - pos.x, 0.f, c.z - pos.z));
            wantYaw = Yaw(moveDir);
        }
        if (L.corner + 1 >= L.path.size() && d < kCornerReached) moveDir = Vec3(0.f);
    }
    if ((L.fleeing && rememberEnemy) || (L.hiding && !useTarget)) {
        // Keep the enemy in sight while getting away from it, or where it was while hiding.
        wantYaw = Yaw(L.enemySeenAt - pos);
    } else if (!useTarget && !L.fleeing) {
        wantPitch = -12.f; // walking, the eyes a little down: a paper lies low
    }

    // Looking round a room it has just come into, while pictures are still missing: it stands a
    // step inside and turns once, taking in the floor.
    const bool picturesShort = game.m_currenPicturestCount < game.m_needPicturesCount;
    if (picturesShort && !L.fleeing && !L.hiding && !useTarget && L.lookingRoom < 0 && myRoom >= 0 && !L.lookedRound[size_t(myRoom)]) {
        const LevelRoom& r = plan.rooms[size_t(myRoom)];
        bool anyUnseen = false;
        for (int row = r.row0; row <= r.row1; ++row)
            for (int col = r.column0; col <= r.column1; ++col)
                if (!L.seenCell[size_t(cellIndex(col, row))]) anyUnseen = true;
        const bool isRoom = std::min(r.column1 - r.column0, r.row1 - r.row0) >= 2; // not a corridor
        const bool inside = pos.x > r.boundsMin.x + 1.5f && pos.x < r.boundsMax.x - 1.5f && pos.z > r.boundsMin.z + 1.5f &&
                            pos.z < r.boundsMax.z - 1.5f;
        if (!isRoom || !anyUnseen) L.lookedRound[size_t(myRoom)] = 1;
        else if (inside) {
            L.lookingRoom = myRoom;
            L.lookTurned = 0.f;
        }
    }
    if (L.lookingRoom >= 0) {
        if (L.fleeing || L.hiding || useTarget || L.lookTurned >= 360.f || !picturesShort) {
            L.lookedRound[size_t(L.lookingRoom)] = 1;
            L.lookingRoom = -1;
            L.nextPlan = 0.0;
        } else {
            const float turn = std::min(kLookRoundRate, kTurnRate) * dt;
            moveDir = Vec3(0.f);
            wantYaw = Yaw(body.Forward()) + turn;
            wantPitch = -15.f;
            L.lookTurned += turn;
            m_activity = "look round";
        }
    }

    // An automatic door's open leaf across the way (it swung open towards this side, into a
    // corridor too narrow to pass it): it steps out of the door's reach so that the door shuts,
    // and comes back; the door then swings away from it.
    if (!L.fleeing && !L.waitDoor.Get() && glm::length(moveDir) > 0.f) {
        RaycastHit hit;
        if (Raycast(scene, pos, moveDir, hit, 0.8f))
            for (const Ref<AutomaticDoor>& ref : L.automaticDoors) {
                AutomaticDoor* d = ref.Get();
                if (!d || d->OpenState() == 0 || !IsUnder(hit.object, &d->GetObject())) continue;
                const Object& door = d->GetObject();
                const Vec3 dp = door.Position();
                const Vec3 n = SafeNormalize(Vec3(door.Forward().x, 0.f, door.Forward().z));
                const Vec3 along(n.z, 0.f, -n.x);
                const float leafOut = glm::dot(hit.object->Position() - dp, n);
                const float myOut = glm::dot(pos - dp, n);
                if (std::abs(leafOut) < 0.3f || (leafOut > 0.f) != (myOut > 0.f)) break; // a jamb, or swinging away
                // The leaf as a segment on the floor, hinge to edge.
                const Vec3 lc = hit.object->Position();
                const Vec3 lr = SafeNormalize(Vec3(hit.object->Right().x, 0.f, hit.object->Right().z)) * 0.85f;
                auto crossesLeaf = [&](const std::vector<Vec3>& p) {
                    for (size_t i = 1; i < p.size(); ++i) {
                        const float len = Flat(p[i], p[i - 1]);
                        for (float t = 0.f; t <= len; t += 0.1f) {
                            const Vec3 q = p[i - 1] + (p[i] - p[i - 1]) * (len > 0.f ? t / len : 0.f);
                            if (FlatSegmentDistance(q, lc - lr, lc + lr) < 0.35f) return true;
                        }
                    }
                    return false;
                };
                std::vector<Vec3> bestWay;
                float bestLength = std::numeric_limits<float>::max();
                for (int row = 0; row < plan.rows; ++row)
                    for (int col = 0; col < columns; ++col) {
                        if (plan.CellAt(col, row) != CellKind::Floor) continue;
                        const Vec3 c = plan.CellCentre(col, row);
                        if (Flat(c, dp) > 8.f) continue;
                        // Out of both triggers' reach, with room for the body.
                        if (std::abs(glm::dot(c - dp, along)) < 1.7f && std::abs(glm::dot(c - dp, n)) < 2.8f) continue;
                        std::vector<Vec3> way = L.mesh.FindPath(pos, c);
                        if (way.size() < 2 || Flat(way.back(), c) > 0.5f || crossesLeaf(way)) continue;
                        const float length = PathLength(way);
                        if (length < bestLength) bestLength = length, bestWay = std::move(way);
                    }
                if (!bestWay.empty()) {
                    L.path = std::move(bestWay);
                    L.corner = 1;
                    L.goal = nullptr;
                    L.goalIsExit = false;
                    L.goalPoint = L.path.back();
                    L.exploreCell = -1;
                    L.waitDoor = d;
                    L.waitSince = now;
                    moveDir = Vec3(0.f);
                    m_activity = "wait door";
                }
                break;
            }
    }
    const float yawError = WrapAngle(wantYaw - Yaw(body.Forward()));
    if (!L.fleeing) {
        // Walking ahead: turn first at a sharp corner, as a person does.
        if (std::abs(yawError) > 50.f) moveDir = Vec3(0.f);
        else if (std::abs(yawError) > 20.f) moveDir *= 0.5f;
    }
    const Vec3 f = SafeNormalize(Vec3(body.Forward().x, 0.f, body.Forward().z));
    const Vec3 r(f.z, 0.f, -f.x); // the body's right on the floor
    float forward = glm::dot(moveDir, f), side = glm::dot(moveDir, r);
    if (now < L.unstickUntil) {
        forward = -0.6f;
        side = L.unstickSide;
    }

    // Crawl spaces: down before going in, up once out.
    int col = 0, row = 0;
    bool lowAhead = false;
    if (plan.CellOf(pos, col, row) && plan.CellAt(col, row) == CellKind::Crawl) lowAhead = true;
    if (L.corner < L.path.size()) {
        const Vec3 dir = SafeNormalize(Vec3(L.path[L.corner].x - pos.x, 0.f, L.path[L.corner].z - pos.z));
        for (float ahead : {0.6f, 1.2f})
            if (plan.CellOf(pos + dir * ahead, col, row) && plan.CellAt(col, row) == CellKind::Crawl) lowAhead = true;
    }
    if (lowAhead != player->crouch && m_nextFrame - L.lastCrouchFrame > 20) {
        Press("Crouch");
        L.lastCrouchFrame = m_nextFrame;
    }
    if (player->crouch) wantRun = false;
    if (wantRun != player->m_running && m_nextFrame - L.lastRunFrame > 20 && (!wantRun || player->m_stamina > 30.f)) {
        Press("Run");
        L.lastRunFrame = m_nextFrame;
    }

    // Turn the view: yaw and pitch as look rates for this frame's step.
    const float sens = std::max(player->mouseSensetivity, 0.01f);
    const float maxStep = kTurnRate * dt;
    const float yawStep = std::clamp(yawError, -maxStep, maxStep);
    const float pitchNow = glm::degrees(std::asin(std::clamp(look.y, -1.f, 1.f)));
    const float pitchStep = std::clamp(wantPitch - pitchNow, -maxStep, maxStep);
    auto rate = [&](float degrees) {
        const float v = degrees / (sens * 2.f * dt);
        return std::abs(degrees) < 0.05f ? 0.f : v;
    };
    SetAxis("Mouse X", rate(yawStep));
    SetAxis("Mouse Y", rate(pitchStep));
    SetAxis("Vertical", forward);
    SetAxis("Horizontal", side);

    // Using the goal: press when the view ray would meet it (the game's own answer, where it has
    // a hand; else a ray of its own through the middle of the view).
    Interact* hand = L.hand.Get();
    const bool busy = hand && (hand->IsShowingItem() || hand->IsShowingPaper());
    bool onTarget = false;
    if (useTarget && !busy && L.dragFrame < 0) {
        if (hand) {
            const InteractAim aim = hand->Aim();
            onTarget = aim.target == useTarget && aim.action != InteractAction::None;
        } else if (std::abs(yawError) < kAimTolerance && std::abs(wantPitch - pitchNow) < kAimTolerance) {
            RaycastHit hit;
            const float d = glm::length(useAt - eye);
            onTarget = !(Raycast(scene, eye, look, hit, d - 0.05f) && !IsUnder(hit.object, useTarget));
        }
    }
    if (onTarget && doorKey >= 0 && hand) {
        // The key from the inventory onto the door: down on its icon, across, let go on the door.
        L.dragFrom = Vec2(-1.f);
        for (Slot* slot : game.inventory ? game.inventory->m_slots : std::vector<Slot*>{})
            if (slot && slot->m_itemID == doorKey && slot->m_icon)
                if (auto* rect = slot->m_icon->GetComponent<RectTransform>()) {
                    const Rect r = rect->ScreenRect();
                    L.dragFrom = Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
                }
        if (L.dragFrom.x >= 0.f && now - L.lastPress > 1.0) {
            L.dragFrame = 0;
            L.dragTo = hand->AimPoint();
            L.lastPress = now;
        }
    } else if (onTarget && now - L.lastPress > 1.0) {
        Press("Interact");
        L.lastPress = now;
        L.presses = L.pressedAt.Get() == useTarget ? L.presses + 1 : 1;
        L.pressedAt = useTarget;
        if (L.presses >= 4 && useTarget == L.goal.Get()) {
            // It does not react: leave it and look for something else for a while.
            L.ignoreUntil.emplace_back(L.goal, now + 30.0);
            L.goal = nullptr;
            L.path.clear();
            L.nextPlan = 0.0;
            L.presses = 0;
        }
    }
    if (L.dragFrame >= 0) {
        constexpr int kDragFrames = 8;
        InputEvent e;
        e.pointerId = 0;
        const float t = float(L.dragFrame) / float(kDragFrames);
        const Vec2 at = L.dragFrom + (L.dragTo - L.dragFrom) * t;
        e.kind = L.dragFrame == 0 ? InputEvent::Kind::Down : L.dragFrame >= kDragFrames ? InputEvent::Kind::Up : InputEvent::Kind::Move;
        e.x = std::round(at.x);
        e.y = std::round(at.y);
        Feed(e);
        L.dragFrame = L.dragFrame >= kDragFrames ? -1 : L.dragFrame + 1;
    }

    {
        char line[256];
        std::snprintf(line, sizeof line, "%s at (%.1f, %.1f) for %s (%.1f, %.1f), corner %zu of %zu%s", m_activity.c_str(),
                      pos.x, pos.z, L.goal ? L.goal->Name().c_str() : "a place", L.goalPoint.x, L.goalPoint.z, L.corner,
                      L.path.size(), player->crouch ? ", crouching" : "");
        m_status = line;
        if (L.fleeing || L.hiding) {
            std::snprintf(line, sizeof line, ", enemy seen at (%.1f, %.1f)", L.enemySeenAt.x, L.enemySeenAt.z);
            m_status += line;
        }
        // The log follows what it does: one line whenever it takes up something else.
        const std::string goalName = L.goal ? L.goal->Name() : "";
        if (m_activity != L.loggedActivity || goalName != L.loggedGoal) {
            L.loggedActivity = m_activity;
            L.loggedGoal = goalName;
            Log::Info("AutoPlayer: " + m_status);
        }
    }
    // Stuck against something: back off to one side, try again; give up on the goal in the end.
    const bool walking = glm::length(moveDir) > 0.f && !useGoal;
    if (!walking || Flat(pos, L.lastProgressPos) > kStuckMove) {
        L.lastProgressPos = pos;
        L.lastProgressTime = now;
        if (!walking && !useGoal) L.stuckCount = 0;
    } else if (now - L.lastProgressTime > kStuckSeconds) {
        L.unstickUntil = now + 0.6;
        L.unstickSide = (L.stuckCount % 2 == 0) ? 1.f : -1.f;
        L.lastProgressTime = now;
        L.nextPlan = 0.0;
        if (L.stuckCount + 1 >= 3 && L.exploreCell >= 0) {
            // A place it cannot get to (furniture in the way): what it saw of it on the way will do.
            L.seenCell[size_t(L.exploreCell)] = 1;
            L.exploreCell = -1;
        }
        if (++L.stuckCount >= 5 && L.goal) {
            L.ignoreUntil.emplace_back(L.goal, now + 30.0);
            L.goal = nullptr;
            L.stuckCount = 0;
        }
    }
}

} // namespace dr

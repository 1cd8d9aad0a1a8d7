/*
 * Answers questions about the running game by reading the engine's active scene at the moment of
 * the call. Two lazy stores, both belonging to one scene, save repeated searches: Cache() holds
 * component references and the objects already handed out by id, and Maps() holds the level's
 * doors and its two navigation meshes. Door order ties several parts together, since the index of
 * an entry in the door list is also the door id in the meshes and the index into the caller's list
 * of open doors. StateHash() works purely through the public view and folds its answers into one
 * number.
 */
#include "game/observe/RunView.h"

#include <algorithm>
#include <unordered_map>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/general/GameEndTrigger.h"
#include "game/general/MainMenu.h"
#include "game/interact/Interact.h"
#include "game/interact/InteractObject.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/interact/doors/Door.h"
#include "game/items/Inventory.h"
#include "game/items/PicturePaper.h"
#include "game/player/PlayerController.h"

namespace dr {

const char* RunPhaseName(RunPhase phase) {
    switch (phase) {
    case RunPhase::None: return "none";
    case RunPhase::Menu: return "menu";
    case RunPhase::Intro: return "intro";
    case RunPhase::Playing: return "playing";
    case RunPhase::Won: return "won";
    case RunPhase::Dead: return "dead";
    }
    // Reached only by a value outside the enum, since the switch covers the named phases.
    return "none";
}

namespace {

// The id is the object's address, so it differs between runs and must not be stored or hashed.
// Null gives 0, the id for nothing.
ThingId IdOf(const Object* o) { return o ? ThingId(reinterpret_cast<uintptr_t>(o)) : 0; }

// Walks up the parent chain starting with the object itself, so an object counts as under itself.
// The ancestor is compared by id only and is never dereferenced.
bool IsUnder(const Object* o, ThingId ancestor) {
    for (; o; o = o->Parent())
        if (IdOf(o) == ancestor) return true;
    return false;
}

// A null ancestor gives false, so a panel that was never assigned claims no buttons.
bool IsUnder(const Object* o, const Object* ancestor) { return ancestor && IsUnder(o, IdOf(ancestor)); }

// An object without a RectTransform gets an empty rectangle at the origin, not an error.
ScreenRect RectOf(const Object& o) {
    auto* rect = o.GetComponent<RectTransform>();
    if (!rect) return {};
    const Rect r = rect->ScreenRect();
    return {r.x, r.y, r.width, r.height};
}

// The navigation maps of a level for the two gaits, built when first asked for.
struct LevelMaps {
    // Borrowed from the scene. Maps() discards this whole struct when it sees another scene open.
    const LevelGeometry* geometry = nullptr;
    // Held as references and not raw pointers, because a door may go away while the maps stay;
    // users test Get() for null before touching one.
    std::vector<Ref<AutomaticDoor>> automatic; // the level's doors, active or not
    std::vector<Ref<Door>> plain;
    // Position in this list is the door id: Doors() returns its entries in this order and
    // FindPath() reads the caller's flags by the same index.
    std::vector<std::string> doorNames; // by the maps' door ids, in the plan's door order
    NavMesh walk, crawl;
    // Tried and built are kept apart so that a mesh whose build failed is not built again on every
    // path query.
    bool walkTried = false, crawlTried = false, walkBuilt = false, crawlBuilt = false;
};

// Holds no game state of its own beyond caches. The methods are const yet fill those caches, so
// two threads must not call one view at once.
class SceneRunView final : public RunView {
public:
    explicit SceneRunView(Engine& engine) : m_engine(engine) {}

    // A level's controller takes precedence over a menu. Within a level the end states are tested
    // first, with a win before a death, so a finished run is never reported as playing or intro.
    RunPhase Phase() const override {
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return RunPhase::None;
        if (GameControll* game = Game()) {
            if (game->HasWon()) return RunPhase::Won;
            if (game->IsDead()) return RunPhase::Dead;
            return game->IsCutsceneDone() ? RunPhase::Playing : RunPhase::Intro;
        }
        // With no controller and no live menu the answer is None, the state while loading.
        return Live(m_menu, scene) ? RunPhase::Menu : RunPhase::None;
    }
    std::string SceneName() const override {
        Scene* scene = m_engine.ActiveScene();
        return scene ? scene->Name() : std::string();
    }
    ThingId SceneId() const override { return ThingId(reinterpret_cast<uintptr_t>(m_engine.ActiveScene())); }
    double Time() const override { return m_engine.GetTime().time; }
    Vec2 ScreenSize() const override { return m_engine.ScreenSize(); }

    std::vector<ButtonView> Buttons() const override {
        std::vector<ButtonView> out;
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return out;
        GameControll* game = Game();
        // The first panel that contains the button wins, so the order matters if one panel is
        // nested in another: a button under both the win and pause panels reports Win. Without a
        // controller there are no panels to match.
        auto panelOf = [&](const Object& o) {
            if (!game) return Panel::None;
            if (IsUnder(&o, game->gameWinPanel)) return Panel::Win;
            if (IsUnder(&o, game->gameOverPanel)) return Panel::GameOver;
            if (IsUnder(&o, game->m_cutscenePanel)) return Panel::Intro;
            if (IsUnder(&o, game->pausePanel)) return Panel::Pause;
            return Panel::None;
        };
        for (Button* b : scene->FindAll<Button>()) {
            const Object& o = b->GetObject();
            out.push_back({o.Name(), panelOf(o), RectOf(o), b->interactable});
        }
        return out;
    }

    int PicturesFound() const override { return Game() ? Game()->m_currenPicturestCount : 0; }
    int PicturesNeeded() const override { return Game() ? Game()->m_needPicturesCount : 0; }
    bool Paused() const override { return Game() && Game()->IsPaused(); }
    bool IntroDone() const override { return Game() && Game()->IsCutsceneDone(); }
    float XpMultiplier() const override { return Game() ? Game()->XpMultiplier() : 0.f; }
    // Outside a level the effect is taken as Null, which falls to the default branch along with
    // any effect not named here.
    std::string LastEffect() const override {
        switch (Game() ? Game()->CurrentEffect() : PictureEffectType::Null) {
        case PictureEffectType::EnemyCall: return "enemyCall";
        case PictureEffectType::EnemyAlwaysSeePlayer: return "enemyAlwaysSees";
        case PictureEffectType::UnlimitedStamina: return "unlimitedStamina";
        case PictureEffectType::AddEyePills: return "addEyePills";
        default: return "none";
        }
    }

    // Refills and returns one shared record. The pointer stays usable while the view lives, but
    // the next call overwrites what it points to, so copy the values to compare two moments.
    const PlayerView* Player() const override {
        Scene* scene = m_engine.ActiveScene();
        GameControll* game = Game();
        // The scene is searched only when there is no controller. A controller whose player is
        // unset gives null, with no fallback.
        PlayerController* p = game ? game->player : scene ? scene->FindFirst<PlayerController>() : nullptr;
        if (!p) return nullptr;
        PlayerView& v = m_player;
        const Object& body = p->GetObject();
        const Object* camera = p->cameraTransform;
        v.id = IdOf(&body);
        v.position = body.Position();
        v.forward = body.Forward();
        // Without a camera transform, the eye falls back to the body's position and the look to
        // its facing.
        v.eye = camera ? camera->Position() : v.position;
        v.look = camera ? camera->Forward() : body.Forward();
        v.yaw = body.EulerAngles().y;
        v.pitch = p->PitchAngle();
        // Reset on each call because the record is reused; otherwise a player without a Camera
        // would keep the angle left by an earlier one.
        v.fieldOfView = 65.f;
        if (auto* cam = camera ? camera->GetComponent<Camera>() : nullptr) v.fieldOfView = cam->fieldOfView;
        v.lookSensitivity = p->mouseSensetivity;
        v.crouching = p->crouch;
        v.running = p->m_running;
        v.locked = p->locked;
        v.stamina = p->m_stamina;
        return &v;
    }

    // Lists the enemies gathered when the scene was first cached, including those switched off at
    // that time, so an enemy still asleep appears with awake false.
    std::vector<EnemyView> Enemies() const override {
        std::vector<EnemyView> out;
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return out;
        Cache();
        for (const Ref<Enemy>& ref : m_enemies) {
            Enemy* e = ref.Get();
            if (!e) continue;
            const Object& o = e->GetObject();
            EnemyView v;
            v.id = IdOf(&o);
            v.name = o.Name();
            v.active = o.ActiveInHierarchy();
            // Needs both: an enabled component on an inactive object is not awake, nor is a
            // disabled component on an active one.
            v.awake = e->Enabled() && v.active;
            v.position = o.Position();
            v.head = e->head ? e->head->Position() : o.Position();
            // Without a NavAgent the velocity stays at the zero it starts with.
            if (auto* agent = e->GetComponent<NavAgent>()) v.velocity = agent->Velocity();
            v.state = Enemy::StateName(e->State());
            out.push_back(std::move(v));
        }
        return out;
    }

    // Gives one entry for each door name of the plan, even where the scene has no matching door;
    // such an entry keeps kind None. Skipping it would shift the later indices: if the second of
    // three doors were left out, the third would be read as door 1 by FindPath(). Empty until the
    // level's geometry has loaded.
    std::vector<DoorView> Doors() const override {
        std::vector<DoorView> out;
        Scene* scene = m_engine.ActiveScene();
        LevelMaps* maps = Maps();
        if (!scene || !maps) return out;
        const LevelPlan& plan = maps->geometry->Plan();
        for (const std::string& name : maps->doorNames) {
            DoorView v;
            v.name = name;
            if (const DoorOpening* opening = plan.FindDoor(name)) v.centre = opening->centre;
            // Fills what both door kinds share, and remembers the object so that PositionOf() can
            // find it later.
            auto place = [&](Object& o) {
                v.id = Remember(o);
                v.position = o.Position();
                v.forward = o.Forward();
            };
            for (const Ref<AutomaticDoor>& ref : maps->automatic) {
                AutomaticDoor* d = ref.Get();
                if (!d) continue;
                auto* nav = d->GetComponent<NavDoor>();
                // The NavDoor key is what links a door object to its name in the plan. A door
                // without that component, or with another key, is passed over.
                if (!nav || nav->Key() != name) continue;
                place(d->GetObject());
                v.kind = DoorKind::Automatic;
                // State 0 is shut; anything else, including a door partly open or moving, counts
                // as open.
                v.open = d->OpenState() != 0;
                v.locked = d->m_locked;
                v.jammed = d->m_jamned;
                v.powered = !d->m_needPower;
                v.keyId = d->m_keyId;
            }
            // Plain doors have no lock, jam, power or key to read, so those fields get fixed
            // values that mean nothing holds the door.
            for (const Ref<Door>& ref : maps->plain) {
                Door* d = ref.Get();
                if (!d) continue;
                auto* nav = d->GetComponent<NavDoor>();
                if (!nav || nav->Key() != name) continue;
                place(d->GetObject());
                v.kind = DoorKind::Plain;
                v.open = d->IsOpen();
                v.locked = v.jammed = false;
                v.powered = true;
                v.keyId = -1;
            }
            out.push_back(std::move(v));
        }
        return out;
    }

    // Pictures come first, then other items, each in the order the scene search gives. The braces
    // fill ItemView by position, so reordering its fields would break these lines.
    std::vector<ItemView> Items() const override {
        std::vector<ItemView> out;
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return out;
        const PlayerView* player = Player();
        // An item is carried when the player's body is among its parents, which covers things held
        // in the hands as well as anything else attached below the body.
        auto carried = [&](const Object& o) { return player && IsUnder(&o, player->id); };
        for (PicturePaper* paper : scene->FindAll<PicturePaper>()) {
            Object& o = paper->GetObject();
            out.push_back({Remember(o), o.Name(), o.Position(), true, -1, carried(o)});
        }
        for (Item* item : scene->FindAll<Item>()) {
            Object& o = item->GetObject();
            out.push_back({Remember(o), o.Name(), o.Position(), false, item->itemID, carried(o)});
        }
        return out;
    }

    std::vector<UseView> UseSpots() const override {
        std::vector<UseView> out;
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return out;
        for (InteractObject* use : scene->FindAll<InteractObject>()) {
            // A negative id marks an object that takes no item, so it is not a use spot.
            if (use->m_itemToInteractId < 0) continue;
            Object& o = use->GetObject();
            UseView v{Remember(o), o.Name(), o.Position(), use->m_itemToInteractId, use->m_used, false};
            // Reads the event's wiring and not its outcome: the flag is set if a listed call is
            // AutomaticDoor's SetPower, whether or not it has been fired.
            for (const EventCall& call : use->Interact_Event.Calls())
                if (call.className == "AutomaticDoor" && call.operation && call.operation->name == "SetPower") v.powersDoor = true;
            out.push_back(std::move(v));
        }
        return out;
    }

    // Empty slots, those with a negative item id, are left out, so an index in the result is not a
    // slot number. With items in slots 0 and 2, the second entry is slot 2.
    std::vector<SlotView> Slots() const override {
        std::vector<SlotView> out;
        GameControll* game = Game();
        if (!game || !game->inventory) return out;
        for (Slot* slot : game->inventory->m_slots)
            if (slot && slot->m_itemID >= 0)
                out.push_back({slot->m_itemID, slot->m_icon != nullptr, slot->m_icon ? RectOf(slot->m_icon->GetObject()) : ScreenRect{}});
        return out;
    }

    HandView Hand() const override {
        HandView v;
        Scene* scene = m_engine.ActiveScene();
        Interact* hand = scene ? Live(m_hand, scene) : nullptr;
        if (!hand) return v;
        v.present = true;
        v.busy = hand->IsShowingItem() || hand->IsShowingPaper();
        const InteractAim aim = hand->Aim();
        // A target is reported only when a press would do something; a ray that merely meets an
        // object gives 0.
        v.aimTarget = aim.action != InteractAction::None ? IdOf(aim.target) : 0;
        v.aimPoint = hand->AimPoint();
        return v;
    }

    // Points into the level geometry's own plan and is not a copy, so it must not be kept after
    // the scene changes.
    const LevelPlan* Plan() const override {
        LevelMaps* maps = Maps();
        return maps ? &maps->geometry->Plan() : nullptr;
    }

    // The end trigger is preferred. The geometry's "exit" marker answers when the search finds no
    // trigger, and the result is empty when neither exists.
    std::optional<Vec3> Exit() const override {
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return std::nullopt;
        if (auto* exit = scene->FindFirst<GameEndTrigger>()) return exit->GetObject().Position();
        Vec3 at;
        if (LevelMaps* maps = Maps(); maps && maps->geometry->MarkerPosition("exit", at)) return at;
        return std::nullopt;
    }

    std::optional<Vec3> PositionOf(ThingId thing) const override {
        // Run first so that ids remembered in a previous scene are dropped before the lookup. The
        // id serves only as a map key and is never turned back into a pointer; an unknown id gives
        // an empty result.
        Cache();
        auto it = m_things.find(thing);
        const Object* o = it != m_things.end() ? it->second.Get() : nullptr;
        return o ? std::optional<Vec3>(o->Position()) : std::nullopt;
    }

    // Shown means active through the whole parent chain. Panel::None, an unset panel or no
    // controller gives false.
    bool PanelShown(Panel panel) const override {
        GameControll* game = Game();
        const Object* o = !game                      ? nullptr
                          : panel == Panel::Win      ? game->gameWinPanel
                          : panel == Panel::GameOver ? game->gameOverPanel
                          : panel == Panel::Intro    ? game->m_cutscenePanel
                          : panel == Panel::Pause    ? game->pausePanel
                                                     : nullptr;
        return o && o->ActiveInHierarchy();
    }

    std::vector<std::string> StoreEntries() const override {
        std::vector<std::string> out;
        for (const auto& entry : m_engine.GetPrefs().All()) out.push_back(entry.ToString());
        return out;
    }

    bool CanSee(const Vec3& from, const Vec3& to, ThingId target, float shortBy) const override {
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return false;
        const float d = glm::length(to - from);
        RaycastHit hit;
        // The view is clear if the ray meets nothing, or if what it meets is the target or one of
        // its children. With the points 10 apart and shortBy 0.5, the ray stops at 9.5, so a
        // surface just in front of the goal does not block it.
        return !Raycast(*scene, from, to - from, hit, d - shortBy) || (target && IsUnder(hit.object, target));
    }

    // Each gait has its own mesh, built on its first query and kept for the level. Door states
    // persist inside a mesh between calls, so they are brought into line with the caller's list
    // before the search.
    std::vector<Vec3> FindPath(const Vec3& from, const Vec3& to, Gait gait, const std::vector<uint8_t>& doorsOpen) const override {
        LevelMaps* maps = Maps();
        if (!maps) return {};
        NavMesh* mesh = gait == Gait::Crawl ? &maps->crawl : &maps->walk;
        bool& tried = gait == Gait::Crawl ? maps->crawlTried : maps->walkTried;
        bool& built = gait == Gait::Crawl ? maps->crawlBuilt : maps->walkBuilt;
        if (!tried) {
            // Set before the build, so a failure is remembered and later calls return an empty
            // path at once.
            tried = true;
            NavBuildConfig config = LevelGeometry::NavConfig();
            if (gait == Gait::Crawl) {
                // Low enough for a crouching player; a little wider than the player, so that a
                // way found keeps off the walls.
                config.agentHeight = 0.9f;
                config.agentRadius = 0.45f;
            }
            // The names collected here are dropped; the ids in the mesh are expected to match
            // doorNames because both come from NavInput() on the same plan.
            std::vector<std::string> names;
            built = mesh->Build(LevelGeometry::NavInput(maps->geometry->Plan(), names), config);
        }
        if (!built) return {};
        for (size_t id = 0; id < maps->doorNames.size(); ++id) {
            // Entries beyond the caller's list count as shut: with three doors and a list holding
            // just 1, door 0 is open and doors 1 and 2 are shut.
            const bool open = id < doorsOpen.size() && doorsOpen[id];
            // A door may have no place in this gait's mesh, hence the check first. Only doors
            // whose state differs are written.
            if (mesh->HasDoor(int(id)) && mesh->IsDoorOpen(int(id)) != open) mesh->SetDoorOpen(int(id), open);
        }
        return mesh->FindPath(from, to);
    }

    // Answers only when the first thing the ray reports belongs to an automatic door that is not
    // shut. Walls, plain doors and shut automatic doors give an empty result.
    std::optional<LeafHit> DoorLeafAhead(const Vec3& from, const Vec3& direction, float distance) const override {
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return std::nullopt;
        RaycastHit hit;
        if (!Raycast(*scene, from, direction, hit, distance)) return std::nullopt;
        LevelMaps* maps = Maps();
        if (!maps) return std::nullopt;
        for (const Ref<AutomaticDoor>& ref : maps->automatic) {
            AutomaticDoor* d = ref.Get();
            if (!d || d->OpenState() == 0 || !IsUnder(hit.object, &d->GetObject())) continue;
            // The id is that of the door object, while position and right come from the part that
            // was hit, which may be a child that has moved away from the door's origin.
            return LeafHit{IdOf(&d->GetObject()), hit.object->Position(), hit.object->Right()};
        }
        return std::nullopt;
    }

private:
    // The scene's one component of a kind, found once and kept while it lives and stays on
    // (what Scene::FindFirst would answer, without a walk through the scene each time).
    template <class T>
    T* Live(Ref<T>& cached, Scene* scene) const {
        // Must come before the cached reference is read: on a scene change it clears the
        // references, so one from the old scene is not returned.
        Cache();
        T* c = cached.Get();
        if (c && c->Enabled() && c->GetObject().ActiveInHierarchy()) return c;
        // Search again when the kept component is gone or switched off. A null result is stored
        // too, so the search repeats on each call until one appears.
        c = scene->FindFirst<T>();
        cached = Ref<T>(c);
        return c;
    }
    GameControll* Game() const {
        Scene* scene = m_engine.ActiveScene();
        return scene ? Live(m_game, scene) : nullptr;
    }
    // Per scene: what it holds that the view follows, found on first asking.
    void Cache() const {
        Scene* scene = m_engine.ActiveScene();
        // Both address and name are compared, because a new scene can be allocated where the old
        // one was. With no scene open this never returns early, so the caches are emptied.
        if (scene == m_cacheScene && scene && scene->Name() == m_cacheSceneName) return;
        m_cacheScene = scene;
        m_cacheSceneName = scene ? scene->Name() : std::string();
        m_game = {};
        m_menu = {};
        m_hand = {};
        m_enemies.clear();
        m_things.clear();
        if (scene)
            for (Enemy* e : scene->FindAllIncludingInactive<Enemy>()) m_enemies.emplace_back(e);
    }
    // An object the view has named, kept so PositionOf can find it again.
    ThingId Remember(Object& o) const {
        // PositionOf() can answer only for objects that passed through here, and the map is
        // emptied when the scene changes.
        const ThingId id = IdOf(&o);
        if (m_things.find(id) == m_things.end()) m_things.emplace(id, Ref<Object>(&o));
        return id;
    }

    // The maps of the open level: remade when another scene is open.
    LevelMaps* Maps() const {
        Scene* scene = m_engine.ActiveScene();
        if (!scene) return nullptr;
        // Tracked apart from Cache(), so either can be called first. Resetting frees the meshes
        // and door lists of the previous level.
        if (scene != m_mapsScene || scene->Name() != m_mapsSceneName) {
            m_mapsScene = scene;
            m_mapsSceneName = scene->Name();
            m_maps.reset();
        }
        if (!m_maps) { // none yet, or the level's geometry was still loading
            const LevelGeometry* geometry = scene->FindFirst<LevelGeometry>();
            // While the geometry is missing or still loading, m_maps stays null and the next call
            // tries again. Callers must therefore handle a null result even with a scene open.
            if (geometry && geometry->IsLoaded()) {
                m_maps = std::make_unique<LevelMaps>();
                m_maps->geometry = geometry;
                // Called here for the door names alone; the navigation input it returns is not
                // used until FindPath() builds a mesh.
                LevelGeometry::NavInput(geometry->Plan(), m_maps->doorNames);
                // Doors switched off are gathered too, so one that is activated later is already
                // in the list.
                for (AutomaticDoor* d : scene->FindAllIncludingInactive<AutomaticDoor>()) m_maps->automatic.emplace_back(d);
                for (Door* d : scene->FindAllIncludingInactive<Door>()) m_maps->plain.emplace_back(d);
            }
        }
        return m_maps.get();
    }

    Engine& m_engine;
    // Mutable because the const queries fill these on demand. This pointer is compared with the
    // active scene to detect a change and is not followed.
    mutable Scene* m_cacheScene = nullptr;
    mutable std::string m_cacheSceneName;
    mutable Ref<GameControll> m_game;
    mutable Ref<MainMenu> m_menu;
    mutable Ref<Interact> m_hand;
    mutable std::vector<Ref<Enemy>> m_enemies;
    mutable std::unordered_map<ThingId, Ref<Object>> m_things;
    mutable PlayerView m_player;
    mutable Scene* m_mapsScene = nullptr;
    mutable std::string m_mapsSceneName;
    mutable std::unique_ptr<LevelMaps> m_maps;
};

} // namespace

namespace {

// FNV-1a over the bytes of what is fed to it; floats by their bits.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // The closing zero byte is hashed as well, which keeps neighbouring texts apart: "ab" then "c"
    // gives other bytes than "a" then "bc".
    void Text(const std::string& s) { Bytes(s.data(), s.size() + 1); }
    // Hashes the raw memory of the value, so pass only plain types without padding or pointers.
    // Floats must match bit for bit: 0.0 and -0.0 hash differently.
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
    void Point(const Vec3& v) { Value(v.x), Value(v.y), Value(v.z); }
};

} // namespace

// The order of feeding is part of the result, so adding, removing or moving a field changes the
// hash and makes it useless against values recorded before. Ids are left out on purpose of
// comparison between runs, since they are addresses.
uint64_t StateHash(const RunView& view) {
    Hasher hash;
    hash.Text(view.SceneName());
    hash.Value(view.Phase());
    hash.Value(view.PicturesFound());
    hash.Value(view.Paused());
    // With no player nothing is fed in, so the remaining values simply follow on.
    if (const PlayerView* p = view.Player()) {
        hash.Point(p->position);
        hash.Value(p->yaw);
        hash.Value(p->pitch);
        hash.Value(p->crouching);
        hash.Value(p->running);
        hash.Value(p->stamina);
    }
    for (const EnemyView& e : view.Enemies()) {
        hash.Text(e.name);
        hash.Value(e.awake);
        hash.Point(e.position);
        hash.Text(e.state);
    }
    // Doors are fed without names; their fixed plan order tells them apart.
    for (const DoorView& d : view.Doors()) {
        hash.Value(d.open);
        hash.Value(d.locked);
        hash.Value(d.jammed);
        hash.Value(d.powered);
    }
    for (const ItemView& i : view.Items()) {
        hash.Text(i.name);
        hash.Point(i.position);
        hash.Value(i.carried);
    }
    for (const std::string& entry : view.StoreEntries()) hash.Text(entry);
    return hash.h;
}

// The view keeps a reference to the engine, so the engine must outlive it. The caller owns the
// view.
std::unique_ptr<RunView> ViewOfRun(Engine& engine) { return std::make_unique<SceneRunView>(engine); }

} // namespace dr

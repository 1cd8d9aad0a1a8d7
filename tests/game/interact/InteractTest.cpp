// The interaction ray, the picture effects, the exit and the inventory's drag and drop on the
// shipped Level1 scene, headless: the player is put in front of the level's own items, doors and
// objects and presses "Interact" (or drops an item) as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/PlatformEvent.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/enemy/Enemy.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/interact/InteractObject.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/interact/doors/Door.h"
#include "game/interact/videcam/SecurityComputer.h"
#include "game/interact/videcam/Videcam.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/items/Inventory.h"
#include "game/items/PicturePaper.h"
#include "game/items/inventory/ItemDrag.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr {
// A failed check of an action names it.
static void PrintTo(InteractAction a, std::ostream* os) { *os << '"' << InteractActionName(a) << '"'; }
} // namespace dr

namespace dr::test {
namespace {

// Shared base of the tests below. SetUp brings the level to the point where the player can move,
// and the helpers place objects or the player on the view ray, press, and read back the tip, the
// inventory and the aimed action. The touch, drag and table fixtures add only their own input or
// parameters.
class Level1Interact : public EngineFixture {
protected:
    // The checks are fatal because the tests use these pointers without looking at them again:
    // after a fatal failure in SetUp, GoogleTest does not run the test body.
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        gc = scene().FindFirst<GameControll>();
        player = scene().FindFirst<PlayerController>();
        interact = scene().FindFirst<Interact>();
        ASSERT_TRUE(gc && player && interact && gc->inventory);
        gc->SkipCutscene();
        Frames(70); // the intro ends one second after the skip
        ASSERT_FALSE(player->locked);
    }
    // The enemies would walk up and catch the player in the middle of a test.
    void Calm() {
        // Tests that read the enemies' own state, such as the effect tests, leave this call out.
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
    }
    // The path must name an object in the scene. The check is an EXPECT because GoogleTest's
    // ASSERT macros return without a value and so cannot stand in a function that returns one.
    Object& Find(const std::string& path) {
        Object* o = scene().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Object& CameraObject() { return Camera::Main(scene())->GetObject(); }
    // Puts `o` on the view ray, `distance` ahead of the camera (its collider's middle there).
    void PutInFront(Object& o, float distance, const Vec3& colliderCentre = Vec3(0.f)) {
        Object& cam = CameraObject();
        // With the rotation cleared, the collider's local offset is also its offset in the world,
        // so it can be subtracted directly. For a centre of (0, 0.05, 0) at distance 1.2, the
        // object's origin ends up 0.05 below the point 1.2 ahead of the camera.
        o.SetRotation(kIdentity);
        o.SetPosition(cam.Position() + cam.Forward() * distance - colliderCentre);
        Frames(1); // the body follows its object at the next physics step
    }
    // Stands the player `distance` in front of a door's doorway, on side A (the door's +Z) or B,
    // facing it.
    void FaceDoor(const std::string& door, float distance = 1.6f, bool sideA = true) {
        const Object& d = Find("Doors/" + door);
        Object& p = player->GetObject();
        // Only the position across the floor comes from the door; the height stays the player's
        // own, so the player is neither lifted nor sunk into the floor.
        Vec3 at = d.Position() + d.Forward() * (sideA ? distance : -distance);
        at.y = p.Position().y;
        p.SetPosition(at);
        // On side A the player stands along the door's forward axis and has to look back against
        // it, hence the half turn. On side B the door's own rotation already points at the
        // doorway.
        p.SetRotation(d.Rotation() * AngleAxis(sideA ? 180.f : 0.f, kUp));
        Frames(1);
    }
    // The button is down for exactly one frame and no frame runs after the release, so a check
    // placed right after this call sees the state left by the frame that handled the press.
    void Press() {
        engine.Input().PressButton("Interact");
        Frames(1);
        engine.Input().ReleaseButton("Interact");
    }
    // The condition is tested before each frame, so one that already holds costs no frames. It is
    // tested once more after the loop, so a condition met by the very last allowed frame still
    // counts. The limit is in frames.
    template <class F>
    bool RunUntil(F&& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) Frames(1);
        return done();
    }
    std::string Tip() const { return gc->m_TipText->text; }
    // A negative index means that no slot holds the item, which counts as zero. Callers can
    // therefore compare counts without asking first whether the slot still exists.
    int Held(int id) const {
        int i = gc->inventory->GetSlotWithSameItem(id);
        return i < 0 ? 0 : gc->inventory->m_slots[size_t(i)]->m_itemCount;
    }
    InteractAction Aimed() const { return interact->Aim().action; }

    GameControll* gc = nullptr;
    PlayerController* player = nullptr;
    Interact* interact = nullptr;
};

// ---- taking things ----

enum class Thing { Key, Pills, Picture };
struct TakeCase {
    const char* name;
    Thing thing;
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in a
// failure instead of the raw bytes of the struct.
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }
class TakeTable : public Level1Interact, public ::testing::WithParamInterface<TakeCase> {};

// Follows one thing through the whole show: aimed at, pressed, moved under the camera's Examine
// object, held there, then handed over and removed from the scene. The three cases share these
// steps and differ in which stage is read and in what the player gains.
TEST_P(TakeTable, FliesToTheExamineViewIsHeldThenHandedOver) {
    Calm();
    Object* o = nullptr;
    Vec3 centre(0.f);
    switch (GetParam().thing) {
    case Thing::Key: o = &Find("DoorKey"); centre = Vec3(0.f, 0.05f, 0.f); break;
    case Thing::Pills:
        // Both the id and the name have to match. The loop does not stop at a hit, so with several
        // matches the last one found is used; with none, the pointer stays null and the assertion
        // after the switch ends the test.
        for (Item* item : scene().FindAll<Item>())
            if (item->itemID == 0 && item->GetObject().Name() == "EyePills") o = &item->GetObject();
        centre = Vec3(0.f, 0.08f, 0.f);
        break;
    case Thing::Picture: o = &scene().FindFirst<PicturePaper>()->GetObject(); break;
    }
    ASSERT_NE(o, nullptr);
    // The Ref turns false once the object is destroyed, which the plain pointer cannot show. It is
    // what the check after the hand-over relies on.
    Ref<Object> shown = o;
    const bool picture = GetParam().thing == Thing::Picture;
    // Read now, because the paper no longer exists when the effect is compared at the end.
    const PictureEffectType effect = picture ? o->GetComponent<PicturePaper>()->m_pictureEffectType : PictureEffectType::Null;
    PutInFront(*o, 1.2f, centre);
    EXPECT_EQ(Aimed(), InteractAction::Take);
    EXPECT_EQ(std::string(InteractActionName(Aimed())), "Take");

    Press();
    ASSERT_TRUE(picture ? interact->IsShowingPaper() : interact->IsShowingItem());
    // The show re-parents the thing under the camera, so it moves along with the view while it is
    // being examined.
    EXPECT_EQ(o->Parent(), &Find("Player/Head/Camera/Examine"));
    EXPECT_EQ(Tip(), "") << "the take tip waits for the examine point";
    EXPECT_EQ(Aimed(), InteractAction::None) << "nothing more can be taken during a show";

    // Items and papers keep separate stage counters; this picks the one for the current case, so
    // the waiting code is the same for both.
    auto stage = [&] { return picture ? interact->PaperStage() : interact->ItemStage(); };
    // Stage 1 means the thing has arrived: the next check finds it on the examine point to within
    // a ten-thousandth of a unit. Before that it is still in flight and the tip is empty.
    ASSERT_TRUE(RunUntil([&] { return stage() == 1; }, 300));
    EXPECT_LT(glm::length(o->Position() - Find("Player/Head/Camera/Examine").Position()), 1e-4f);
    if (!picture) {
        EXPECT_EQ(Tip(), GetParam().thing == Thing::Key ? "You take a Key" : "You take a Eye pills");
    }

    // Taken while the thing is still on show, so the pills' gain of one can be told from the count
    // the player already had.
    const int eyes = gc->m_eyesCount;
    ASSERT_TRUE(RunUntil([&] { return picture ? !interact->IsShowingPaper() : !interact->IsShowingItem(); }, 600));
    Frames(1); // removed at the end of the frame that handed it over
    EXPECT_FALSE(shown) << "the taken thing leaves the world";
    switch (GetParam().thing) {
    // The key is item id 1. It goes into a slot and must leave the eye count alone, whereas the
    // pills do the reverse.
    case Thing::Key:
        EXPECT_EQ(Held(1), 1);
        EXPECT_EQ(gc->m_eyesCount, eyes);
        break;
    case Thing::Pills:
        EXPECT_EQ(gc->m_eyesCount, eyes + 1);
        EXPECT_TRUE(gc->inventory->m_slots.empty()) << "pills take no slot";
        break;
    case Thing::Picture:
        EXPECT_EQ(gc->m_currenPicturestCount, 1);
        EXPECT_EQ(gc->m_currentPapersCountText->text, "1/6");
        // A paper marked Random or RandomBad puts a drawn effect in force, so its own type is not
        // what CurrentEffect returns. Those draws have a test of their own further down.
        if (effect != PictureEffectType::Random && effect != PictureEffectType::RandomBad) {
            EXPECT_EQ(gc->CurrentEffect(), effect);
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Level1, TakeTable,
                         ::testing::Values(TakeCase{"Key", Thing::Key}, TakeCase{"EyePills", Thing::Pills},
                                           TakeCase{"Picture", Thing::Picture}),
                         RowName());

// The key's show is still running when the paper is put in view and pressed. Since a show would
// move the paper under Examine, the unchanged parent proves that none was started.
TEST_F(Level1Interact, APictureAndAnItemAreNeverShownAtOnce) {
    Calm();
    Object& key = Find("DoorKey");
    PutInFront(key, 1.2f, Vec3(0.f, 0.05f, 0.f));
    Press();
    ASSERT_TRUE(interact->IsShowingItem());
    Object& paper = scene().FindFirst<PicturePaper>()->GetObject();
    Object* place = paper.Parent();
    PutInFront(paper, 1.5f);
    Press();
    EXPECT_FALSE(interact->IsShowingPaper());
    EXPECT_EQ(paper.Parent(), place) << "the paper stays where it lies";
}

// ---- doors, keys and objects ----

struct UseCase {
    const char* name;
    const char* door;  // under "Doors"
    int heldItem;      // put in the inventory first (-1: none)
    int dropped;       // the item dropped on the door (-1: a bare press)
    const char* tip;   // the tip shown right after
    bool keyTaken;     // one unit of the held item is gone
    bool unlocks;      // the door is unlocked a second later
    bool sideA = true; // the side the player stands on
};
void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }
class DoorUseTable : public Level1Interact, public ::testing::WithParamInterface<UseCase> {};

// In the first row item 1 is added and dropped on door_key: the tip is "Used a Key", the held
// count goes from 1 to 0 and the door unlocks. The third row holds the same key but only presses,
// and the door still asks for it: carrying the key is not enough, it has to be dropped on the
// door.
const UseCase kDoorUses[] = {
    {"key dropped on its door", "door_key", 1, 1, "Used a Key", true, true},
    {"small key dropped on the key door", "door_key", 2, 2, "You need a Key", false, false},
    {"press on the locked door", "door_key", 1, -1, "You need a Key", false, false},
    {"press on the jammed door", "door_jammed", -1, -1, "Door is jammed!", false, false},
    {"key dropped on the jammed door", "door_jammed", 1, 1, "Door is jammed!", false, false},
    // From the exit hall: the corridor side holds the trigger that powers the door.
    {"press on the unpowered door", "door_power", -1, -1, "No Power!", false, false, false},
};

TEST_P(DoorUseTable, AnswersWithItsTipAndUnlocksOnlyForItsKey) {
    const UseCase& c = GetParam();
    Calm();
    if (c.heldItem != -1) gc->inventory->AddItem(c.heldItem, 1);
    FaceDoor(c.door, 1.6f, c.sideA);
    auto* door = Find(std::string("Doors/") + c.door).GetComponent<AutomaticDoor>();
    // Not every door in the table needs to start locked, so the later checks compare with this
    // value instead of assuming true.
    const bool wasLocked = door->m_locked;
    EXPECT_EQ(Aimed(), InteractAction::Open) << "a door that does not open by itself answers a press";
    // A drop is sent straight to Interact at the reticle's point, without the icon drag; the drag
    // tests cover that path.
    if (c.dropped == -1) Press();
    else interact->DropItemCheck(c.dropped, interact->AimPoint());
    EXPECT_EQ(Tip(), c.tip);
    if (c.heldItem != -1) {
        EXPECT_EQ(Held(c.heldItem), c.keyTaken ? 0 : 1);
    }
    EXPECT_EQ(door->m_locked, wasLocked) << "unlocking takes a second";
    // 65 frames outlast the one-second delay before the lock gives way.
    Frames(65);
    // The left side asks whether the door is now neither locked nor jammed. That is right if the
    // row unlocks it, or if it was never locked and is not jammed. A jammed door gives false on
    // both sides, whatever its lock says.
    EXPECT_EQ(!door->m_locked && !door->m_jamned, c.unlocks || (!wasLocked && !door->m_jamned));
    if (c.unlocks) {
        EXPECT_TRUE(door->PassableForEnemies());
    }
}

INSTANTIATE_TEST_SUITE_P(Level1, DoorUseTable, ::testing::ValuesIn(kDoorUses), RowName());

// The second press comes straight after the first, while the door is still swinging. If it
// counted, the toggle would have turned the door back to closed, so a door that is still open
// shows the press was ignored.
TEST_F(Level1Interact, APressTogglesThePlainDoorOncePerSwing) {
    Calm();
    FaceDoor("door_plain", 1.4f);
    auto* door = Find("Doors/door_plain").GetComponent<Door>();
    EXPECT_EQ(Aimed(), InteractAction::Open);
    Press();
    EXPECT_TRUE(door->IsOpen());
    Press(); // mid-swing
    EXPECT_TRUE(door->IsOpen());
}

TEST_F(Level1Interact, ThePowerSwitchPowersTheExitHallDoor) {
    Calm();
    auto* door = Find("Doors/door_power").GetComponent<AutomaticDoor>();
    ASSERT_TRUE(door->m_needPower);
    // Where the level puts it: on the generator room's east wall, 1.3 above the floor.
    Object& sw = Find("PowerSwitch");
    Object& p = player->GetObject();
    // The switch's forward axis points into the room, so the player goes 1.2 along it and then
    // turns half round to face the wall.
    Vec3 at = sw.Position() + sw.Forward() * 1.2f;
    at.y = p.Position().y;
    p.SetPosition(at);
    p.SetRotation(sw.Rotation() * AngleAxis(180.f, kUp));
    Frames(1);
    Object& cam = CameraObject();
    // Turning the player only sets the heading. The camera is pointed at the switch itself,
    // because the two need not be at the same height.
    cam.SetRotation(LookRotation(glm::normalize(sw.Position() - cam.Position())));
    EXPECT_EQ(Aimed(), InteractAction::Use);
    Press();
    EXPECT_FALSE(door->m_needPower);
    EXPECT_EQ(Aimed(), InteractAction::None) << "a one-time switch once used";
}

// Runs the cabinet through its states in order: a bare press is refused with a tip, the small key
// opens it, the pills become the target, and a later drop gets no answer. Each step depends on the
// one before.
TEST_F(Level1Interact, TheCabinetNeedsTheSmallKeyAndThenGivesItsPills) {
    Calm();
    Object& cabinet = Find("Cabinet");
    auto* io = cabinet.GetComponent<InteractObject>();
    // Stand in front of its door, 1.3 away, facing it.
    Object& p = player->GetObject();
    Vec3 at = cabinet.Position() + cabinet.Forward() * 1.3f;
    at.y = p.Position().y;
    p.SetPosition(at);
    p.SetRotation(cabinet.Rotation() * AngleAxis(180.f, kUp));
    Frames(1);
    // Look down at the cabinet door's middle (0.6 above the floor).
    Object& cam = CameraObject();
    // The target is 0.26 out along the cabinet's forward axis, toward its front, and not at its
    // centre line. Subtracting the camera's position gives the direction to look in.
    const Vec3 toDoor = glm::normalize(cabinet.Position() + Vec3(0.f, 0.6f, 0.f) + cabinet.Forward() * 0.26f - cam.Position());
    cam.SetRotation(LookRotation(toDoor));
    EXPECT_EQ(Aimed(), InteractAction::Use);

    Press();
    EXPECT_EQ(Tip(), "You need a Small key");
    EXPECT_FALSE(io->m_used);

    // Item 2 is the small key. It is added only after the refused press, so that press shows the
    // answer to a player without it.
    gc->inventory->AddItem(2, 1);
    interact->DropItemCheck(2, interact->AimPoint());
    EXPECT_TRUE(io->m_used);
    EXPECT_EQ(Held(2), 0) << "the small key is spent";
    EXPECT_TRUE(Find("Cabinet/Pills").ActiveSelf());
    EXPECT_FALSE(Find("Cabinet/Door").ActiveSelf());

    // Used up: the pills inside are what the ray finds now, and a wrong drop stays silent.
    Frames(1);
    EXPECT_EQ(Aimed(), InteractAction::Take);
    Frames(200); // the tips vanish
    // The tip must be empty at this point, or the same check after the drop could not tell a
    // silent cabinet from an old tip.
    ASSERT_EQ(Tip(), "");
    // The aim goes up from 0.6 to 1.1 above the cabinet's origin, so the drop is meant for the
    // cabinet and not for the pills the ray has just found.
    cam.SetRotation(LookRotation(glm::normalize(cabinet.Position() + Vec3(0.f, 1.1f, 0.f) - cam.Position())));
    Frames(1);
    interact->DropItemCheck(1, interact->AimPoint());
    EXPECT_EQ(Tip(), "") << "a used one-time object says nothing";
}

TEST_F(Level1Interact, AnEmptiedSlotGoesAndTheRowClosesUp) {
    Calm();
    gc->inventory->AddItem(1, 1);
    gc->inventory->AddItem(2, 1);
    ASSERT_EQ(gc->inventory->m_slots.size(), 2u);
    // Slot 0 holds item 1 because it was added first. The Ref lets the test see the slot's object
    // go after the list has dropped it.
    Ref<Object> first = &gc->inventory->m_slots[0]->GetObject();
    FaceDoor("door_key");
    interact->DropItemCheck(1, interact->AimPoint());
    // The list is already shorter right after the drop, while the slot's object is checked a frame
    // later.
    ASSERT_EQ(gc->inventory->m_slots.size(), 1u);
    Frames(1);
    EXPECT_FALSE(first) << "the slot object is destroyed";
    auto* rest = gc->inventory->m_slots[0]->GetComponent<RectTransform>();
    EXPECT_EQ(gc->inventory->m_slots[0]->m_itemID, 2);
    EXPECT_FLOAT_EQ(rest->anchoredPosition.x, 0.f) << "the small key's slot moves up to the first place";
}

TEST_F(Level1Interact, NothingHappensWhileThePlayerIsLocked) {
    Calm();
    // The key is placed before the pause, within reach and on the view ray, so the lock is what
    // makes the aim come back empty.
    PutInFront(Find("DoorKey"), 1.2f, Vec3(0.f, 0.05f, 0.f));
    gc->PauseGame();
    EXPECT_EQ(Aimed(), InteractAction::None);
    Press();
    EXPECT_FALSE(interact->IsShowingItem());
    // Drops reach Interact by a separate call from presses, so they are tried separately while the
    // player is locked.
    interact->DropItemCheck(1, interact->AimPoint());
    EXPECT_FALSE(interact->IsShowingItem());
}

TEST_F(Level1Interact, NothingBeyondReach) {
    Calm();
    // The distance comes from the ray's own length, so the test still holds if the reach is tuned.
    // The 0.3 is measured to the collider's middle and has to exceed the collider's extent toward
    // the camera.
    PutInFront(Find("DoorKey"), interact->rayDistance + 0.3f, Vec3(0.f, 0.05f, 0.f));
    EXPECT_EQ(interact->Aim().target, nullptr);
    Press();
    EXPECT_FALSE(interact->IsShowingItem());
}

TEST_F(Level1Interact, ASecurityComputerSwitchesTheCamerasOn) {
    Calm();
    Object* computer = scene().CreateObject("Computer");
    // The computer is put together here from the parts the ray works with: the Interact tag, a
    // collider to hit and the component that answers the press.
    computer->SetTag("Interact");
    computer->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
    computer->AddComponent<SecurityComputer>();
    if (gc->m_videcams.empty()) { // a level without cameras of its own gets one here
        Object* cam = scene().CreateObject("Videcam");
        Object* view = scene().CreateObject("View", cam);
        view->SetActive(false);
        auto* videcam = cam->AddComponent<Videcam>();
        // The camera's view object starts inactive and is assigned before the videcam joins the
        // list, so the entry is complete when the press switches the cameras on.
        videcam->m_camera = view;
        gc->m_videcams.push_back(videcam);
    }
    PutInFront(*computer, 1.2f);
    EXPECT_EQ(Aimed(), InteractAction::Use);
    Press();
    EXPECT_TRUE(gc->IsWatchingVidecams());
}

TEST_F(Level1Interact, APressLandingOnAHudControlIsTheHuds) {
    Calm();
    PutInFront(Find("DoorKey"), 1.2f, Vec3(0.f, 0.05f, 0.f));
    // A HUD button over the centre of the screen takes the press (the pause button: the touch
    // controls stay hidden on a desktop until a finger touches the screen).
    Object& pause = Find("Canvas/HUD/Pause");
    auto* rect = pause.GetComponent<RectTransform>();
    const Vec2 anchor = rect->anchorMin, was = rect->anchoredPosition;
    // Equal anchors at 0.5 with no offset put the button's pivot in the middle of the screen,
    // right where the key is aimed at.
    rect->anchorMin = rect->anchorMax = Vec2(0.5f);
    rect->anchoredPosition = Vec2(0.f);
    Press();
    EXPECT_FALSE(interact->IsShowingItem());
    rect->anchorMin = rect->anchorMax = anchor;
    rect->anchoredPosition = was;
    // The key has not moved between the two presses. Only the button has gone back to its place,
    // so the button alone explains why the first press did nothing.
    Press();
    EXPECT_TRUE(interact->IsShowingItem()) << "the look area under the controls is the world";
}

// Touch builds: a finger going down on the world uses what is under it; one on a control does not.
class Level1Touch : public Level1Interact {
protected:
    // Down and up each get a frame of their own, so the game sees a finger that lands and then
    // lifts. The position is in screen coordinates, as WorldToScreenPoint returns them.
    void Tap(Vec2 at, int64_t finger = 0) {
        for (PlatformEventType type : {PlatformEventType::FingerDown, PlatformEventType::FingerUp}) {
            PlatformEvent e;
            e.type = type;
            e.fingerId = finger;
            e.x = at.x;
            e.y = at.y;
            engine.Router().Push(e);
            Frames(1);
        }
    }
};

TEST_F(Level1Touch, ATapOnTheWorldTakesWhatItTouches) {
    Calm();
    gc->m_mobileTouchInput = true;
    Object& key = Find("DoorKey");
    PutInFront(key, 1.2f, Vec3(0.f, 0.05f, 0.f));
    // Turned a little: the key is off the centre, where the finger goes.
    const Vec2 at = Camera::Main(scene())->WorldToScreenPoint(key.Position() + Vec3(0.f, 0.05f, 0.f));
    Object& cam = CameraObject();
    cam.SetRotation(cam.Rotation() * AngleAxis(8.f, kUp));
    Frames(1);
    const Vec2 moved = Camera::Main(scene())->WorldToScreenPoint(key.Position() + Vec3(0.f, 0.05f, 0.f));
    // At least 20 units of shift are required; with less, a tap on the key could hardly be told
    // from a use of whatever is at the screen's centre.
    ASSERT_GT(glm::length(moved - at), 20.f);
    engine.Input().PressButton("Interact"); // the button means nothing on a touch build
    Frames(1);
    engine.Input().ReleaseButton("Interact");
    EXPECT_FALSE(interact->IsShowingItem());
    Tap(moved);
    EXPECT_TRUE(interact->IsShowingItem());
}

TEST_F(Level1Touch, ATapOnAControlIsNotATapOnTheWorld) {
    Calm();
    gc->m_mobileTouchInput = true;
    Object& key = Find("DoorKey");
    PutInFront(key, 1.2f, Vec3(0.f, 0.05f, 0.f));
    auto* rect = Find("Canvas/HUD/Pause").GetComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = Vec2(0.5f);
    rect->anchoredPosition = Vec2(0.f);
    // The tap goes to the middle of the screen, where both the moved button and the key behind it
    // are.
    Tap(engine.ScreenSize() * 0.5f);
    EXPECT_FALSE(interact->IsShowingItem());
}

// ---- drag and drop ----

class Level1Drag : public Level1Interact {
protected:
    // Sends one event for finger 0 and runs a frame. The fixed id makes the down, the moves and
    // the up one continuous gesture.
    void Finger(PlatformEventType type, Vec2 at) {
        PlatformEvent e;
        e.type = type;
        e.fingerId = 0;
        e.x = at.x;
        e.y = at.y;
        engine.Router().Push(e);
        Frames(1);
    }
    // Drags the first slot's icon to `to` and lets go there.
    void DragIconTo(Vec2 to) {
        auto* icon = gc->inventory->m_slots[0]->GetObject().Find("Icon")->GetComponent<RectTransform>();
        const Vec2 from = icon->PivotPosition();
        Finger(PlatformEventType::FingerDown, from);
        // Four equal steps, the last of which lands exactly on the target. From x = 100 to x = 500
        // the finger passes 200, 300, 400 and 500.
        for (int i = 1; i <= 4; ++i) Finger(PlatformEventType::FingerMove, from + (to - from) * (float(i) / 4.f));
        // Both values are read before the finger lifts, because the release ends the drag and an
        // unused icon goes back to its slot.
        dragged = icon->GetComponent<ItemDrag>()->IsDragged();
        draggedTo = icon->PivotPosition();
        Finger(PlatformEventType::FingerUp, to);
    }
    bool dragged = false;
    Vec2 draggedTo{0.f};
};

TEST_F(Level1Drag, ReleasedOverNothingTheIconReturnsAndNothingChanges) {
    Calm();
    gc->inventory->AddItem(1, 1);
    Frames(1);
    Object& slot = gc->inventory->m_slots[0]->GetObject();
    Object& icon = *slot.Find("Icon");
    auto* rect = icon.GetComponent<RectTransform>();
    // Home position and sibling index are noted before the drag, so the icon can be checked to
    // return to its old place among the slot's children as well as on screen.
    const Vec2 home = rect->anchoredPosition;
    const size_t index = icon.SiblingIndex();
    const Vec2 target = engine.ScreenSize() * Vec2(0.5f, 0.4f);
    // Checks the test's own premise: with something usable under the target, the release would
    // count as a drop on it.
    ASSERT_EQ(interact->AimAt(target).target, nullptr) << "the lobby's open floor";

    DragIconTo(target);
    EXPECT_TRUE(dragged);
    EXPECT_LT(glm::length(draggedTo - target), 1.f) << "the icon followed the finger";
    EXPECT_EQ(icon.Parent(), &slot);
    EXPECT_EQ(icon.SiblingIndex(), index);
    EXPECT_EQ(rect->anchoredPosition, home);
    EXPECT_EQ(Held(1), 1);
    EXPECT_EQ(Tip(), "");
}

TEST_F(Level1Drag, TheKeyDraggedOntoItsDoorUnlocksIt) {
    Calm();
    gc->inventory->AddItem(1, 1);
    FaceDoor("door_key");
    auto* door = Find("Doors/door_key").GetComponent<AutomaticDoor>();
    // The reticle's point lies on the door after FaceDoor, so letting go there gives the same
    // result as the direct drop in the door table, this time through real finger events.
    DragIconTo(interact->AimPoint());
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(gc->inventory->m_slots.empty());
    EXPECT_EQ(Tip(), "Used a Key");
    Frames(65);
    EXPECT_FALSE(door->m_locked);
}

// ---- picture effects ----

struct EffectCase {
    const char* name;
    PictureEffectType effect;
    bool lasting;
};
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }
class EffectTable : public Level1Interact, public ::testing::WithParamInterface<EffectCase> {
protected:
    std::vector<Enemy*> Enemies() { return Alive(gc->enemy); }
};

const EffectCase kEffects[] = {
    {"null", PictureEffectType::Null, false},
    {"enemy call", PictureEffectType::EnemyCall, false},
    {"enemy always sees the player", PictureEffectType::EnemyAlwaysSeePlayer, true},
    {"unlimited stamina", PictureEffectType::UnlimitedStamina, true},
    {"add eye pills", PictureEffectType::AddEyePills, false},
};

// Sets one effect, checks what it changes and what it leaves alone, then replaces it with Null.
// The flags on the player and the enemies must clear, while an eye pill already gained stays.
TEST_P(EffectTable, TakesHoldAndLastingOnesEndAtTheNextPicture) {
    const EffectCase& c = GetParam();
    // Without this the loops over the enemies could run zero times and pass without checking a
    // thing.
    ASSERT_FALSE(Enemies().empty());
    const int eyes = gc->m_eyesCount;
    // An enemy call sends the enemies to where the player stood at that moment, so the spot is
    // noted before the effect is set.
    const Vec3 at = player->GetObject().Position();
    gc->SetEffect(c.effect);
    EXPECT_EQ(gc->CurrentEffect(), c.effect);
    for (Enemy* e : Enemies()) {
        EXPECT_EQ(e->alwaysSeePlayer, c.effect == PictureEffectType::EnemyAlwaysSeePlayer);
        if (c.effect == PictureEffectType::EnemyCall) {
            EXPECT_EQ(e->State(), Enemy::BehaviourState::Search);
            EXPECT_LT(glm::length(e->SearchPosition() - at), 1e-3f);
        }
    }
    EXPECT_EQ(player->m_unlimitedStamina, c.effect == PictureEffectType::UnlimitedStamina);
    EXPECT_EQ(gc->m_eyesCount, eyes + (c.effect == PictureEffectType::AddEyePills ? 1 : 0));

    gc->SetEffect(PictureEffectType::Null); // the next picture carries nothing
    EXPECT_EQ(gc->CurrentEffect(), PictureEffectType::Null);
    for (Enemy* e : Enemies()) {
        EXPECT_FALSE(e->alwaysSeePlayer);
        if (c.effect == PictureEffectType::EnemyAlwaysSeePlayer) {
            EXPECT_FALSE(e->searchPlayer) << "patrol reset";
        }
    }
    EXPECT_FALSE(player->m_unlimitedStamina);
    EXPECT_EQ(gc->m_eyesCount, eyes + (c.effect == PictureEffectType::AddEyePills ? 1 : 0)) << "a pill stays";
}

INSTANTIATE_TEST_SUITE_P(Level1, EffectTable, ::testing::ValuesIn(kEffects), RowName());

// Draws sixty times, with RandomBad on even turns and Random on odd ones, thirty of each. After
// each draw the flags and the eye count must agree with the effect reported as current.
TEST_F(Level1Interact, RandomPicturesKeepWhatTheyDrew) {
    // Indexed by the effect's numeric value, so a drawn effect has to lie in 0 to 6.
    std::vector<int> seen(7, 0);
    for (int i = 0; i < 60; ++i) {
        // Read afresh on each turn, because pills from earlier draws add up and only this draw's
        // gain is of interest.
        const int eyes = gc->m_eyesCount;
        gc->SetEffect(i % 2 ? PictureEffectType::Random : PictureEffectType::RandomBad);
        const PictureEffectType drawn = gc->CurrentEffect();
        ++seen[size_t(drawn)];
        if (i % 2 == 0) {
            EXPECT_TRUE(drawn == PictureEffectType::EnemyAlwaysSeePlayer || drawn == PictureEffectType::EnemyCall)
                << "RandomBad never helps";
        }
        EXPECT_NE(drawn, PictureEffectType::Random);
        EXPECT_NE(drawn, PictureEffectType::RandomBad);
        EXPECT_EQ(player->m_unlimitedStamina, drawn == PictureEffectType::UnlimitedStamina);
        EXPECT_EQ(gc->m_eyesCount, eyes + (drawn == PictureEffectType::AddEyePills ? 1 : 0));
        for (Enemy* e : Alive(gc->enemy)) EXPECT_EQ(e->alwaysSeePlayer, drawn == PictureEffectType::EnemyAlwaysSeePlayer);
    }
    // Values 1 to 4 must each turn up at least once. Whatever RandomBad cannot give has to come
    // from the thirty Random draws.
    for (int kind = 1; kind <= 4; ++kind) EXPECT_GT(seen[size_t(kind)], 0) << "outcome " << kind << " never drawn";
}

TEST_F(Level1Interact, ReadingAPictureEndsTheLastingEffectOfTheOneBefore) {
    Calm();
    gc->SetEffect(PictureEffectType::UnlimitedStamina);
    PicturePaper* paper = nullptr;
    for (PicturePaper* p : scene().FindAll<PicturePaper>())
        if (p->m_pictureEffectType != PictureEffectType::UnlimitedStamina) paper = p;
    ASSERT_NE(paper, nullptr);
    PutInFront(paper->GetObject(), 1.2f);
    Press();
    ASSERT_TRUE(RunUntil([&] { return interact->PaperStage() == 1; }, 300));
    // The paper may be a random one and draw unlimited stamina again, in which case the flag is
    // rightly still set. The check therefore applies only when another effect is current.
    if (gc->CurrentEffect() != PictureEffectType::UnlimitedStamina) {
        EXPECT_FALSE(player->m_unlimitedStamina);
    }
}

// ---- the exit ----

TEST_F(Level1Interact, TheExitWantsEveryPictureThenWinsTheRun) {
    Calm();
    Object& p = player->GetObject();
    const Vec3 away = p.Position();
    Vec3 exit = Find("Exit").Position();
    exit.y = away.y;
    // The player is first put back at the start for two frames and then into the exit, so each
    // call is a new entry and not a continued stay.
    auto walkIn = [&] {
        p.SetPosition(away);
        Frames(2);
        p.SetPosition(exit);
        Frames(2);
    };
    // With six pictures needed, the counts tried are 5, 7 and then 6. The winning one comes last
    // because it ends the run and locks the player.
    gc->m_currenPicturestCount = gc->m_needPicturesCount - 1;
    walkIn();
    EXPECT_EQ(Tip(), "I need to find all pictures before leave this place!");
    EXPECT_FALSE(gc->HasWon());

    gc->m_currenPicturestCount = gc->m_needPicturesCount + 1; // equality, not "at least"
    walkIn();
    EXPECT_FALSE(gc->HasWon());

    gc->m_currenPicturestCount = gc->m_needPicturesCount;
    walkIn();
    EXPECT_TRUE(gc->HasWon());
    // Winning sets the same lock as dying, so the player can no longer act once the run is over.
    EXPECT_TRUE(player->lockedByDying);
}

} // namespace
} // namespace dr::test

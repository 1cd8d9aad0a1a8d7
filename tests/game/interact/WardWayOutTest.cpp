// The Ward's way out, on the shipped scene, headless, as a player does it: the pharmacy's code
// note dropped on its code lock, the staff keycard on the staff corridor's door, the fuse put
// into the boiler room's fuse box, which gives the staff exit its power. A wrong item opens
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/interact/InteractObject.h"
#include "game/interact/doors/AutomaticDoor.h"
#include "game/items/Inventory.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class WardWayOut : public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().OpenNow("Ward")) << testing::PrintToString(Log::History());
        gc = scene().FindFirst<GameControll>();
        player = scene().FindFirst<PlayerController>();
        interact = scene().FindFirst<Interact>();
        ASSERT_TRUE(gc && player && interact && gc->inventory);
        gc->SkipCutscene();
        Frames(70);
        ASSERT_FALSE(player->locked);
        scene().FindPath("Enemies")->SetActive(false);
    }
    Object& Find(const std::string& path) {
        Object* o = scene().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Stands the player 1.6 in front of a door on its +Z side, facing it.
    void FaceDoor(const std::string& door) {
        const Object& d = Find("Doors/" + door);
        Object& p = player->GetObject();
        Vec3 at = d.Position() + d.Forward() * 1.6f;
        at.y = p.Position().y;
        p.SetPosition(at);
        p.SetRotation(d.Rotation() * AngleAxis(180.f, kUp));
        Frames(1);
    }
    AutomaticDoor* DoorOf(const std::string& door) { return Find("Doors/" + door).GetComponent<AutomaticDoor>(); }

    GameControll* gc = nullptr;
    PlayerController* player = nullptr;
    Interact* interact = nullptr;
};

TEST_F(WardWayOut, TheCodeNoteOpensThePharmacyAndTheKeycardTheStaffCorridor) {
    struct Step {
        const char* door;
        int item;  // what opens it
        int wrong; // another item, tried first
    } steps[] = {{"door_pharmacy", 3, 2}, {"door_staff", 2, 3}};
    for (const Step& s : steps) {
        AutomaticDoor* door = DoorOf(s.door);
        ASSERT_TRUE(door->m_locked) << s.door;
        gc->inventory->AddItem(s.wrong, 1);
        gc->inventory->AddItem(s.item, 1);
        FaceDoor(s.door);
        interact->DropItemCheck(s.wrong, interact->AimPoint());
        Frames(65);
        EXPECT_TRUE(door->m_locked) << s.door << ": the wrong item opens nothing";
        interact->DropItemCheck(s.item, interact->AimPoint());
        Frames(65);
        EXPECT_FALSE(door->m_locked) << s.door;
        EXPECT_TRUE(door->PassableForEnemies()) << s.door;
        EXPECT_LT(gc->inventory->GetSlotWithSameItem(s.item), 0) << s.door << ": the item is spent";
        gc->inventory->RemoveItem(s.wrong, 1);
    }
}

TEST_F(WardWayOut, TheFuseInTheFuseBoxPowersTheStaffExit) {
    AutomaticDoor* exit = DoorOf("door_exit");
    ASSERT_TRUE(exit->m_needPower);
    Object& box = Find("FuseBox");
    auto* io = box.GetComponent<InteractObject>();
    // In the basement's boiler room, on its east wall: stand in front of it and look at it.
    EXPECT_LT(box.Position().y, -2.f);
    Object& p = player->GetObject();
    Vec3 at = box.Position() + box.Forward() * 1.2f;
    at.y = -4.f + 1.f;
    p.SetPosition(at);
    p.SetRotation(box.Rotation() * AngleAxis(180.f, kUp));
    Frames(2);
    Object& cam = Camera::Main(scene())->GetObject();
    cam.SetRotation(LookRotation(glm::normalize(box.Position() - cam.Position())));
    Frames(1);
    gc->inventory->AddItem(2, 1);
    interact->DropItemCheck(2, interact->AimPoint());
    EXPECT_FALSE(io->m_used) << "the keycard is no fuse";
    EXPECT_TRUE(exit->m_needPower);
    gc->inventory->AddItem(1, 1);
    interact->DropItemCheck(1, interact->AimPoint());
    EXPECT_TRUE(io->m_used);
    EXPECT_FALSE(exit->m_needPower) << "the staff exit has its power";
    EXPECT_LT(gc->inventory->GetSlotWithSameItem(1), 0) << "the fuse stays in the box";
    EXPECT_TRUE(Find("FuseBox/Lamp").ActiveSelf()) << "its lamp shows the power is on";
}

TEST_F(WardWayOut, WithEveryPictureAndThePowerTheWalkThroughTheStaffExitWins) {
    // Every picture found, standing in the staff corridor in front of the staff exit, facing
    // south toward the exit hall.
    gc->m_currenPicturestCount = gc->m_needPicturesCount;
    Object& p = player->GetObject();
    const Vec3 door = Find("Doors/door_exit").Position();
    const Vec3 start(door.x, p.Position().y, door.z + 3.f);
    auto walkSouth = [&](int frames) {
        p.SetPosition(start);
        p.SetRotation(AngleAxis(180.f, kUp));
        Frames(2);
        engine.Input().SetFallbackAxis("Vertical", 1.f);
        for (int i = 0; i < frames && !gc->HasWon(); ++i) Frames(1);
        engine.Input().SetFallbackAxis("Vertical", 0.f);
        Frames(1);
    };
    // Without power the staff exit stays shut: the player stops at it.
    walkSouth(300);
    EXPECT_FALSE(gc->HasWon());
    EXPECT_GT(p.Position().z, door.z) << "still on the corridor's side of the dead door";
    // The fuse in (as the fuse box takes it): the door opens as the player comes, the exit wins.
    Find("FuseBox").GetComponent<InteractObject>()->Interact();
    walkSouth(600);
    EXPECT_TRUE(gc->HasWon());
    EXPECT_LT(p.Position().z, door.z) << "through the door into the exit hall";
}

} // namespace
} // namespace dr::test

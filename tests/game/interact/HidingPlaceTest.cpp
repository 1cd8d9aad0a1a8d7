// The shipped Level1's hiding places, headless, as a player uses them: walk up to a locker,
// "Hide" under the reticle, press "Interact", held inside looking out through the slits with the
// way out on screen and in the reticle, press again to step out in front. A locker without a
// hiding place is furniture, as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/HidingPlace.h"
#include "game/interact/Interact.h"
#include "game/interact/InteractReticle.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

class Level1Hiding : public EngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        gc = scene().FindFirst<GameControll>();
        player = scene().FindFirst<PlayerController>();
        interact = scene().FindFirst<Interact>();
        reticle = scene().FindFirst<InteractReticle>();
        ASSERT_TRUE(gc && player && interact && reticle);
        gc->SkipCutscene();
        Frames(70);
        ASSERT_FALSE(player->locked);
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
    }
    // Stands the player `distance` in front of a thing whose front is its +Z, facing it, the
    // camera level.
    void Face(const Object& thing, float distance) {
        Object& p = player->GetObject();
        Vec3 front = thing.Forward();
        front.y = 0.f;
        front = SafeNormalize(front);
        Vec3 at = thing.Position() + front * distance;
        at.y = p.Position().y;
        p.SetPosition(at);
        if (CharacterController* body = player->Controller()) body->SetEnabled(false), body->SetEnabled(true);
        p.SetRotation(LookRotation(-front));
        if (player->cameraTransform) player->cameraTransform->SetLocalRotation(kIdentity);
        Frames(2);
    }
    void Press() {
        engine.Input().PressButton("Interact");
        Frames(1);
        engine.Input().ReleaseButton("Interact");
        Frames(1);
    }
    std::string Label() const { return reticle->m_label ? reticle->m_label->text : ""; }
    Object* Slits() { return scene().FindPath("Canvas/HideView/Slits"); }

    GameControll* gc = nullptr;
    PlayerController* player = nullptr;
    Interact* interact = nullptr;
    InteractReticle* reticle = nullptr;
};

TEST_F(Level1Hiding, TheShippedLevelHasHidingPlacesOnItsLockers) {
    const LevelGeometry* level = scene().FindFirst<LevelGeometry>();
    ASSERT_NE(level, nullptr);
    const std::vector<HidingPlace*> places = scene().FindAll<HidingPlace>();
    EXPECT_GE(places.size(), 2u);
    for (const HidingPlace* place : places) {
        SCOPED_TRACE(place->m_prop);
        bool onLocker = false;
        for (const LevelPropObject& prop : level->Props())
            if (prop.prop->name == place->m_prop && prop.prop->model == "models/Locker.glb" && prop.object)
                onLocker = glm::length(prop.object->Position() - place->GetObject().Position()) < 1e-4f;
        EXPECT_TRUE(onLocker) << "stands where its locker stands";
        EXPECT_TRUE(place->m_breathSound) << "breathes";
        EXPECT_TRUE(place->GetObject().CompareTag("Interact"));
    }
}

TEST_F(Level1Hiding, InteractTakesThePlayerInAndOutAndTheViewAndReticleSaySo) {
    std::vector<HidingPlace*> places = scene().FindAll<HidingPlace>();
    ASSERT_FALSE(places.empty());
    for (HidingPlace* place : places) {
        SCOPED_TRACE(place->m_prop);
        Face(place->GetObject(), 1.2f);
        EXPECT_EQ(interact->Aim().action, InteractAction::Hide);
        EXPECT_EQ(Label(), "Hide");
        ASSERT_NE(Slits(), nullptr);
        EXPECT_FALSE(Slits()->ActiveInHierarchy());
        Press();
        ASSERT_EQ(player->HidingIn(), place);
        EXPECT_TRUE(Slits()->ActiveInHierarchy()) << "the view through the door";
        // The way out on screen: the key, as no finger has touched the screen.
        Object* hint = scene().FindPath("Canvas/HideView/Slits/Hint");
        ASSERT_NE(hint, nullptr);
        ASSERT_NE(hint->GetComponent<Text>(), nullptr);
        EXPECT_EQ(hint->GetComponent<Text>()->text, "Press E to get out");
        // With the on-screen controls showing, their Use button.
        if (auto* touch = scene().FindFirst<TouchControlsVisibility>()) {
            touch->m_showAlways = true;
            Frames(1);
            EXPECT_EQ(hint->GetComponent<Text>()->text, "Tap Use to get out");
            touch->m_showAlways = false;
            Frames(1);
        }
        EXPECT_EQ(interact->Aim().action, InteractAction::Leave);
        EXPECT_EQ(Label(), "Get out");
        // Walking (out, the way the player faces inside) does nothing.
        const Vec3 in = player->GetObject().Position();
        engine.Input().SetFallbackAxis("Vertical", 1.f);
        Frames(30);
        engine.Input().SetFallbackAxis("Vertical", 0.f);
        EXPECT_LT(glm::length(player->GetObject().Position() - in), 1e-3f);
        Press();
        EXPECT_EQ(player->HidingIn(), nullptr);
        EXPECT_FALSE(Slits()->ActiveInHierarchy());
        const Vec3 out = place->ExitPoint();
        const Vec3 at = player->GetObject().Position();
        EXPECT_LT(glm::length(Vec3(at.x - out.x, 0.f, at.z - out.z)), 0.15f) << "out in front";
        // And walks again, on into the room.
        engine.Input().SetFallbackAxis("Vertical", 1.f);
        Frames(20);
        engine.Input().SetFallbackAxis("Vertical", 0.f);
        EXPECT_GT(glm::length(player->GetObject().Position() - at), 0.3f);
    }
}

// A locker with no hiding place on it (the exit hall's first) is only furniture: the reticle
// offers nothing and a press leaves the player where they are.
TEST_F(Level1Hiding, ALockerWithoutAHidingPlaceIsOnlyFurniture) {
    Object* locker = scene().FindPath("Level/Props/ex_locker_1");
    ASSERT_NE(locker, nullptr);
    for (const HidingPlace* place : scene().FindAll<HidingPlace>()) ASSERT_NE(place->m_prop, "ex_locker_1");
    Face(*locker, 1.2f);
    EXPECT_EQ(interact->Aim().action, InteractAction::None);
    Press();
    EXPECT_EQ(player->HidingIn(), nullptr);
    EXPECT_FALSE(Slits()->ActiveInHierarchy());
}

} // namespace
} // namespace dr::test

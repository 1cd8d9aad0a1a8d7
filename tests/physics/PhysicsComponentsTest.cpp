// Physics components changed at run time: a collider's fields, its object's pose, its enabled
// flag, the layer matrix and the Rigidbody settings take effect at the next physics step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WorldFixture.h"

namespace dr::test {
namespace {

// Tests built on this fixture change a component or object, run at least one frame so that a
// physics step picks the change up, and then look at the result from outside through a ray, an
// overlap query or a contact log. A query made without that frame could still see the old bodies.
class PhysicsComponents : public EngineFixture {
protected:
    // A 2-unit box 10 units ahead of the origin along +Z.
    BoxCollider* AddWall() {
        Object* o = scene().CreateObject("Wall");
        o->SetPosition({0.f, 0.f, 10.f});
        auto* box = o->AddComponent<BoxCollider>();
        // The size is the full edge length, so the near face lies at z = 10 - 2 / 2 = 9, the
        // distance the first ray expects.
        box->SetSize(Vec3(2.f));
        return box;
    }
    // Distance of the first hit along +Z from the origin, -1 when none.
    float RayAhead(bool triggers = false) {
        RaycastHit hit;
        // A real distance cannot be negative, so -1 is free to mean a miss and can be compared
        // exactly. The range of 100 reaches past every wall placed here, and the mask lets all
        // layers through.
        return Raycast(scene(), Vec3(0.f), kForward, hit, 100.f, 0xFFFFFFFF, triggers) ? hit.distance : -1.f;
    }
};

TEST_F(PhysicsComponents, ColliderFollowsItsFieldsPoseAndEnabledFlag) {
    Open([](Scene&) {});
    BoxCollider* box = AddWall();
    Frames(1);
    EXPECT_NEAR(RayAhead(), 9.f, 1e-3f);

    box->SetSize(Vec3(4.f));
    Frames(1);
    // The box grows about its centre: 10 - 4 / 2 = 8.
    EXPECT_NEAR(RayAhead(), 8.f, 1e-3f) << "resized";
    // The centre is an offset from the object, so the box is now centred at z = 9 and its face at
    // 9 - 2 = 7.
    box->SetCentre({0.f, 0.f, -1.f});
    Frames(1);
    EXPECT_NEAR(RayAhead(), 7.f, 1e-3f) << "centre moved";
    // Size and centre offset stay in force from the earlier steps: 20 - 1 - 2 = 17.
    box->GetObject().SetPosition({0.f, 0.f, 20.f});
    Frames(1);
    EXPECT_NEAR(RayAhead(), 17.f, 1e-3f) << "a static collider follows its object";
    box->SetTrigger(true);
    Frames(1);
    EXPECT_EQ(RayAhead(), -1.f) << "rays skip triggers";
    EXPECT_NEAR(RayAhead(true), 17.f, 1e-3f) << "unless asked";
    box->SetEnabled(false);
    Frames(1);
    // The box is still a trigger, so the ray has to ask for triggers here; otherwise it would miss
    // for that reason and prove nothing about the enabled flag.
    EXPECT_EQ(RayAhead(true), -1.f);
    box->SetEnabled(true);
    Frames(1);
    EXPECT_NEAR(RayAhead(true), 17.f, 1e-3f);
    box->GetObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(RayAhead(true), -1.f) << "inactive object";
}

TEST_F(PhysicsComponents, LayerMatrixHidesPairsFromTriggers) {
    Open([](Scene&) {});
    Object* volume = scene().CreateObject("Volume");
    volume->SetLayer(3);
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize(Vec3(4.f));
    box->SetTrigger(true);
    auto* log = volume->AddComponent<ContactLog>();
    // The ball is left on its default layer 0, so this switches off exactly the pair it forms with
    // the volume.
    scene().System<PhysicsSystem>().SetLayerCollision(0, 3, false);
    Object* ball = scene().CreateObject("Ball");
    // Kinematic keeps the ball inside the volume for the whole test, so a missing event cannot
    // come from it having fallen out.
    ball->AddComponent<Rigidbody>()->SetKinematic(true);
    ball->AddComponent<SphereCollider>();
    Frames(3);
    EXPECT_TRUE(log->events.empty());
    // Nothing moves here: the ball already overlaps the volume, and the layer change alone has to
    // bring the enter event.
    ball->SetLayer(4);
    Frames(1);
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "enter:Ball");
    EXPECT_TRUE(scene().System<PhysicsSystem>().LayersCollide(3, 4));
    // The layers are given in the opposite order to the SetLayerCollision call, which checks that
    // the matrix is symmetric.
    EXPECT_FALSE(scene().System<PhysicsSystem>().LayersCollide(3, 0));
}

TEST_F(PhysicsComponents, RigidbodySettingsApplyAtTheNextStep) {
    Open([](Scene&) {});
    Object* ball = scene().CreateObject("Ball");
    ball->SetPosition({0.f, 10.f, 0.f});
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    ball->AddComponent<SphereCollider>();
    Frames(30);
    EXPECT_EQ(ball->Position().y, 10.f) << "floats without gravity";
    rb->SetUseGravity(true);
    Frames(30);
    float fallen = ball->Position().y;
    EXPECT_LT(fallen, 9.f);
    rb->SetKinematic(true); // frozen where it is, following its object from now on
    Frames(10);
    EXPECT_NEAR(ball->Position().y, fallen, 1e-4f);
    ball->SetPosition({5.f, 2.f, 0.f});
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Raycast(scene(), {5.f, 10.f, 0.f}, -kUp, hit, 20.f));
    EXPECT_EQ(hit.object, ball);
    // The sphere's top is at 2 + 0.5 = 2.5, so the ray down from 10 travels 7.5. It meets the ball
    // there only if the kinematic body followed SetPosition.
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

TEST_F(PhysicsComponents, OverlapSphereNamesEachObjectOnce) {
    Open([](Scene&) {});
    Object* a = scene().CreateObject("A");
    a->AddComponent<BoxCollider>();
    a->AddComponent<SphereCollider>()->SetCentre({0.5f, 0.f, 0.f}); // two bodies, one object
    Object* far = scene().CreateObject("Far");
    far->SetPosition({10.f, 0.f, 0.f});
    far->AddComponent<BoxCollider>();
    Frames(1);
    std::vector<Object*> found;
    EXPECT_EQ(OverlapSphere(scene(), Vec3(0.f), 1.f, found), 1u);
    EXPECT_EQ(found, std::vector<Object*>{a});
    EXPECT_EQ(OverlapSphere(scene(), Vec3(0.f), 20.f, found), 2u);
}

// Nothing polls a collider: each way its body can go stale has to reach it. A wall hangs under
// Root/Holder 10 units ahead; each case changes one thing (with frames in between where the
// case says), and the ray ahead must see the wall where it now is.
struct StaleCase {
    const char* name;
    bool kinematic; // the wall carries a kinematic Rigidbody
    // Calling frame runs one frame in the middle of a change, for cases where a step must see the
    // first half before the second is made.
    std::function<void(Object& root, Object& holder, BoxCollider& wall, const std::function<void()>& frame)> change;
    float expected; // distance of the ray's hit along +Z, -1 for none
};

TEST_F(PhysicsComponents, ColliderHearsOfEveryChangeToWhatItIsMadeFrom) {
    // Expected distances are the wall's z minus half its size. Holder at 5 puts the wall at 15, so
    // 14; Holder at -3 gives 7 - 1 = 6. Doubling Root's z scale moves the wall to 20 but the hit
    // is at 19, not 18: an ancestor's scale moves the collider without enlarging it.
    const std::vector<StaleCase> cases = {
        {"its parent moves", false,
         [](Object&, Object& holder, BoxCollider&, auto&) { holder.SetPosition({0.f, 0.f, 5.f}); }, 14.f},
        {"its parent moves, kinematic", true,
         [](Object&, Object& holder, BoxCollider&, auto&) { holder.SetLocalPosition({0.f, 0.f, -3.f}); }, 6.f},
        {"its grandparent scales the way down", false,
         [](Object& root, Object&, BoxCollider&, auto&) { root.SetLocalScale({1.f, 1.f, 2.f}); }, 19.f},
        {"its grandparent turns it out of the way", false,
         [](Object& root, Object&, BoxCollider&, auto&) { root.RotateWorld(kUp, 90.f); }, -1.f},
        {"it is moved under another parent, keeping its local place", false,
         [](Object& root, Object&, BoxCollider& wall, auto&) {
             Object* other = root.GetScene().CreateObject("Other");
             other->SetPosition({0.f, 0.f, 4.f});
             // Passing false keeps the local z of 10, so the wall lands at 4 + 10 = 14 and its
             // face at 13.
             wall.GetObject().SetParent(other, false);
         }, 13.f},
        {"its old parent moves after it left", false,
         [](Object&, Object& holder, BoxCollider& wall, auto& frame) {
             // Without the second argument the wall keeps its world place at z = 10. If it still
             // followed Holder it would end up at 40.
             wall.GetObject().SetParent(nullptr);
             frame();
             holder.SetPosition({0.f, 0.f, 30.f});
         }, 9.f},
        {"its size is set", false,
         [](Object&, Object&, BoxCollider& wall, auto&) { wall.SetSize(Vec3(4.f)); }, 8.f},
        {"its size is written by name, as an event list does", false,
         [](Object&, Object&, BoxCollider& wall, auto&) {
             std::string error;
             EXPECT_TRUE(SetField(wall, "size", FieldValue(Vec3(6.f)), &error)) << error;
         }, 7.f},
        {"its parent moves while its object is inactive, then it is activated", false,
         [](Object&, Object& holder, BoxCollider& wall, auto& frame) {
             wall.GetObject().SetActive(false);
             frame();
             holder.SetPosition({0.f, 0.f, 5.f});
             frame();
             // The move made while inactive must show on activation: 5 + 10 - 1 = 14.
             wall.GetObject().SetActive(true);
         }, 14.f},
        {"it is resized while disabled, then enabled", false,
         [](Object&, Object&, BoxCollider& wall, auto& frame) {
             wall.SetEnabled(false);
             frame();
             wall.SetSize(Vec3(4.f));
             frame();
             wall.SetEnabled(true);
         }, 8.f},
        {"its Rigidbody goes: static again, it stays where its object is", true,
         [](Object& root, Object&, BoxCollider& wall, auto& frame) {
             root.GetScene().DestroyNow(wall.GetComponent<Rigidbody>());
             frame();
             // Moving the object only after a frame without the Rigidbody shows that the collider
             // now follows as a static one: 3 - 1 = 2.
             wall.GetObject().SetPosition({0.f, 0.f, 3.f});
         }, 2.f},
    };
    for (const StaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open([](Scene&) {}, std::string("Stale ") + c.name);
        Object* root = scene().CreateObject("Root");
        Object* holder = scene().CreateObject("Holder", root);
        Object* o = scene().CreateObject("Wall", holder);
        o->SetLocalPosition({0.f, 0.f, 10.f});
        if (c.kinematic) o->AddComponent<Rigidbody>()->SetKinematic(true);
        auto* wall = o->AddComponent<BoxCollider>();
        wall->SetSize(Vec3(2.f));
        Frames(2);
        // Every case must start from a wall known to be at 9, or its result would mean nothing. A
        // failed ASSERT leaves the test, so the remaining cases are then not run.
        ASSERT_NEAR(RayAhead(), 9.f, 1e-3f);
        c.change(*root, *holder, *wall, [this] { Frames(1); });
        Frames(1);
        if (c.expected < 0.f) EXPECT_EQ(RayAhead(), -1.f);
        else EXPECT_NEAR(RayAhead(), c.expected, 1e-3f);
    }
}

TEST_F(PhysicsComponents, DynamicBodyCarriesAChildColliderAndIsNotPulledBack) {
    // The falling ball moves its object every step; that must neither teleport its own body
    // back nor leave the collider on its child behind.
    Open([](Scene&) {});
    Object* ball = scene().CreateObject("Ball");
    ball->SetPosition({0.f, 20.f, 10.f});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();
    Object* plate = scene().CreateObject("Plate", ball);
    plate->SetLocalPosition({3.f, 0.f, 0.f});
    plate->AddComponent<BoxCollider>()->SetSize(Vec3(1.f));
    Frames(60);
    const float y = ball->Position().y;
    EXPECT_LT(y, 17.f) << "it falls";
    RaycastHit hit;
    // The ray runs at the plate's x and the height just read. The ball, 3 units to the side with
    // radius 0.5, cannot be hit, and a plate collider left at height 20 would be missed. The
    // plate's near face is at 10 - 0.5 = 9.5.
    ASSERT_TRUE(Raycast(scene(), {3.f, y, 0.f}, kForward, hit, 20.f));
    EXPECT_EQ(hit.object, plate);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

} // namespace
} // namespace dr::test

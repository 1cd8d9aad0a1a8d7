// Physics components changed at run time: a collider's fields, its object's pose, its enabled
// flag, the layer matrix and the Rigidbody settings take effect at the next physics step.
#include <gtest/gtest.h>

#include "tests/support/WorldFixture.h"

namespace dr::test {
namespace {

class PhysicsComponents : public EngineFixture {
protected:
    // A 2-unit box 10 units ahead of the origin along +Z.
    BoxCollider* AddWall() {
        Object* o = scene().CreateObject("Wall");
        o->SetPosition({0.f, 0.f, 10.f});
        auto* box = o->AddComponent<BoxCollider>();
        box->size = Vec3(2.f);
        return box;
    }
    // Distance of the first hit along +Z from the origin, -1 when none.
    float RayAhead(bool triggers = false) {
        RaycastHit hit;
        return Raycast(scene(), Vec3(0.f), kForward, hit, 100.f, 0xFFFFFFFF, triggers) ? hit.distance : -1.f;
    }
};

TEST_F(PhysicsComponents, ColliderFollowsItsFieldsPoseAndEnabledFlag) {
    Open([](Scene&) {});
    BoxCollider* box = AddWall();
    Frames(1);
    EXPECT_NEAR(RayAhead(), 9.f, 1e-3f);

    box->size = Vec3(4.f);
    Frames(1);
    EXPECT_NEAR(RayAhead(), 8.f, 1e-3f) << "resized";
    box->centre = {0.f, 0.f, -1.f};
    Frames(1);
    EXPECT_NEAR(RayAhead(), 7.f, 1e-3f) << "centre moved";
    box->GetObject().SetPosition({0.f, 0.f, 20.f});
    Frames(1);
    EXPECT_NEAR(RayAhead(), 17.f, 1e-3f) << "a static collider follows its object";
    box->isTrigger = true;
    Frames(1);
    EXPECT_EQ(RayAhead(), -1.f) << "rays skip triggers";
    EXPECT_NEAR(RayAhead(true), 17.f, 1e-3f) << "unless asked";
    box->SetEnabled(false);
    Frames(1);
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
    box->size = Vec3(4.f);
    box->isTrigger = true;
    auto* log = volume->AddComponent<ContactLog>();
    scene().System<PhysicsSystem>().SetLayerCollision(0, 3, false);
    Object* ball = scene().CreateObject("Ball");
    ball->AddComponent<Rigidbody>()->isKinematic = true;
    ball->AddComponent<SphereCollider>();
    Frames(3);
    EXPECT_TRUE(log->events.empty());
    ball->SetLayer(4);
    Frames(1);
    ASSERT_FALSE(log->events.empty());
    EXPECT_EQ(log->events.front(), "enter:Ball");
    EXPECT_TRUE(scene().System<PhysicsSystem>().LayersCollide(3, 4));
    EXPECT_FALSE(scene().System<PhysicsSystem>().LayersCollide(3, 0));
}

TEST_F(PhysicsComponents, RigidbodySettingsApplyAtTheNextStep) {
    Open([](Scene&) {});
    Object* ball = scene().CreateObject("Ball");
    ball->SetPosition({0.f, 10.f, 0.f});
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->useGravity = false;
    ball->AddComponent<SphereCollider>();
    Frames(30);
    EXPECT_EQ(ball->Position().y, 10.f) << "floats without gravity";
    rb->useGravity = true;
    Frames(30);
    float fallen = ball->Position().y;
    EXPECT_LT(fallen, 9.f);
    rb->isKinematic = true; // frozen where it is, following its object from now on
    Frames(10);
    EXPECT_NEAR(ball->Position().y, fallen, 1e-4f);
    ball->SetPosition({5.f, 2.f, 0.f});
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Raycast(scene(), {5.f, 10.f, 0.f}, -kUp, hit, 20.f));
    EXPECT_EQ(hit.object, ball);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

TEST_F(PhysicsComponents, OverlapSphereNamesEachObjectOnce) {
    Open([](Scene&) {});
    Object* a = scene().CreateObject("A");
    a->AddComponent<BoxCollider>();
    a->AddComponent<SphereCollider>()->centre = {0.5f, 0.f, 0.f}; // two bodies, one object
    Object* far = scene().CreateObject("Far");
    far->SetPosition({10.f, 0.f, 0.f});
    far->AddComponent<BoxCollider>();
    Frames(1);
    std::vector<Object*> found;
    EXPECT_EQ(OverlapSphere(scene(), Vec3(0.f), 1.f, found), 1u);
    EXPECT_EQ(found, std::vector<Object*>{a});
    EXPECT_EQ(OverlapSphere(scene(), Vec3(0.f), 20.f, found), 2u);
}

} // namespace
} // namespace dr::test

// The player has a body that other eyes see: the Stalker's eyes (the eye pill's view) and a
// security camera show it standing in front of them, walking and crouching as the controls
// drive it, while the player's own camera, looking down at its own feet, never draws it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/Camera.h"
#include "game/player/PlayerController.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

// Pixels whose brightness differs by more than `by` between two shots of one size.
int Changed(const Bitmap& a, const Bitmap& b, float by = 6.f) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += std::abs(Luma(a.AtBottomLeft(x, y)) - Luma(b.AtBottomLeft(x, y))) > by;
    return n;
}

class PlayerBodyView : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        Frames(2); // the controller's set-up has put the enemies away for the intro
        scene().FindPath("Canvas")->SetActive(false); // the intro's panel over everything
        player = scene().FindPath("Player");
        body = scene().FindPath("Player/Body");
        ownCamera = scene().FindPath("Player/Head/Camera")->GetComponent<Camera>();
        ASSERT_TRUE(player && body && ownCamera);
    }

    // Only `view` draws (the player's own camera and every other one off).
    void DrawOnly(Camera* view) {
        for (Camera* c : scene().FindAllIncludingInactive<Camera>()) c->SetEnabled(c == view);
        view->GetObject().SetActive(true);
        for (Object* o = view->GetObject().Parent(); o; o = o->Parent()) o->SetActive(true);
    }

    // Stands the player `distance` ahead of `eye` along its heading, on the floor the player
    // stands on, facing it; returns the view with and without the body.
    std::pair<Bitmap, Bitmap> ShotsWithAndWithoutBody(Camera* eye, float distance) {
        DrawOnly(eye);
        Vec3 ahead = eye->GetObject().Forward();
        ahead.y = 0.f;
        ahead = glm::normalize(ahead);
        const Vec3 at = eye->GetObject().Position() + ahead * distance;
        player->SetPosition(Vec3(at.x, player->Position().y, at.z));
        player->SetRotation(LookRotation(-ahead));
        body->SetActive(true);
        Bitmap with = Shot(3);
        body->SetActive(false);
        Bitmap without = Shot(3);
        body->SetActive(true);
        if (const char* d = std::getenv("DR_DEBUG_SHOTS")) {
            with.WritePng(std::string(d) + "/with.png");
            without.WritePng(std::string(d) + "/without.png");
        }
        return {std::move(with), std::move(without)};
    }

    Object* player = nullptr;
    Object* body = nullptr;
    Camera* ownCamera = nullptr;
};

TEST_F(PlayerBodyView, TheStalkersEyesSeeThePlayerFourUnitsAhead) {
    Object* stalker = scene().FindPath("Enemies/Stalker");
    ASSERT_NE(stalker, nullptr);
    // The Stalker stands where the player started, looking the way the player looked; its mind
    // and legs stay off so it only looks.
    const Vec3 start = player->Position();
    const Vec3 heading = player->Forward();
    stalker->SetActive(true);
    for (const auto& c : stalker->Components())
        if (c->ClassName() == "Enemy" || c->ClassName() == "NavAgent" || c->ClassName() == "EnemyFootsteps") c->SetEnabled(false);
    stalker->SetPosition(Vec3(start.x, start.y, start.z));
    stalker->SetRotation(LookRotation(Vec3(heading.x, 0.f, heading.z)));
    Camera* eyes = scene().FindPath("Enemies/Stalker/Eyes")->GetComponent<Camera>();
    ASSERT_NE(eyes, nullptr);
    auto [with, without] = ShotsWithAndWithoutBody(eyes, 4.f);
    const int changed = Changed(with, without);
    // The body, 1.8 units tall at 4 units, stands about 64 pixels tall and 15 wide in the
    // 240-pixel-high view (80 degrees): a figure, not a speck.
    EXPECT_GT(changed, 500) << "the player is seen through the enemy's eyes";
}

TEST_F(PlayerBodyView, ASecurityCameraSeesThePlayerInItsRoom) {
    Camera* view = scene().FindPath("SecurityCameras/Cam1/View")->GetComponent<Camera>();
    ASSERT_NE(view, nullptr);
    auto [with, without] = ShotsWithAndWithoutBody(view, 3.f);
    EXPECT_GT(Changed(with, without), 500) << "the player is on the security camera";
}

TEST_F(PlayerBodyView, ThePlayersOwnCameraNeverDrawsItsBody) {
    DrawOnly(ownCamera);
    // Looking down past the chest at the feet, where the body stands.
    ownCamera->GetObject().SetLocalEulerAngles(Vec3(75.f, 0.f, 0.f));
    body->SetActive(true);
    Bitmap with = Shot(3);
    body->SetActive(false);
    Bitmap without = Shot(3);
    EXPECT_EQ(Changed(with, without, 0.5f), 0) << "no pixel of the body, nor of its shadow, in the player's own view";
}

// The body follows the controller's parameters: walking forward blends toward Walk, crouching
// switches its state table to the crouched set, and a side step picks the strafe.
TEST_F(PlayerBodyView, TheBodyFollowsTheControllersParameters) {
    auto* controller = player->GetComponent<PlayerController>();
    ASSERT_NE(controller, nullptr);
    Animator* animator = body->GetComponent<Animator>();
    ASSERT_EQ(controller->m_TPS_Player, animator) << "the controller drives the body's animator";
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Move");
    controller->crouch = true; // locked for the intro, the controller still hands its crouch on
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Crouch");
    controller->crouch = false;
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Move");
    // A side step at walking speed (the locked controller would damp it back to 0: it is set
    // here as the controller sets it in play).
    controller->SetEnabled(false);
    animator->SetFloat("DirectionY", 2.5f);
    animator->SetFloat("DirectionX", 0.f);
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "StrafeRight");
    animator->SetFloat("DirectionY", -2.5f);
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "StrafeLeft") << "through Move, one transition a frame";
    for (const std::string& m : Log::History()) EXPECT_EQ(m.find("clip"), std::string::npos) << m;
}

} // namespace
} // namespace dr::test

// What the player sees of an enemy's hand props in the shipped level: the folder in the Stalker's
// hand while it leafs through it at the office desk, and the torch it carries lit on its rounds.
// Each check draws the same frame twice, with the prop and with it taken away, so only the prop
// can make the difference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Object.h"
#include "engine/nav/NavComponents.h"
#include "engine/render/Bitmap.h"
#include "engine/render/ViewCamera.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyInteractPoint.h"
#include "game/enemy/EnemyTorch.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

constexpr int kW = 640, kH = 360;

// Pixels of a box around (x, y) (bottom-left origin) whose brightness differs by more than 12.
int Changed(const Bitmap& a, const Bitmap& b, int x, int y, int half) {
    int n = 0;
    for (int py = std::max(y - half, 0); py < std::min(y + half, a.height); ++py)
        for (int px = std::max(x - half, 0); px < std::min(x + half, a.width); ++px)
            n += std::abs(Luma(a.AtBottomLeft(px, py)) - Luma(b.AtBottomLeft(px, py))) > 12.f;
    return n;
}

class EnemyHandProps : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(kW, kH); }

    // Level1 after the intro, the Stalker blind to the player (nothing breaks its doings off).
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        scene().FindFirst<GameControll>()->SkipCutscene();
        Frames(150);
        stalker = scene().FindPath("Enemies/Stalker")->GetComponent<Enemy>();
        ASSERT_NE(stalker, nullptr);
        stalker->seeDistance = 0.f;
        player = scene().FindFirst<PlayerController>();
        player->locked = true;
    }
    // The player's eye `distance` in front of the Stalker (and `across` to its right), looking
    // at `target`.
    void LookFrom(float distance, float across, const Vec3& target) {
        Object& e = stalker->GetObject();
        const Vec3 f = SafeNormalize(Vec3(e.Forward().x, 0.f, e.Forward().z));
        Vec3 at = e.Position() + f * distance + glm::cross(kUp, f) * across;
        at.y = player->GetObject().Position().y;
        player->GetObject().SetPosition(at);
        Frames(1);
        Object& eye = *player->cameraTransform;
        eye.SetRotation(LookRotation(target - eye.Position()));
    }
    // The frame drawn again as it is, and once more without `prop`.
    void DrawWithAndWithout(Object& prop, Bitmap& with, Bitmap& without) {
        RenderSystem& rendering = scene().System<RenderSystem>();
        rendering.Draw(R());
        with = R().ReadPixels();
        prop.SetActive(false);
        rendering.Draw(R());
        without = R().ReadPixels();
        prop.SetActive(true);
    }
    // The Stalker takes the desk's point and starts its action, as it does once it stands
    // aligned on the start point.
    void StartDeskAction(EnemyInteractPoint& point) {
        point.m_alreadyUsed = true;
        point.m_enemyAI = stalker;
        stalker->m_interactPoint = &point;
        stalker->m_enemyUsingPoint = true;
        point.EnemyStartAction();
    }
    glm::ivec2 OnScreen(const Vec3& world) {
        const Vec3 s = WorldToScreen(Camera::Main(scene())->View(), world, {kW, kH});
        EXPECT_GT(s.z, 0.f);
        return {int(s.x), int(s.y)};
    }

    Enemy* stalker = nullptr;
    PlayerController* player = nullptr;
};

// The desk action: the folder comes into the hand at the middle event (1 s in) and is put away
// at the end (6 s in); while it is out it shows around the hand.
TEST_F(EnemyHandProps, TheFolderIsInTheHandFromTheDesksMiddleEventToItsEnd) {
    auto* point = scene().FindPath("EnemyActions/DeskPoint")->GetComponent<EnemyInteractPoint>();
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->m_enemyHandItemId, 0);
    Object& folder = *stalker->m_enemyHandsObjects[0];
    ASSERT_EQ(folder.Name(), "Folder");
    StartDeskAction(*point);
    Frames(30);
    EXPECT_FALSE(folder.ActiveSelf()) << "before the middle event";
    Frames(45);
    ASSERT_TRUE(folder.ActiveSelf()) << "after the middle event";
    LookFrom(1.8f, -0.6f, folder.Position());
    Bitmap with, without;
    DrawWithAndWithout(folder, with, without);
    with.WritePng(::testing::TempDir() + "dr_folder_in_hand.png"); // to look at by eye
    const glm::ivec2 at = OnScreen(folder.Position());
    EXPECT_GT(Changed(with, without, at.x, at.y, 40), 150) << "the folder shows around the hand";
    Frames(int(5.f * 60.f));
    EXPECT_FALSE(stalker->m_enemyUsingPoint) << "the action is over";
    EXPECT_FALSE(folder.ActiveSelf()) << "put away at the end";
}

// On its rounds the torch is out and its light falls on what is around the Stalker; during an
// action it is put away.
TEST_F(EnemyHandProps, TheTorchIsCarriedLitOnTheRoundsAndPutAwayForAnAction) {
    auto* torch = stalker->GetComponent<EnemyTorch>();
    ASSERT_NE(torch, nullptr);
    ASSERT_TRUE(torch->IsOut());
    stalker->agent->SetEnabled(false); // held where it stands for the pictures
    // The player's own flashlight off: the torch's light alone.
    Light* flashlight = player->GetObject().GetComponentInChildren<Light>();
    ASSERT_NE(flashlight, nullptr);
    flashlight->SetEnabled(false);
    LookFrom(2.5f, 0.f, stalker->GetObject().Position());
    Bitmap with, without;
    DrawWithAndWithout(*torch->m_torch, with, without);
    const glm::ivec2 at = OnScreen(stalker->GetObject().Position());
    EXPECT_GT(MeanLuma(with, 0, 0, kW, kH), MeanLuma(without, 0, 0, kW, kH) + 1.f) << "its light shows";
    EXPECT_GT(Changed(with, without, at.x, at.y, 120), 500);

    auto* point = scene().FindPath("EnemyActions/DeskPoint")->GetComponent<EnemyInteractPoint>();
    ASSERT_NE(point, nullptr);
    StartDeskAction(*point);
    Frames(1);
    EXPECT_FALSE(torch->IsOut()) << "the hands are busy";
    Frames(6 * 60);
    EXPECT_FALSE(stalker->m_enemyUsingPoint);
    EXPECT_TRUE(torch->IsOut()) << "out again after the action";
}

} // namespace
} // namespace dr::test

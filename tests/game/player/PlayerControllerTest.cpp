// The player controller in the shipped level, on real physics: walls, the crawl duct, stamina,
// looking, locks and the catch.
#include <gtest/gtest.h>

#include "engine/level/LevelGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/Ui.h"
#include "engine/input/InputScript.h"
#include "game/mobile/TouchLookArea.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"

namespace dr::test {
namespace {

// Puts a hand-built player into the shipped level's geometry, drives it with axes, buttons and
// scripted pointers, and checks where it goes and what its stamina, capsule and camera do. SetUp
// opens the level and finds the stamina bar; each test then calls AddPlayer, which hands the bar
// to the new controller and runs one frame. After that a test sets an axis or presses a button,
// runs frames and compares. Expected numbers follow from the speeds and rates set in AddPlayer and
// from steps of 1/60 second, so changing either shifts them.
class PlayerControllerTest : public EngineFixture {
protected:
    // Plain pointers to what the scene holds. The first three are null until AddPlayer has run;
    // the bar is set in SetUp.
    PlayerController* player = nullptr;
    CharacterController* cc = nullptr;
    Object* camera = nullptr;
    Image* bar = nullptr;

    void SetUp() override {
        OpenJson(R"({"objects": [ {"name": "Level", "components": [
            {"class": "LevelGeometry", "fields": {"plan": "levels/level1.plan"}} ]},
            {"name": "Bar", "components": [ {"class": "RectTransform"}, {"class": "Image"} ]} ]})");
        bar = scene().FindPath("Bar")->GetComponent<Image>();
    }

    LevelGeometry& Level() { return *scene().FindPath("Level")->GetComponent<LevelGeometry>(); }

    // A player standing at `feet` (its object sits at the middle of its capsule), facing +Z.
    void AddPlayer(const Vec3& feet) {
        // Half the capsule's height is 0.9, so the 0.92 leaves its bottom 0.02 above the floor.
        Object* o = scene().CreateObject("Player");
        o->SetTag("Player");
        // Layer 1 is bit 1 of a layer mask, while the obstacle mask below holds bit 0 only. On
        // layer 0 the player's own capsule would count as an obstacle.
        o->SetLayer(1);
        o->SetPosition(feet + Vec3(0.f, 0.92f, 0.f));
        camera = scene().CreateObject("Camera", o);
        camera->SetLocalPosition({0.f, 0.7f, 0.f});
        cc = o->AddComponent<CharacterController>();
        cc->height = 1.8f;
        cc->radius = 0.35f;
        player = o->AddComponent<PlayerController>();
        player->cameraTransform = camera;
        player->m_staminaBar = bar;
        player->walkSpeed = 2.5f;
        player->runSpeed = 5.f;
        player->crouchSpeed = 1.2f;
        player->m_staminaConsumptionSpeed = 10.f;
        player->m_staminaRecoverySpeed = 5.f;
        player->obstacleLayers = 1; // the level, not the player's own layer
        // This frame counts in the engine's numbering, so a script set afterwards meets frame 2
        // first.
        Frames(1);
    }
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value.
    Vec3 Start() {
        Vec3 p;
        EXPECT_TRUE(Level().MarkerPosition("player_start", p));
        return p;
    }
    // The value stays in force until it is set again, so one call drives the player through all
    // following frames.
    void Axis(const char* name, float v) { engine.Input().SetFallbackAxis(name, v); }
    // Costs two frames, in which the player also moves and its stamina changes under whatever axes
    // are set.
    void Press(const char* button) {
        engine.Input().PressButton(button);
        Frames(1); // pressed in this frame, read in the next
        engine.Input().ReleaseButton(button);
        Frames(1);
    }
    // A cell of the crawl duct (ceiling below a standing player) next to open floor.
    bool CrawlCell(Vec3& centre) {
        // Scans row by row and gives the first walkable cell with a ceiling under 1.5, too low for
        // the 1.8 capsule. With no such cell the result is false and the centre is left as it was.
        const LevelPlan& plan = Level().Plan();
        for (int r = 0; r < plan.rows; ++r)
            for (int c = 0; c < plan.columns; ++c)
                if (plan.IsWalkable(c, r) && plan.CeilingAt(c, r) < 1.5f) {
                    centre = plan.CellCentre(c, r);
                    return true;
                }
        return false;
    }
};

TEST_F(PlayerControllerTest, WalksIntoAWallAndStops) {
    AddPlayer(Start()); // the lobby's west wall is at x = 2
    Axis("Horizontal", -1.f);
    Frames(240);
    Vec3 p = player->GetObject().Position();
    // With a radius of 0.35 the centre should rest near x = 2.35; the two bounds leave slack on
    // both sides.
    EXPECT_GE(p.x, 2.f + 0.3f) << "the capsule never enters the wall";
    EXPECT_LT(p.x, 2.6f) << "but it did walk up to it";
    EXPECT_LT(glm::length(cc->Velocity()), 0.1f);
    EXPECT_NEAR(p.y, Start().y + 0.92f, 0.05f) << "standing on the floor, not sinking or climbing";
}

TEST_F(PlayerControllerTest, CrouchesUnderTheDuctCeilingAndCannotStandUpThere) {
    Vec3 duct;
    ASSERT_TRUE(CrawlCell(duct));
    AddPlayer(Start());
    Press("Crouch");
    EXPECT_TRUE(player->crouch);
    EXPECT_FLOAT_EQ(player->CurrentSpeed(), 1.2f);
    Frames(60); // the capsule shrinks to the crouch height, its bottom staying at the feet
    // The bottom stays at -0.9 from the object: standing it is 0 - 1.8 / 2, crouched it is -0.4 -
    // 1.0 / 2.
    EXPECT_NEAR(cc->height, 1.f, 0.01f);
    EXPECT_NEAR(cc->centre.y, -0.4f, 0.01f);
    // Moved only after the capsule has shrunk, since the standing one does not fit under this
    // ceiling.
    player->GetObject().SetPosition(duct + Vec3(0.f, 0.92f, 0.f));
    Frames(5);
    Press("Crouch");
    EXPECT_TRUE(player->crouch) << "the ceiling is closer than the standing height";
    EXPECT_FLOAT_EQ(player->CurrentSpeed(), 1.2f);
    player->GetObject().SetPosition(Start() + Vec3(0.f, 0.92f, 0.f));
    Frames(5);
    Press("Crouch");
    EXPECT_FALSE(player->crouch) << "in the open the player stands up";
    EXPECT_FLOAT_EQ(player->CurrentSpeed(), 2.5f);
}

// One way of running, and whether it should cost stamina. Each flag that is set takes away one
// condition for draining.
struct StaminaCase {
    const char* name;
    bool crouched;
    bool intoWall;
    bool unlimited;
    bool drains;
};
void PrintTo(const StaminaCase& c, std::ostream* os) { *os << c.name; }

class StaminaTest : public PlayerControllerTest, public ::testing::WithParamInterface<StaminaCase> {};

TEST_P(StaminaTest, DrainsOnlyWhenRunningUprightFasterThan3_5) {
    auto c = GetParam();
    AddPlayer(Start());
    // Halfway, so the value can move in either direction without reaching full or empty.
    player->m_stamina = 50.f;
    player->m_unlimitedStamina = c.unlimited;
    if (c.crouched) Press("Crouch");
    Press("Run");
    ASSERT_TRUE(player->m_running);
    Axis(c.intoWall ? "Horizontal" : "Vertical", c.intoWall ? -1.f : 1.f);
    if (c.intoWall) Frames(120); // reach the wall first
    // Taken after the approach to the wall, because the player still runs freely, and drains,
    // until it gets there.
    float before = player->m_stamina;
    Frames(60);
    // 60 frames are one second, which at 10 a second costs 10. In the other cases stamina must
    // rise, not just stay.
    if (c.drains) EXPECT_NEAR(player->m_stamina, before - 10.f, 0.5f);
    else EXPECT_GT(player->m_stamina, before);
    // The last frame's change is undone to get its starting value. With 40 left while draining,
    // the bar shows 40 + 10 / 60, or 0.4017 of full; with 55 while recovering, 55 - 5 / 60, or
    // 0.5492.
    EXPECT_FLOAT_EQ(bar->fillAmount, player->m_stamina / 100.f + (c.drains ? 10.f / 60 / 100 : -5.f / 60 / 100))
        << "the bar shows the stamina of the frame's start, out of 100";
}

INSTANTIATE_TEST_SUITE_P(Table, StaminaTest,
                         ::testing::Values(StaminaCase{"RunningInTheOpen", false, false, false, true},
                                           StaminaCase{"RunningAgainstAWall", false, true, false, false},
                                           StaminaCase{"RunningCrouched", true, false, false, false},
                                           StaminaCase{"UnlimitedStamina", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerControllerTest, ExhaustionStopsRunningUntilStaminaIsFullAgain) {
    AddPlayer(Start());
    // At 10 a second this lasts about six frames of running, well within the 20 below.
    player->m_stamina = 1.f;
    Press("Run");
    Axis("Vertical", 1.f);
    Frames(20);
    EXPECT_FALSE(player->m_running);
    EXPECT_TRUE(player->StaminaExhausted());
    EXPECT_EQ(bar->color, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(player->CurrentSpeed(), 2.5f);
    Press("Run");
    EXPECT_FALSE(player->m_running) << "the toggle only switches running off while exhausted";
    // One frame of recovery adds 5 / 60 = 0.083, enough to pass 100 and end the exhaustion.
    player->m_stamina = 99.99f;
    Frames(2);
    EXPECT_FALSE(player->StaminaExhausted());
    EXPECT_EQ(bar->color, Color(0, 1, 0, 1));
}

TEST_F(PlayerControllerTest, LookingPastTheUpperLimitSnapsAndStops) {
    AddPlayer(Start());
    player->clampXaxis = {-60.f, 60.f};
    player->mouseSensetivity = 100.f;
    Axis("Mouse Y", 1.f); // 200 degrees a second upward
    // Half a second at 200 degrees a second would be 100 degrees, well past the limit of 60.
    Frames(30);
    EXPECT_FLOAT_EQ(player->PitchAngle(), 60.f);
    // The forward vector has length 1, so the arcsine of its y is the angle above the horizon.
    // This checks the camera itself and not only the stored pitch.
    Vec3 f = camera->Forward();
    EXPECT_NEAR(glm::degrees(std::asin(f.y)), 60.f, 0.5f) << "the view is held at the upper limit";
    Axis("Mouse Y", 0.f);
    float yawBefore = player->GetObject().EulerAngles().y;
    Axis("Mouse X", 1.f);
    Frames(3);
    float turned = player->GetObject().EulerAngles().y - yawBefore;
    // Three frames at 200 degrees a second make 10 degrees.
    EXPECT_NEAR(turned, 3 * 200.f / 60, 0.1f) << "a positive Mouse X turns right";
}

TEST_F(PlayerControllerTest, DraggingAcrossTheLookAreaTurnsThePlayerOnlyWhileTheFingerMoves) {
    Object* area = scene().CreateObject("LookArea");
    auto* rt = area->AddComponent<RectTransform>();
    // Anchors at opposite corners with no extra size stretch the area over the whole screen, so
    // the finger is inside it throughout.
    rt->anchorMin = {0.f, 0.f};
    rt->anchorMax = {1.f, 1.f};
    rt->sizeDelta = {0.f, 0.f};
    area->AddComponent<Image>();
    area->AddComponent<TouchLookArea>();
    AddPlayer(Start());
    player->mouseSensetivity = 6.f;
    InputScript s;
    std::string error;
    // The move in frame 5 repeats the position of frame 4, so it carries no motion and must not
    // turn the player.
    ASSERT_TRUE(InputScript::Parse("3 down 600 300 4\n4 move 660 300 4\n5 move 660 300 4\n8 up 660 300 4\n", "t", s, error));
    engine.Router().SetScript(std::move(s));
    float yaw0 = player->GetObject().EulerAngles().y;
    Frames(4); // frames 2..5 of the run: the finger moves 60 px in frame 4, then rests
    float yaw1 = player->GetObject().EulerAngles().y;
    // 60 x 0.5 x 12 / 60 = 6 degrees, where 12 is twice the sensitivity of 6 set above.
    EXPECT_NEAR(yaw1 - yaw0, 60 * 0.5f * 12.f / 60.f, 0.01f) << "one frame of motion: 60 px x 0.5 x sensitivity 2 x dt";
    // These frames take in the up in frame 8.
    Frames(4);
    EXPECT_NEAR(player->GetObject().EulerAngles().y, yaw1, 1e-4f) << "a resting or lifted finger does not turn";
}

TEST_F(PlayerControllerTest, LockedPlayerNeitherMovesNorSpendsStamina) {
    AddPlayer(Start());
    player->locked = true;
    // Below full, so an unchanged value shows that a locked player does not recover either.
    player->m_stamina = 40.f;
    Vec3 before = player->GetObject().Position();
    Axis("Vertical", 1.f);
    Frames(60);
    EXPECT_NEAR(glm::length(player->GetObject().Position() - before), 0.f, 1e-4f);
    EXPECT_FLOAT_EQ(player->m_stamina, 40.f);
}

TEST_F(PlayerControllerTest, CatchStandsTheCrouchedPlayerUpAtOnce) {
    AddPlayer(Start());
    Press("Crouch");
    // Gives the capsule and camera time to move towards the crouch, so there is something to put
    // back.
    Frames(30);
    player->CatchPlayer(3);
    EXPECT_TRUE(player->crouch) << "other stages do nothing";
    // No frame runs after this call: the height, camera and speed below must be restored by the
    // call itself, not eased back over frames.
    player->CatchPlayer(1);
    EXPECT_FALSE(player->crouch);
    EXPECT_TRUE(player->locked);
    EXPECT_TRUE(player->lockedByDying);
    EXPECT_FLOAT_EQ(cc->height, 1.8f);
    EXPECT_EQ(camera->LocalPosition(), Vec3(0.f, 0.7f, 0.f));
    EXPECT_FLOAT_EQ(player->CurrentSpeed(), 2.5f);
}

} // namespace
} // namespace dr::test

// The designer overlay over Level1: with it on, the enemy shows its view cone and sight ray where
// it stands; --debug-draw starts the program with it on, and F3 switches it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/Camera.h"
#include "game/enemy/Enemy.h"
#include "game/enemy/EnemyDebugDraw.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"
#include "tests/support/Darkroom.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

glm::u8vec4 Bytes(const Color& c) { return glm::u8vec4(glm::clamp(c, Vec4(0.f), Vec4(1.f)) * 255.f + 0.5f); }

// Pixels of a box (x, y from the bottom-left) within 30 of `colour` in every channel.
int PixelsOf(const Bitmap& img, const Color& colour, int x0, int y0, int x1, int y1) {
    const glm::ivec4 want(Bytes(colour));
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) {
            const glm::ivec4 p(img.AtBottomLeft(x, y));
            n += std::abs(p.x - want.x) < 30 && std::abs(p.y - want.y) < 30 && std::abs(p.z - want.z) < 30;
        }
    return n;
}
int PixelsOf(const Bitmap& img, const Color& colour) { return PixelsOf(img, colour, 0, 0, img.width, img.height); }

class DebugViewLevel : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(640, 360); }
};

// The Stalker put 5 units in front of the player, facing it: its cone opens from its head
// toward the camera and its sight ray reaches the player, both around the enemy on the screen.
TEST_F(DebugViewLevel, TheEnemyShowsItsConeAndSightRayWhereItStands) {
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    Object* gc = scene().FindPath("GameController");
    ASSERT_NE(gc, nullptr);
    gc->GetComponent<GameControll>()->SkipCutscene();
    Frames(150); // the intro's last second and the fade out
    Object* enemyObject = scene().FindPath("Enemies/Stalker");
    ASSERT_NE(enemyObject, nullptr);
    Enemy* enemy = enemyObject->GetComponent<Enemy>();
    ASSERT_TRUE(enemy && enemy->IsLive());
    auto* player = scene().FindFirst<PlayerController>();
    Object& eye = *player->cameraTransform;
    const Vec3 ahead = SafeNormalize(Vec3(eye.Forward().x, 0.f, eye.Forward().z));
    Vec3 at = player->GetObject().Position() + ahead * 5.f;
    at.y = enemyObject->Position().y;
    enemyObject->SetPosition(at);
    enemyObject->SetRotation(LookRotation(-ahead));
    Frames(2);

    const Camera* camera = Camera::Main(scene());
    ASSERT_NE(camera, nullptr);
    const Bitmap off = Shot(1);
    engine.GetDebugDraw().SetEnabled(true);
    const Bitmap on = Shot(1);
    on.WritePng(::testing::TempDir() + "dr_debug_view.png"); // to look at by eye

    EXPECT_EQ(enemy->LastSightRay().frame, engine.GetTime().frameCount) << "the player is in the view angles";
    EXPECT_TRUE(enemy->LastSightRay().hitPlayer);
    const Vec3 s = WorldToScreen(camera->View(), enemy->head->Position(), {on.width, on.height});
    ASSERT_GT(s.z, 0.f);
    const int x = int(s.x), y = int(s.y);
    // Around the head: the cone's edges start there.
    EXPECT_GT(PixelsOf(on, EnemyDebugColours::kCone, x - 60, y - 60, x + 60, y + 60), 40);
    EXPECT_EQ(PixelsOf(off, EnemyDebugColours::kCone, x - 60, y - 60, x + 60, y + 60), 0);
    // The ray from the body toward the camera: below the head, in the enemy's column.
    EXPECT_GT(PixelsOf(on, EnemyDebugColours::kRaySees, x - 20, 0, x + 20, y), 10);
    EXPECT_EQ(PixelsOf(off, EnemyDebugColours::kRaySees, x - 20, 0, x + 20, y), 0);
}

// The program: --debug-draw and F3 in recorded input (the Skip tap ends the intro that covers the
// level). At frame 200 the Stalker patrols in view at the right of the small screen.
struct ProgramCase {
    const char* name;
    const char* option;
    const char* keys; // more recorded input
    bool shown;
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class DebugViewProgram : public ::testing::TestWithParam<ProgramCase> {
protected:
    TempFolder dir{"darkroom-debugview"};
};

TEST_P(DebugViewProgram, ShowsTheOverlayOnlyWhenSwitchedOn) {
    const ProgramCase& c = GetParam();
    const std::string input = (dir / "run.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "5 tap 285 20\n%s", c.keys);
    std::fclose(f);
    const std::string png = (dir / "shot.png").string();
    const Output r = Darkroom(std::string("--headless --scene Level1 --frames 200 --size 320x180 --prefs ") +
                              (dir / "p.db").string() + " --input " + input + " " + c.option + " --screenshot " + png);
    ASSERT_EQ(r.status, 0) << r.out;
    auto img = Bitmap::Load(png);
    ASSERT_TRUE(img) << r.out;
    const int cone = PixelsOf(*img, EnemyDebugColours::kCone);
    if (c.shown) EXPECT_GT(cone, 50);
    else EXPECT_EQ(cone, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebugViewProgram,
    ::testing::Values(ProgramCase{"OffByDefault", "", "", false},
                      ProgramCase{"DebugDrawOption", "--debug-draw", "", true},
                      ProgramCase{"F3PressedOnce", "", "20 key F3 down\n21 key F3 up\n", true},
                      ProgramCase{"F3PressedTwice", "", "20 key F3 down\n21 key F3 up\n40 key F3 down\n41 key F3 up\n", false},
                      ProgramCase{"F3SwitchesTheOptionOff", "--debug-draw", "20 key F3 down\n21 key F3 up\n", false}),
    RowName());

} // namespace
} // namespace dr::test

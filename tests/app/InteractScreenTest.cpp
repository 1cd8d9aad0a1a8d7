// What the player sees of the interaction on the shipped Level1 HUD, drawn offscreen at the
// canvas's own 1280x720 layout: the inventory row's slots, counts and the row closing up, and the
// reticle with the action's name when the view rests on something usable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/render/Bitmap.h"
#include "engine/scene/Camera.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/items/Inventory.h"
#include "game/items/PicturePaper.h"
#include "game/player/PlayerController.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

constexpr int kW = 1280, kH = 720;

// Pixels of a box (bottom-left origin, inclusive-exclusive) for which `test` holds.
template <class F>
int Count(const Bitmap& img, int x0, int y0, int x1, int y1, F&& test) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) n += test(img.AtBottomLeft(x, y));
    return n;
}
bool Bright(const glm::u8vec4& p) { return Luma(p) > 110.f; }
// Pixels of a box where two shots of the same view differ visibly.
int Changed(const Bitmap& a, const Bitmap& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += std::abs(Luma(a.AtBottomLeft(x, y)) - Luma(b.AtBottomLeft(x, y))) > 40.f;
    return n;
}

class InteractScreen : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(kW, kH); }
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
        gc = scene().FindFirst<GameControll>();
        player = scene().FindFirst<PlayerController>();
        interact = scene().FindFirst<Interact>();
        ASSERT_TRUE(gc && player && interact);
        gc->SkipCutscene();
        Frames(100); // the intro's end and its fade
        ASSERT_FALSE(player->locked);
    }
    // Slot i of the row: 100x100, the row's left edge 330 left of the centre, 30 below the top.
    void SlotBox(int i, int& x0, int& y0, int& x1, int& y1) const {
        x0 = kW / 2 - 330 + 110 * i;
        x1 = x0 + 100;
        y1 = kH - 30;
        y0 = y1 - 100;
    }
    int IconPixels(const Bitmap& img, int i) const {
        int x0, y0, x1, y1;
        SlotBox(i, x0, y0, x1, y1);
        // The icon: 72x72, 6 above the slot's middle.
        return Count(img, x0 + 20, y0 + 26, x1 - 20, y1 - 14, Bright);
    }
    int CountPixels(const Bitmap& img, int i) const {
        int x0, y0, x1, y1;
        SlotBox(i, x0, y0, x1, y1);
        // The count: bottom-right corner of the slot, under the icon.
        return Count(img, x1 - 40, y0 + 2, x1 - 4, y0 + 14, Bright);
    }

    GameControll* gc = nullptr;
    PlayerController* player = nullptr;
    Interact* interact = nullptr;
};

TEST_F(InteractScreen, TheInventoryRowShowsEachItemWithItsCountAndClosesUp) {
    Bitmap empty = Shot();
    for (int i = 0; i < 3; ++i) EXPECT_LT(IconPixels(empty, i), 50) << "slot " << i << " before anything is held";

    gc->inventory->AddItem(1, 1);
    gc->inventory->AddItem(2, 3);
    Bitmap two = Shot();
    const int full = 52 * 52; // the icon's middle, well inside it
    EXPECT_GT(IconPixels(two, 0), full / 2) << "the key";
    EXPECT_GT(IconPixels(two, 1), full / 3) << "the small key (a round icon)";
    EXPECT_LT(IconPixels(two, 2), 50) << "nothing third";
    EXPECT_GT(CountPixels(two, 1), 6) << "the small key's count";

    gc->inventory->RemoveItem(1, 1);
    Bitmap one = Shot(2); // the emptied slot goes at the end of its frame
    EXPECT_GT(IconPixels(one, 0), full / 3) << "the small key moved up to the first place";
    EXPECT_LT(IconPixels(one, 1), 50) << "and left the second";
    EXPECT_GT(CountPixels(one, 0), 6);
    if (::testing::Test::HasFailure()) {
        two.WritePng("/tmp/interact-row-two.png");
        one.WritePng("/tmp/interact-row-one.png");
    }
}

TEST_F(InteractScreen, TheReticleLightsUpAndNamesTheActionOverSomethingUsable) {
    // The name: under the centre, 22 down, 30 high; the mark itself: at most 22x22 on the centre.
    const int lx0 = kW / 2 - 100, ly0 = kH / 2 - 52, lx1 = kW / 2 + 100, ly1 = kH / 2 - 22;
    const int mx0 = kW / 2 - 12, my0 = kH / 2 - 12, mx1 = kW / 2 + 12, my1 = kH / 2 + 12;

    // The lobby's far wall is out of reach: a small dim mark and no name.
    Bitmap far = Shot();
    ASSERT_EQ(interact->Aim().action, InteractAction::None);
    EXPECT_LT(Count(far, lx0, ly0, lx1, ly1, Bright), 5) << "no name over nothing";

    // In front of the plain door: the same view with the door in reach and out of it.
    const Object& door = *scene().FindPath("Doors/door_plain");
    Object& p = player->GetObject();
    Vec3 at = door.Position() + door.Forward() * 1.4f;
    at.y = p.Position().y;
    p.SetPosition(at);
    p.SetRotation(door.Rotation() * AngleAxis(180.f, kUp));
    Bitmap open = Shot(2);
    ASSERT_EQ(interact->Aim().action, InteractAction::Open);
    const float reach = interact->rayDistance;
    interact->rayDistance = 0.5f;
    Bitmap idle = Shot();
    interact->rayDistance = reach;
    ASSERT_EQ(scene().FindPath("Canvas/HUD/ReticleLabel")->GetComponent<Text>()->text, "");

    // The plate: 96x30 under the centre, dark over the lit door, with the bright name on it.
    const int px0 = kW / 2 - 44, py0 = kH / 2 - 48, px1 = kW / 2 + 44, py1 = kH / 2 - 22;
    EXPECT_GT(Count(open, px0, py0, px1, py1, Bright), 30) << "the name";
    EXPECT_GT(Count(open, px0, py0, px1, py1, [](const glm::u8vec4& c) { return Luma(c) < 60.f; }), 88 * 26 / 2)
        << "the plate behind it";
    EXPECT_LT(Count(idle, px0, py0, px1, py1, [](const glm::u8vec4& c) { return Luma(c) < 60.f; }), 88 * 26 / 4)
        << "out of reach the lit door shows, no plate";
    EXPECT_GT(Changed(open, idle, lx0, ly0, lx1, ly1), 500);
    EXPECT_GT(Changed(open, idle, mx0, my0, mx1, my1), 20) << "the mark grows and lights up";
    if (::testing::Test::HasFailure()) {
        idle.WritePng("/tmp/interact-reticle-idle.png");
        open.WritePng("/tmp/interact-reticle-open.png");
    }
}

} // namespace
} // namespace dr::test
namespace dr::test {
namespace {

// A taken picture is held up filling the middle of the view, then the counter counts it and shows
// its icon beside the count (40x52, centred 140 in from the left and 55 down from the top).
TEST_F(InteractScreen, ATakenPictureIsHeldUpThenItsIconJoinsTheCounter) {
    auto icon = [](const Bitmap& img) { return Count(img, 124, kH - 77, 156, kH - 33, Bright); };
    auto middle = [](const Bitmap& img) { return MeanLuma(img, kW / 2 - 100, kH / 2 - 100, kW / 2 + 100, kH / 2 + 100); };
    Bitmap before = Shot();
    EXPECT_LT(icon(before), 10) << "no picture yet";

    // Quick flights and a short hold: every frame here is drawn in software.
    interact->m_moveSpeed = 20.f;
    interact->m_paperShowTime = 0.3f;
    Object& paper = scene().FindFirst<PicturePaper>()->GetObject();
    Object& cam = Camera::Main(scene())->GetObject();
    paper.SetRotation(kIdentity);
    paper.SetPosition(cam.Position() + cam.Forward() * 1.2f);
    Frames(1);
    engine.Input().PressButton("Interact");
    Frames(1);
    engine.Input().ReleaseButton("Interact");
    for (int i = 0; i < 300 && interact->PaperStage() != 1; ++i) Frames(1);
    ASSERT_EQ(interact->PaperStage(), 1);
    Bitmap held = Shot(10);
    EXPECT_GT(middle(held), middle(before) + 60.f) << "the paper fills the middle of the view";

    for (int i = 0; i < 600 && interact->IsShowingPaper(); ++i) Frames(1);
    ASSERT_FALSE(interact->IsShowingPaper());
    Bitmap counted = Shot(40); // the counter's clip swaps the icon in halfway
    EXPECT_GT(icon(counted), 28 * 40 / 2) << "the last picture's icon";
    EXPECT_LT(middle(counted), middle(held) - 60.f) << "the paper has left the view";
    if (::testing::Test::HasFailure()) {
        held.WritePng("/tmp/interact-held.png");
        counted.WritePng("/tmp/interact-counted.png");
    }
}

} // namespace
} // namespace dr::test

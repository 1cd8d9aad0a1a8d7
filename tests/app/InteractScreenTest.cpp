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

struct Box {
    int x0, y0, x1, y1;
};
Box BoxOf(const RectTransform& rect) {
    const Rect r = rect.ScreenRect();
    return {int(r.x), int(r.y), int(r.Right()), int(r.Top())};
}
// Pixels of a box that differ visibly between two shots.
int Changed(const Bitmap& a, const Bitmap& b, const Box& box) {
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) n += std::abs(Luma(a.AtBottomLeft(x, y)) - Luma(b.AtBottomLeft(x, y))) > 40.f;
    return n;
}
// Pixels where box `ba` of shot a and box `bb` (same size) of shot b differ visibly.
int Differ(const Bitmap& a, const Box& ba, const Bitmap& b, const Box& bb) {
    int n = 0;
    for (int y = 0; y < ba.y1 - ba.y0; ++y)
        for (int x = 0; x < ba.x1 - ba.x0; ++x)
            n += std::abs(Luma(a.AtBottomLeft(ba.x0 + x, ba.y0 + y)) - Luma(b.AtBottomLeft(bb.x0 + x, bb.y0 + y))) > 40.f;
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
    // The icon and the count of slot i as laid out now.
    Box IconBox(int i) const { return BoxOf(*gc->inventory->m_slots[size_t(i)]->m_icon->GetComponent<RectTransform>()); }
    Box CountBox(int i) const {
        return BoxOf(*gc->inventory->m_slots[size_t(i)]->m_countText->GetComponent<RectTransform>());
    }

    GameControll* gc = nullptr;
    PlayerController* player = nullptr;
    Interact* interact = nullptr;
};

TEST_F(InteractScreen, TheInventoryRowShowsEachItemWithItsCountAndClosesUp) {
    Bitmap empty = Shot();
    gc->inventory->AddItem(1, 1);
    gc->inventory->AddItem(2, 3);
    Bitmap two = Shot();
    ASSERT_EQ(gc->inventory->m_slots.size(), 2u);
    const Box key = IconBox(0), small = IconBox(1), smallCount = CountBox(1);
    EXPECT_GT(Changed(two, empty, key), 150) << "the key's icon";
    EXPECT_GT(Changed(two, empty, small), 150) << "the small key's icon";
    EXPECT_GT(Count(two, smallCount.x0, smallCount.y0, smallCount.x1, smallCount.y1, Bright), 6) << "its count";
    EXPECT_GT(Differ(two, key, two, small), 150) << "two different icons";

    gc->inventory->RemoveItem(1, 1);
    Bitmap one = Shot(2); // the emptied slot goes at the end of its frame
    ASSERT_EQ(gc->inventory->m_slots.size(), 1u);
    EXPECT_EQ(IconBox(0).x0, key.x0) << "the small key's slot takes the first place";
    EXPECT_LT(Differ(one, key, two, small), 40) << "the small key's icon is drawn in the first place";
    EXPECT_LT(Changed(one, empty, small), 40) << "and the second place is empty again";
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

// A taken picture is held up and read, its photograph large where the reading view lays it out,
// then the counter counts it and shows its icon beside the count (40x52, centred 140 in from the
// left and 55 down from the top).
TEST_F(InteractScreen, ATakenPictureIsHeldUpThenItsIconJoinsTheCounter) {
    const Box iconBox = BoxOf(*scene().FindPath("Canvas/HUD/PictureIcon")->GetComponent<RectTransform>());
    const Box photo = BoxOf(*scene().FindPath("Canvas/PaperView/Panel/Photo")->GetComponent<RectTransform>());
    auto middle = [&](const Bitmap& img) {
        const int cx = (photo.x0 + photo.x1) / 2, cy = (photo.y0 + photo.y1) / 2;
        return MeanLuma(img, cx - 100, cy - 100, cx + 100, cy + 100);
    };
    Bitmap before = Shot();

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
    EXPECT_GT(middle(held), middle(before) + 60.f) << "the paper's photograph fills its place in the view";

    for (int i = 0; i < 600 && interact->IsShowingPaper(); ++i) Frames(1);
    ASSERT_FALSE(interact->IsShowingPaper());
    Bitmap counted = Shot(40); // the counter's clip swaps the icon in halfway
    EXPECT_GT(Changed(counted, before, iconBox), (iconBox.x1 - iconBox.x0) * (iconBox.y1 - iconBox.y0) / 3)
        << "the last picture's icon beside the count";
    EXPECT_LT(middle(counted), middle(held) - 60.f) << "the paper has left the view";
    if (::testing::Test::HasFailure()) {
        held.WritePng("/tmp/interact-held.png");
        counted.WritePng("/tmp/interact-counted.png");
    }
}

} // namespace
} // namespace dr::test

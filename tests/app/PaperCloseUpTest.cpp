// A picture paper up close on the shipped Level1, drawn offscreen at small phone sizes: the card
// held at the examine point shows its photograph (not a flat print), and the reading view's
// photograph and note lie clear of every HUD control, with the on-screen controls shown.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Bitmap.h"
#include "engine/scene/ModelRenderer.h"
#include "engine/ui/Ui.h"
#include "game/general/GameControll.h"
#include "game/interact/Interact.h"
#include "game/items/PaperExamineView.h"
#include "game/items/PicturePaper.h"
#include "game/mobile/TouchControlsVisibility.h"
#include "game/player/PlayerController.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

// The HUD's controls a finger uses: none may sit under the reading view's photograph or note.
const char* const kControls[] = {"Joystick", "Interact", "Run", "Crouch", "Pause", "Eyes", "Inventory"};

template <int W, int H>
class PaperCloseUpAt : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(W, H); }
    void SetUp() override {
        ViewFixture::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
        auto* gc = scene().FindFirst<GameControll>();
        ASSERT_TRUE(gc && scene().FindFirst<PlayerController>());
        gc->SkipCutscene();
        Frames(100); // the intro's end and its fade
        auto* controls = scene().FindFirst<TouchControlsVisibility>();
        ASSERT_TRUE(controls);
        controls->m_showAlways = true; // as on a phone
        paper = scene().FindFirst<PicturePaper>();
        ASSERT_TRUE(paper);
        Object* examine = scene().FindFirst<Interact>()->m_examineTransform;
        ASSERT_TRUE(examine);
        // Held where Interact snaps a taken paper, as its flight ends.
        paper->ShowPaper();
        paper->GetObject().SetParent(examine, true);
        paper->GetObject().SetPositionAndRotation(examine->Position(), examine->Rotation());
        Frames(2);
        engine.GetTime().timeScale = 0.f; // the lamps' flicker held: shots differ only as the test makes them
    }
    // Detail over the middle of the screen above the reticle, where the held card's photograph
    // is: the mean luma step between neighbouring pixels. The torch's smooth fall-off over a
    // plain sheet gives next to none; a photograph's edges give plenty.
    static float Detail(const Bitmap& img) {
        const int x0 = W / 2 - W / 10, x1 = W / 2 + W / 10, y0 = H / 2 + H / 30, y1 = H / 2 + H / 5;
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const float l = Luma(img.AtBottomLeft(x, y));
                sum += std::abs(l - Luma(img.AtBottomLeft(x + 1, y))) + std::abs(l - Luma(img.AtBottomLeft(x, y + 1)));
                ++n;
            }
        return float(sum / n);
    }
    // Pixels of the reading view's photograph, frame and note: where the view with them differs
    // from the same view with only its dimming left.
    std::vector<std::pair<int, int>> ViewPixels() {
        paper->ReadPaper();
        Bitmap with = Shot(2);
        Object* panel = scene().FindFirst<PaperExamineView>()->m_panel;
        for (auto& part : panel->Children()) part->SetActive(false);
        Bitmap without = Shot(2);
        for (auto& part : panel->Children()) part->SetActive(true);
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (std::abs(Luma(with.AtBottomLeft(x, y)) - Luma(without.AtBottomLeft(x, y))) > 12.f) out.emplace_back(x, y);
        m_view = with;
        return out;
    }
    void ExpectClearOfControls() {
        const auto pixels = ViewPixels();
        EXPECT_GT(int(pixels.size()), W * H / 20) << "the photograph and the note are drawn";
        for (const char* name : kControls) {
            Object* o = scene().FindPath(std::string("Canvas/HUD/") + name);
            ASSERT_TRUE(o) << name;
            ASSERT_TRUE(o->ActiveInHierarchy()) << name << " is shown";
            const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
            int inside = 0;
            for (auto [x, y] : pixels) inside += x >= r.x && x < r.Right() && y >= r.y && y < r.Top();
            EXPECT_EQ(inside, 0) << "the reading view covers " << name << " at " << W << "x" << H;
        }
        if (::testing::Test::HasFailure()) m_view.WritePng("/tmp/paper-view.png");
    }

    PicturePaper* paper = nullptr;
    Bitmap m_view;
};

using PaperCloseUp640 = PaperCloseUpAt<640, 360>;
using PaperCloseUp800 = PaperCloseUpAt<800, 480>;

// The photograph on the card: its picture's light and dark parts, where the card's own colour
// alone (the same card without its sprite) is nearly even.
TEST_F(PaperCloseUp640, TheCardInHandShowsItsPhotograph) {
    Object* card = paper->GetObject().Child(0)->Child(0);
    ASSERT_TRUE(card);
    auto* model = card->GetComponent<ModelRenderer>();
    ASSERT_TRUE(model);
    ASSERT_FALSE(model->sprite.empty());
    Bitmap photo = Shot(2);
    const std::string sprite = model->sprite;
    model->sprite.clear();
    Bitmap plain = Shot(2);
    model->sprite = sprite;
    const float photoDetail = Detail(photo), plainDetail = Detail(plain);
    EXPECT_LT(plainDetail, 4.f) << "without its photograph the card is one colour (the grain aside)";
    EXPECT_GT(photoDetail, plainDetail * 2.f) << "the photograph's light and dark parts show (" << photoDetail << " against " << plainDetail << ")";
    if (::testing::Test::HasFailure()) {
        photo.WritePng("/tmp/paper-card.png");
        plain.WritePng("/tmp/paper-card-plain.png");
    }
}

TEST_F(PaperCloseUp640, TheReadingViewHidesTheCardAndKeepsClearOfTheControls) {
    ExpectClearOfControls();
    EXPECT_FALSE(paper->GetObject().Child(0)->ActiveSelf()) << "the note lies over the dimmed scene, not the card";
}

TEST_F(PaperCloseUp800, TheReadingViewKeepsClearOfTheControls) { ExpectClearOfControls(); }

} // namespace
} // namespace dr::test

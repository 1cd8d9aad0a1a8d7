// What a player hiding in one of Level1's lockers sees: the room through the door's slits. Drawn
// from the same pose inside the locker with the hiding view on and off, the screen's top and
// bottom and its sides go dark, while the slits in the middle let the room through.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Bitmap.h"
#include "engine/scene/SceneLighting.h"
#include "engine/scene/SceneManager.h"
#include "game/general/GameControll.h"
#include "game/interact/HidingPlace.h"
#include "game/interact/HidingView.h"
#include "game/player/PlayerController.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

class HidingViewShot : public ViewFixture {};

TEST_F(HidingViewShot, TheHiddenViewIsDarkAtItsEdgesAndOpenThroughTheSlits) {
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    auto* gc = scene().FindFirst<GameControll>();
    auto* player = scene().FindFirst<PlayerController>();
    auto* view = scene().FindFirst<HidingView>();
    ASSERT_TRUE(gc && player && view && view->m_view);
    gc->SkipCutscene();
    Frames(70);
    if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
    // A lit room, so that what the slits hide is there to be hidden.
    for (SceneLighting* l : scene().FindAll<SceneLighting>()) l->ambient = Color{0.7f, 0.7f, 0.7f, 1.f};
    std::vector<HidingPlace*> places = scene().FindAll<HidingPlace>();
    ASSERT_FALSE(places.empty());
    HidingPlace& place = *places.front();
    Object& p = player->GetObject();
    p.SetPosition(place.ExitPoint() + Vec3(0.f, p.Position().y - place.GetObject().Position().y, 0.f));
    ASSERT_TRUE(place.Enter(*player));
    if (player->cameraTransform) player->cameraTransform->SetLocalRotation(kIdentity);

    const Bitmap hidden = Shot(3);
    ASSERT_TRUE(view->m_view->ActiveInHierarchy());
    view->SetEnabled(false);
    view->m_view->SetActive(false);
    const Bitmap open = Shot(3);
    ASSERT_EQ(player->HidingIn(), &place) << "the same pose";

    const int w = hidden.width, h = hidden.height;
    const float topHidden = MeanLuma(hidden, 0, int(h * 0.8f), w, h), topOpen = MeanLuma(open, 0, int(h * 0.8f), w, h);
    const float bottomHidden = MeanLuma(hidden, 0, 0, w, int(h * 0.2f)), bottomOpen = MeanLuma(open, 0, 0, w, int(h * 0.2f));
    const float sideHidden = MeanLuma(hidden, 0, int(h * 0.35f), int(w * 0.08f), int(h * 0.65f));
    const float sideOpen = MeanLuma(open, 0, int(h * 0.35f), int(w * 0.08f), int(h * 0.65f));
    // The middle slit: 0.46..0.53 of the height, away from the shaded sides.
    const float slitHidden = MeanLuma(hidden, int(w * 0.25f), int(h * 0.47f), int(w * 0.75f), int(h * 0.52f));
    const float slitOpen = MeanLuma(open, int(w * 0.25f), int(h * 0.47f), int(w * 0.75f), int(h * 0.52f));
    ASSERT_GT(topOpen + bottomOpen + sideOpen, 30.f) << "the free view shows the lit room";
    EXPECT_LT(topHidden, 0.2f * topOpen + 1.f);
    EXPECT_LT(bottomHidden, 0.2f * bottomOpen + 1.f);
    EXPECT_LT(sideHidden, 0.2f * sideOpen + 1.f);
    EXPECT_GT(slitHidden, 0.7f * slitOpen) << "the slit lets the room through";
    EXPECT_GT(slitHidden, 5.f);
}

} // namespace
} // namespace dr::test

// Lines across the picture belong to the security cameras' feed, not to the player's own eyes. On
// the player's view, neighbouring rows differ about as much as neighbouring columns (no line
// pattern at any size); the security camera's view still shows its scan lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <string>

#include "engine/render/Bitmap.h"
#include "engine/scene/ScanlinesEffect.h"
#include "game/general/GameControll.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Luma.h"

namespace dr::test {
namespace {

constexpr float kMaxRowsOverColumns = 1.5f; // the player's view
constexpr double kMinFeedLinesGain = 1.3;   // the feed's lines: rows over columns, against none

struct Steps {
    double rows = 0.0;    // mean |brightness step| between vertical neighbours
    double columns = 0.0; // and between horizontal ones
};

// Over the middle of the screen (where the game shows, clear of the HUD), as fractions.
Steps Measure(const Bitmap& img) {
    const int x0 = img.width * 3 / 10, x1 = img.width * 7 / 10;
    const int y0 = img.height * 3 / 10, y1 = img.height * 7 / 10;
    Steps s;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const float v = Luma(img.AtBottomLeft(x, y));
            s.rows += std::fabs(v - Luma(img.AtBottomLeft(x, y + 1)));
            s.columns += std::fabs(v - Luma(img.AtBottomLeft(x + 1, y)));
        }
    s.rows /= double(n);
    s.columns /= double(n);
    return s;
}

template <int W, int H>
class ScreenLinesAt : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(W, H); }

    void Check() {
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        auto* game = scene().FindPath("GameController")->GetComponent<GameControll>();
        game->SkipCutscene();
        Frames(150); // the intro's last second and the fade out
        // Up to the lobby's south wall, its plaster filling the view under the flashlight: a
        // picture with no direction of its own, so any lines would be the view's.
        Object* player = scene().FindPath("Player");
        ASSERT_TRUE(player);
        const Vec3 at = player->Position();
        player->SetPosition({at.x - 2.f, at.y, 2.45f});
        player->SetLocalEulerAngles({0.f, 180.f, 0.f});
        const Bitmap view = Shot(5);
        const Steps p = Measure(view);
        EXPECT_GT(p.columns, 0.2) << "the view shows something";
        EXPECT_LE(p.rows, double(kMaxRowsOverColumns) * p.columns)
            << "the player's view: rows " << p.rows << ", columns " << p.columns;

        // The feed, with its lines and with them switched off for a moment: the room it shows
        // has its own rows and columns, the lines add to the rows only.
        game->SetSecurityCameras();
        ASSERT_TRUE(game->IsWatchingVidecams());
        Frames(2);
        const std::vector<ScanlinesEffect*> lines = scene().FindAll<ScanlinesEffect>();
        ASSERT_FALSE(lines.empty()) << "the security cameras carry their lines";
        for (ScanlinesEffect* l : lines) l->SetEnabled(false);
        const Steps bare = Measure(Shot(2));
        for (ScanlinesEffect* l : lines) l->SetEnabled(true);
        const Steps f = Measure(Shot(2));
        EXPECT_GE(f.rows / f.columns, kMinFeedLinesGain * (bare.rows / bare.columns))
            << "the camera feed's lines: rows " << f.rows << ", columns " << f.columns << "; without them rows "
            << bare.rows << ", columns " << bare.columns;
    }
};

using ScreenLinesAt1280x720 = ScreenLinesAt<1280, 720>;
using ScreenLinesAt640x360 = ScreenLinesAt<640, 360>;

TEST_F(ScreenLinesAt1280x720, OnlyTheSecurityFeedHasLines) { Check(); }
TEST_F(ScreenLinesAt640x360, OnlyTheSecurityFeedHasLines) { Check(); }

} // namespace
} // namespace dr::test

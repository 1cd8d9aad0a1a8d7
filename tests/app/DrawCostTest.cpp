// What Level1 asks of the GPU: few enough draw calls for a phone, and static batching that
// leaves the picture as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Bitmap.h"
#include "game/general/GameControll.h"
#include "tests/support/Darkroom.h"
#include "tests/support/GlFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// A phone's budget of draw calls a frame.
constexpr int kDrawCallBudget = 150;

// Runs the program headless as its own process and judges it by the "draw" figures in the last
// JSON line of its output.
TEST(DrawCostTest, Level1DrawsWithinAPhonesBudgetOfCalls) {
    TempFolder dir{"darkroom-drawcost"};
    const std::string input = (dir / "skip.input").string();
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Tap positions are in pixels of the --size asked for below: 1140 80 at 1280x720 is the spot
    // that 285 20 hits at 320x180.
    std::fputs("5 tap 1140 80\n80 axis Vertical 1\n", f); // skip the intro, walk in
    std::fclose(f);
    const Output r = Darkroom("--headless --scene Level1 --frames 240 --size 1280x720 --summary --prefs " +
                              (dir / "p.db").string() + " --input " + input + " --screenshot " +
                              (dir / "shot.png").string());
    ASSERT_EQ(r.status, 0) << r.out;
    const auto draw = LastJsonLine(r.out)["draw"];
    ASSERT_TRUE(draw.is_object()) << r.out;
    // Equal to --frames, so the maximum below covers the intro's frames too.
    EXPECT_EQ(draw["frames"], 240);
    // The worst frame counts, not the mean: one frame of 151 calls fails.
    EXPECT_LE(draw["drawCalls"]["max"].get<double>(), kDrawCallBudget) << draw.dump();
    // A run that drew nothing would keep any budget, so the means must be above zero.
    EXPECT_GT(draw["meshDrawCalls"]["mean"].get<double>(), 0.0) << draw.dump();
    EXPECT_GT(draw["triangles"]["mean"].get<double>(), 0.0) << draw.dump();
}

class Level1Batching : public ViewFixture {
protected:
    static void SetUpTestSuite() { OpenContext(640, 360); }
};

TEST_F(Level1Batching, ChangesNoPixel) {
    ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
    scene().FindPath("GameController")->GetComponent<GameControll>()->SkipCutscene();
    Frames(150);
    RenderSystem& rendering = scene().System<RenderSystem>();
    rendering.SetStaticBatching(false);
    // Drawn directly, with no Frames() between the two pictures: the scene stands still and only
    // the batching differs.
    rendering.Draw(R());
    const Bitmap alone = R().ReadPixels();
    // Copied out before the second draw, whose own count is read from Stats() afterwards.
    const int callsAlone = R().Stats().drawCalls;
    rendering.SetStaticBatching(true);
    rendering.Draw(R());
    const Bitmap batched = R().ReadPixels();
    EXPECT_LE(R().Stats().drawCalls, callsAlone);
    // The loop indexes both pictures by the first one's size, so a mismatch has to stop here.
    ASSERT_EQ(alone.pixels.size(), batched.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < alone.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(alone.pixels[i]) - int(batched.pixels[i])));
    // A channel may differ by 2 steps of brightness: 100 against 102 passes, 103 fails.
    EXPECT_LE(worst, 2);
    // Two black pictures would also match.
    EXPECT_GT(MeanLuma(batched, 0, 0, 640, 360), 1.f) << "something of the level shows";
}

} // namespace
} // namespace dr::test

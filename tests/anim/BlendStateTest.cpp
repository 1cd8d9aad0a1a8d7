// Blend states: idle, walk and run weighted by "MoveSpeed", kept in step, and left for a clip.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Object.h"
#include "tests/anim/AnimTestUtil.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// A power of two, so each step is exact in a float and frame counts turn into times without
// rounding: 16 frames are exactly 0.25 s.
constexpr float kDt = 1.f / 64.f;

// Each gait holds the child "Bone" at x = 0 (idle), 1 (walk), 2 (run): the blended x shows the
// weights. "Grab" puts it at x = 10.
class BlendStateTest : public ClipFixture {
protected:
    // The clip files are written before the scene opens, because loading a scene checks the clips
    // its players name and refuses the scene when one is missing.
    void SetUp() override {
        ClipFixture::SetUp();
        // The second column is text that is spliced into the JSON as the x value: "Walk" becomes
        // the key [0, 1, 0, 0], time 0 and position (1, 0, 0).
        const char* gaits[][2] = {{"Idle", "0"}, {"Walk", "1"}, {"Run", "2"}};
        // One key holds for the whole clip, so x depends on the weights alone and not on how far a
        // gait has played. All three last 1 s, which the in-step test relies on.
        for (auto& g : gaits)
            WriteClip(g[0], std::string(R"({"length": 1, "loop": true, "tracks": [{"path": "Bone", "property": "localPosition",
                "keys": [[0, )") + g[1] + ", 0, 0]]}]}");
        WriteClip("Grab", R"({"length": 0.5, "tracks": [{"path": "Bone", "property": "localPosition", "keys": [[0, 10, 0, 0]]}]})");
        // playAutomatically is off so that only the Animator starts clips. The transition leaves
        // from "*", so it needs no entry for "Move".
        OpenJson(R"({"objects": [{"name": "Enemy", "components": [
            {"class": "ClipPlayer", "fields": {"playAutomatically": false,
                "clips": ["clips/Idle.json", "clips/Walk.json", "clips/Run.json", "clips/Grab.json"]}},
            {"class": "Animator", "fields": {"defaultState": "Move",
                "states": [{"name": "Move", "blendParameter": "MoveSpeed", "blend": [
                              {"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 1.5},
                              {"clip": "Run", "threshold": 3}]},
                           {"name": "Grab", "clip": "Grab"}],
                "transitions": [{"from": "*", "to": "Grab", "fadeTime": 0.25,
                                 "conditions": [{"parameter": "KillPlayer", "mode": "if"}]}]}}],
            "children": [{"name": "Bone"}]}]})");
    }
    Animator& Anim() { return *scene().FindPath("Enemy")->GetComponent<Animator>(); }
    ClipPlayer& Player() { return *scene().FindPath("Enemy")->GetComponent<ClipPlayer>(); }
    // With one constant x per clip this reads the weighted mean: walk and run at 0.5 each give 0.5
    // * 1 + 0.5 * 2 = 1.5.
    float X() { return scene().FindPath("Enemy/Bone")->LocalPosition().x; }
};

struct SpeedCase {
    const char* name;
    float moveSpeed;
    // Found by linear weights between neighbouring thresholds: speed 0.75 is half of the way from
    // 0 to 1.5, so idle and walk weigh 0.5 each and x is 0.5.
    float x; // the blended pose
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. A failing row then prints its name instead of raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class BlendBySpeed : public BlendStateTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(BlendBySpeed, WeightsFollowTheParameterBetweenThresholds) {
    const SpeedCase& c = GetParam();
    Anim().SetFloat("MoveSpeed", c.moveSpeed);
    Frames(2, kDt);
    EXPECT_EQ(Anim().CurrentState(), "Move");
    EXPECT_NEAR(X(), c.x, 1e-4f);
    const float total = Player().Weight("Idle") + Player().Weight("Walk") + Player().Weight("Run");
    // Checked apart from the pose, since a mean divided by the total weight could look right even
    // if the weights did not add up to 1.
    EXPECT_NEAR(total, 1.f, 1e-5f);
}

// The rows at -1 and 6 lie outside the thresholds and must clamp to the end clips rather than
// extrapolate. Those at 0, 1.5 and 3 sit on a threshold, where one clip has all the weight.
INSTANTIATE_TEST_SUITE_P(Table, BlendBySpeed,
                         ::testing::Values(SpeedCase{"standing", 0.f, 0.f}, SpeedCase{"below the first", -1.f, 0.f},
                                           SpeedCase{"half way to walking", 0.75f, 0.5f},
                                           SpeedCase{"walking", 1.5f, 1.f}, SpeedCase{"between walk and run", 2.25f, 1.5f},
                                           SpeedCase{"running", 3.f, 2.f}, SpeedCase{"past the last", 6.f, 2.f}),
                         RowName());

TEST_F(BlendStateTest, ChangingSpeedMovesTheWeightsEveryFrame) {
    Anim().SetFloat("MoveSpeed", 0.f);
    Frames(2, kDt);
    EXPECT_NEAR(X(), 0.f, 1e-4f);
    EXPECT_FALSE(Player().IsPlaying("Walk")) << "a clip without weight does not play";
    Anim().SetFloat("MoveSpeed", 1.5f);
    // One frame is enough: a new parameter value sets the weights at once, without the gradual
    // fade that a transition has.
    Frames(1, kDt);
    EXPECT_NEAR(X(), 1.f, 1e-4f);
    EXPECT_FALSE(Player().IsPlaying("Idle")) << "idle stopped at weight 0";
    Anim().SetFloat("MoveSpeed", 3.f);
    Frames(1, kDt);
    EXPECT_NEAR(X(), 2.f, 1e-4f);
}

TEST_F(BlendStateTest, AClipJoiningTheBlendTakesTheGaitsProgress) {
    Anim().SetFloat("MoveSpeed", 1.5f);
    Frames(17, kDt); // walking for 16 steps after the first
    const float walk = Player().Time("Walk");
    // About 0.25 s is expected here. The guard matters because near 0 a Run clip that wrongly
    // started from the beginning would also seem to be in step.
    ASSERT_GT(walk, 0.2f);
    // A third of the way from 1.5 to 3, so walk keeps a weight of 2/3 while run joins with 1/3 and
    // both can be compared.
    Anim().SetFloat("MoveSpeed", 2.f);
    Frames(1, kDt);
    ASSERT_TRUE(Player().IsPlaying("Run"));
    EXPECT_NEAR(Player().Time("Run"), Player().Time("Walk"), 1e-5f) << "both one second long: in step";
}

TEST_F(BlendStateTest, ATransitionFadesTheWholeBlendOut) {
    // Walk and run share the weight equally and idle has none, so the sum of those two below
    // stands for the whole blend.
    Anim().SetFloat("MoveSpeed", 2.25f);
    Frames(2, kDt);
    Anim().SetBool("KillPlayer", true);
    Frames(1, kDt); // the transition starts its 0.25 s fade, and this frame's step is its first
    EXPECT_EQ(Anim().CurrentState(), "Grab");
    Frames(7, kDt); // half way: 8 steps of 1/64 s
    // One step moves the weight by 1/16, or 0.0625, so the tolerance of 0.05 still catches a fade
    // that is a step early or late.
    EXPECT_NEAR(Player().Weight("Grab"), 0.5f, 0.05f);
    EXPECT_NEAR(Player().Weight("Walk") + Player().Weight("Run"), 0.5f, 0.05f);
    // Completes the 16 steps of the fade. Grab lasts 0.5 s, so it has not ended yet, and x must be
    // its 10 with nothing of the gaits mixed in.
    Frames(8, kDt);
    EXPECT_FALSE(Player().IsPlaying("Walk"));
    EXPECT_FALSE(Player().IsPlaying("Run"));
    EXPECT_NEAR(X(), 10.f, 1e-4f);
}

struct BadBlendCase {
    const char* name;
    // A whole JSON state object, spliced in as the only entry of the Animator's "states".
    const char* state;
    const char* message;
};
void PrintTo(const BadBlendCase& c, std::ostream* os) { *os << c.name; }

class BadBlend : public ClipFixture, public ::testing::WithParamInterface<BadBlendCase> {};

TEST_P(BadBlend, IsRefusedWithAMessage) {
    const BadBlendCase& c = GetParam();
    // The clip exists and parses, so a row can fail only for its state and not for a missing file.
    WriteClip("Idle", R"({"length": 1, "loop": true})");
    OpenJson(std::string(R"({"objects": [{"name": "E", "components": [
        {"class": "ClipPlayer", "fields": {"clips": ["clips/Idle.json"]}},
        {"class": "Animator", "fields": {"states": [)") + c.state + "]}}]}]}");
    // A frame runs before the log is read, so a message counts whether it comes at load or when
    // the Animator first runs.
    Frames(1);
    bool found = false;
    for (const std::string& m : Log::History()) found = found || m.find(c.message) != std::string::npos;
    EXPECT_TRUE(found) << c.message << "\n" << testing::PrintToString(Log::History());
}

// Each row breaks a single rule of a state: a blend needs a parameter, thresholds go up (1 then 0
// does not), clip and blend exclude each other, and a parameter needs a blend.
INSTANTIATE_TEST_SUITE_P(
    Table, BadBlend,
    ::testing::Values(
        BadBlendCase{"no parameter", R"({"name": "M", "blend": [{"clip": "Idle", "threshold": 0}]})",
                     "a blend needs its blendParameter"},
        BadBlendCase{"thresholds falling", R"({"name": "M", "blendParameter": "S", "blend": [{"clip": "Idle", "threshold": 1}, {"clip": "Idle", "threshold": 0}]})",
                     "the blend's thresholds must rise"},
        BadBlendCase{"clip and blend", R"({"name": "M", "clip": "Idle", "blendParameter": "S", "blend": [{"clip": "Idle", "threshold": 0}]})",
                     "either a clip or a blend"},
        BadBlendCase{"parameter without blend", R"({"name": "M", "blendParameter": "S"})", "blendParameter without a blend"}),
    RowName());

} // namespace
} // namespace dr::test

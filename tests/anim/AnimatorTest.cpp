// Animator parameters (damping, kinds) and the state table driving a ClipPlayer.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "tests/anim/AnimTestUtil.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// A power of two, so frame times add up exactly in floating point: 16 frames are 0.25 s.
constexpr float kDt = 1.f / 64.f;

// Gives each test one Enemy with a ClipPlayer holding five clips and an Animator whose fields the
// test supplies.
class AnimatorTest : public ClipFixture {
protected:
    // The base clears the clip cache first, so clips loaded by an earlier test cannot stand in for
    // the files written here.
    void SetUp() override {
        ClipFixture::SetUp();
        // The looping clips last 1 s; Die and Wave last 0.5 s, which the frame counts in the tests
        // below rely on.
        for (const char* name : {"Idle", "Walk", "Run"}) WriteClip(name, R"({"length": 1, "loop": true})");
        WriteClip("Die", R"({"length": 0.5})");
        WriteClip("Wave", R"({"length": 0.5})");
    }
    // `animatorFields` is pasted between the braces of the Animator's "fields", so it is a bare
    // list of JSON members without braces of its own. An empty string gives an Animator without
    // states, enough for testing parameters alone.
    Animator& OpenEnemy(const std::string& animatorFields) {
        OpenJson(R"({"objects": [{"name": "Enemy", "components": [
            {"class": "ClipPlayer", "fields": {"clips": ["clips/Idle.json", "clips/Walk.json", "clips/Run.json",
                                                         "clips/Die.json", "clips/Wave.json"]}},
            {"class": "Animator", "fields": {)" + animatorFields + "}}]}]}");
        return *scene().FindPath("Enemy")->GetComponent<Animator>();
    }
    // Needs OpenEnemy to have run, since it looks the Enemy up in the open scene without a null
    // check.
    ClipPlayer& Player() { return *scene().FindPath("Enemy")->GetComponent<ClipPlayer>(); }
};

TEST_F(AnimatorTest, DampedFloatApproachesSmoothlyWithoutOvershoot) {
    Animator& a = OpenEnemy("");
    float last = 0.f;
    // 13 frames of 1/64 s make 0.203 s, just past the damping time; each one must rise strictly
    // without passing the target.
    for (int i = 0; i < 13; ++i) { // about 0.2 s
        a.SetFloat("MoveSpeed", 1.f, 0.2f, kDt);
        float v = a.GetFloat("MoveSpeed");
        EXPECT_GT(v, last);
        EXPECT_LE(v, 1.f);
        last = v;
    }
    EXPECT_GT(last, 0.9f) << "most of the way in the damping time";
    // Another 15.6 s at the target, to catch rounding that would creep past 1.
    for (int i = 0; i < 1000; ++i) a.SetFloat("MoveSpeed", 1.f, 0.2f, kDt);
    EXPECT_LE(a.GetFloat("MoveSpeed"), 1.f);
    a.SetFloat("MoveSpeed", 0.25f, 0.f, kDt);
    EXPECT_EQ(a.GetFloat("MoveSpeed"), 0.25f) << "no damping time: at once";
    a.SetFloat("MoveSpeed", 5.f, 0.2f, 0.f);
    EXPECT_EQ(a.GetFloat("MoveSpeed"), 0.25f) << "no time passed: unchanged";
}

TEST_F(AnimatorTest, ParametersKeepTheirKindAndDefaultToZero) {
    Animator& a = OpenEnemy("");
    EXPECT_EQ(a.GetFloat("Never"), 0.f);
    EXPECT_FALSE(a.GetBool("Never"));
    EXPECT_EQ(a.GetInteger("Never"), 0);
    a.SetBool("Crouch", true);
    a.SetInteger("ActionId", 3);
    a.SetTrigger("KillPlayer");
    EXPECT_TRUE(a.GetBool("Crouch"));
    EXPECT_EQ(a.GetInteger("ActionId"), 3);
    EXPECT_TRUE(a.GetTrigger("KillPlayer"));
    a.ResetTrigger("KillPlayer");
    EXPECT_FALSE(a.GetTrigger("KillPlayer"));
    // Set twice on purpose: the count below shows that the message is logged once, not once per
    // call.
    a.SetFloat("Crouch", 2.f);
    a.SetFloat("Crouch", 3.f);
    EXPECT_TRUE(a.GetBool("Crouch")) << "a bool set as a float is left alone";
    EXPECT_EQ(a.GetFloat("Crouch"), 0.f);
    int n = 0;
    for (auto& m : Log::History()) n += m.find("the parameter 'Crouch' is a bool, not a float") != std::string::npos;
    EXPECT_EQ(n, 1);
}

// Bare members for OpenEnemy to paste in. Wave returns to Idle with no condition, on exitTime
// alone; that 1 is the end of the clip, not a second, since the test below finds Idle again after
// less than 0.6 s. Run has no way out except the "*" transition to Die.
const char* kTable = R"(
    "defaultState": "Idle",
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk", "speedParameter": "MoveSpeed"},
               {"name": "Run", "clip": "Run", "speed": 2}, {"name": "Die", "clip": "Die"},
               {"name": "Wave", "clip": "Wave"}],
    "transitions": [
      {"from": "*", "to": "Die", "fadeTime": 0, "conditions": [{"parameter": "KillPlayer", "mode": "if"}]},
      {"from": "Idle", "to": "Walk", "fadeTime": 0.25, "conditions": [{"parameter": "MoveSpeed", "mode": "greater", "threshold": 0.1}]},
      {"from": "Walk", "to": "Idle", "fadeTime": 0.25, "conditions": [{"parameter": "MoveSpeed", "mode": "less", "threshold": 0.1}]},
      {"from": "Walk", "to": "Run", "fadeTime": 0, "conditions": [{"parameter": "Run", "mode": "equals", "threshold": 1}]},
      {"from": "Idle", "to": "Wave", "fadeTime": 0, "conditions": [{"parameter": "ActionId", "mode": "equals", "threshold": 2}]},
      {"from": "Wave", "to": "Idle", "fadeTime": 0, "exitTime": 1}])";

// Walks one enemy from Idle through Walk and Run to Die, each step starting from the state the
// last one left, so the order of the blocks matters.
TEST_F(AnimatorTest, ParametersDriveStatesAndTheirClips) {
    Animator& a = OpenEnemy(kTable);
    Frames(1, kDt);
    EXPECT_TRUE(a.IsInState("Idle"));
    EXPECT_TRUE(Player().IsPlaying("Idle"));

    a.SetFloat("MoveSpeed", 0.5f);
    Frames(1, kDt);
    EXPECT_EQ(a.CurrentState(), "Walk");
    EXPECT_FLOAT_EQ(Player().Speed("Walk"), 0.5f) << "speed times the speed parameter";
    // With the frame above this makes 8 frames, 0.125 s of the 0.25 s fade, hence a weight near
    // 0.5.
    Frames(7, kDt); // half the fade (the first step was in the frame it began)
    EXPECT_NEAR(Player().Weight("Walk"), 0.5f, 0.05f);
    a.SetFloat("MoveSpeed", 0.75f);
    Frames(1, kDt);
    EXPECT_FLOAT_EQ(Player().Speed("Walk"), 0.75f) << "kept up to date while in the state";

    // The bool meets an "equals" condition with threshold 1, so true compares as 1. The fade from
    // Idle to Walk is still under way here, at about 0.14 s of 0.25.
    a.SetBool("Run", true);
    Frames(1, kDt);
    EXPECT_EQ(a.CurrentState(), "Run");
    EXPECT_FLOAT_EQ(Player().Speed("Run"), 2.f);
    EXPECT_FALSE(Player().IsPlaying("Walk")) << "no fade: at once";

    a.SetTrigger("KillPlayer");
    Frames(1, kDt);
    EXPECT_EQ(a.CurrentState(), "Die");
    EXPECT_FALSE(a.GetTrigger("KillPlayer")) << "the transition consumed the trigger";
    // One second, twice the length of Die, so the state has to outlast its own clip.
    Frames(64, kDt);
    EXPECT_EQ(a.CurrentState(), "Die") << "'*' does not leave for the state it is in";
}

TEST_F(AnimatorTest, IntegerConditionAndExitTimeReturnWhenTheClipEnds) {
    Animator& a = OpenEnemy(kTable);
    Frames(1, kDt);
    a.SetInteger("ActionId", 2);
    Frames(1, kDt);
    EXPECT_EQ(a.CurrentState(), "Wave");
    // Put back before Wave ends; left at 2, it would satisfy the Idle to Wave condition again as
    // soon as Idle returned.
    a.SetInteger("ActionId", 0);
    Frames(16, kDt); // 0.25 s of 0.5
    EXPECT_EQ(a.CurrentState(), "Wave");
    // Brings the total to 37 frames, about 0.58 s, past the 0.5 s clip.
    Frames(20, kDt);
    EXPECT_EQ(a.CurrentState(), "Idle");
}

// One faulty table: `fields` goes to OpenEnemy as it stands, and `message` is the text the log
// must contain.
struct BadTable {
    const char* name;
    const char* fields;
    const char* message;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// struct's raw bytes.
void PrintTo(const BadTable& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter alone, because AnimatorTest already brings the test base
// class that TestWithParam would add a second time.
class AnimatorRefused : public AnimatorTest, public ::testing::WithParamInterface<BadTable> {};

// One error puts the whole table out of use: even rows with a valid Idle state must end with no
// current state and no clip playing.
TEST_P(AnimatorRefused, TableNamingWhatDoesNotExistIsLoggedAndUnused) {
    Animator& a = OpenEnemy(GetParam().fields);
    Frames(2, kDt);
    EXPECT_TRUE(Log::Contains(GetParam().message)) << testing::PrintToString(Log::History());
    EXPECT_EQ(a.CurrentState(), "");
    EXPECT_FALSE(Player().IsPlaying());
}

// Each row has a single fault and otherwise names clips that SetUp wrote, so the message can come
// from that fault alone. Transitions are numbered from 0 in the messages.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorRefused,
    ::testing::Values(
        BadTable{"UnknownDefaultState", R"("states": [{"name": "Idle", "clip": "Idle"}], "defaultState": "Sleep")",
                 "no state named 'Sleep'"},
        BadTable{"TransitionToAnUnknownState",
                 R"("states": [{"name": "Idle", "clip": "Idle"}], "transitions": [{"from": "Idle", "to": "Fly"}])",
                 "transition 0: no state named 'Fly'"},
        BadTable{"UnknownConditionMode",
                 R"("states": [{"name": "Idle", "clip": "Idle"}],
                    "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "X", "mode": "bigger"}]}])",
                 "unknown condition mode 'bigger'"},
        BadTable{"TwoStatesWithOneName",
                 R"("states": [{"name": "Idle", "clip": "Idle"}, {"name": "Idle", "clip": "Walk"}])",
                 "two states are named 'Idle'"}),
    RowName());

} // namespace
} // namespace dr::test

// A reaction volume on real physics: a lamp flickers and a hiss plays while an enemy is inside,
// and both stop once it has left; the player walking in changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "game/enemy/EnemyReactionTrigger.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

// A lamp hanging in the corridor at x = 20 and a 2 x 2 x 2 trigger volume under it.
const char* kLamp = R"(, {"name": "Lamp", "position": [20, 2.6, 25], "components": [
      {"class": "ClipPlayer", "fields": {"clips": ["clips/LampIdle.json", "clips/LampFlicker.json"],
        "playAutomatically": true, "clip": "LampIdle"}},
      {"class": "Light", "fields": {"type": 2, "range": 5}}],
      "children": [{"name": "Bulb", "components": [{"class": "MeshRenderer", "fields": {"mesh": "cube"}}]}]},
    {"name": "Near", "position": [20, 1, 25], "components": [
      {"class": "BoxCollider", "fields": {"size": [2, 2, 2], "isTrigger": true}},
      {"class": "AudioSource", "fields": {"playOnAwake": false, "loop": true}},
      {"class": "EnemyReactionTrigger", "fields": {"m_reactor": ["Lamp"], "m_idleAnimationName": "LampIdle",
        "m_reactionAnimationName": "LampFlicker", "m_reactionSound": "sounds/hiss.wav", "m_AS": "Near",
        "m_animationFade": 0.1}}]})";

class EnemyReactionTriggerTest : public EnemyFixture {
protected:
    EnemyReactionTrigger& Trigger() { return *scene().FindPath("Near")->GetComponent<EnemyReactionTrigger>(); }
    ClipPlayer& Lamp() { return *scene().FindPath("Lamp")->GetComponent<ClipPlayer>(); }
    AudioSource& Hiss() { return *scene().FindPath("Near")->GetComponent<AudioSource>(); }
};

TEST_F(EnemyReactionTriggerTest, TheLampFlickersAndHissesWhileAnEnemyWalksThroughThenCalmsDown) {
    EnemySpec e;
    e.at = {25, 1, 25};
    e.yaw = 270;
    // Its patrol goes west along the corridor, through the volume, and stays there.
    Open({7, 1, 9}, {e}, kLamp, {{14, 1, 25}, {14, 1, 25}});
    Enemy& enemy = E();
    ASSERT_FALSE(Trigger().Reacting());
    int reacting = 0, reactions = 0;
    bool was = false;
    for (int i = 0; i < 900; ++i) {
        Frames(1);
        const bool now = Trigger().Reacting();
        if (now && !was) ++reactions;
        was = now;
        if (!now) {
            EXPECT_FALSE(Hiss().IsPlaying()) << "frame " << i;
            continue;
        }
        ++reacting;
        // The agent's capsule (radius 0.35) overlaps the volume: x within 1.35 of its middle, as
        // the physics step saw it (with its few centimetres of contact margin), a frame before the
        // agent moved on by 0.025.
        EXPECT_LT(std::abs(enemy.GetObject().Position().x - 20.f), 1.35f + 0.1f) << "frame " << i;
        EXPECT_TRUE(Hiss().IsPlaying());
        EXPECT_EQ(Hiss().Clip() ? Hiss().Clip()->Path() : "", "sounds/hiss.wav");
        EXPECT_TRUE(Lamp().IsPlaying("LampFlicker"));
    }
    EXPECT_EQ(reactions, 1);
    // 2.7 units of overlap at 1.5 units a second.
    EXPECT_NEAR(reacting, 108, 8);
    EXPECT_LT(enemy.GetObject().Position().x, 16.f) << "it went through";
    Frames(10); // the fade back is over
    EXPECT_TRUE(Lamp().IsPlaying("LampIdle"));
    EXPECT_FALSE(Lamp().IsPlaying("LampFlicker"));
}

TEST_F(EnemyReactionTriggerTest, ThePlayerInsideIsNoEnemy) {
    EnemySpec e;
    e.at = {8, 1, 25};
    Open({20, 1, 25}, {e}, kLamp);
    Frames(60);
    EXPECT_FALSE(Trigger().EnemyInside());
    EXPECT_FALSE(Trigger().Reacting());
    EXPECT_FALSE(Hiss().IsPlaying());
}

// Two enemies inside, one leaves: until the other's next stay event the volume counts nobody, so
// a frame step in between stops the reaction and the next one after the stay starts it again.
TEST_F(EnemyReactionTriggerTest, OneOfTwoLeavingStopsTheReactionUntilTheOthersNextStay) {
    EnemySpec a;
    a.name = "A";
    a.at = {8, 1, 25};
    EnemySpec b = a;
    b.name = "B";
    b.at = {10, 1, 25};
    Open({7, 1, 9}, {a, b}, kLamp); // both far from the volume: only the calls below reach it
    EnemyReactionTrigger& t = Trigger();
    const Contact ca{scene().FindPath("A")}, cb{scene().FindPath("B")};
    t.OnTriggerEnter(ca);
    t.OnTriggerEnter(cb);
    Frames(1);
    ASSERT_TRUE(t.Reacting());
    t.OnTriggerStay(cb);
    t.OnTriggerLeave(ca);
    EXPECT_FALSE(t.EnemyInside());
    Frames(1);
    EXPECT_FALSE(t.Reacting());
    EXPECT_FALSE(Hiss().IsPlaying());
    t.OnTriggerStay(cb);
    Frames(1);
    EXPECT_TRUE(t.Reacting());
    EXPECT_TRUE(Hiss().IsPlaying());
    // A collider of another tag leaving changes nothing.
    t.OnTriggerLeave(Contact{scene().FindPath("Player")});
    EXPECT_TRUE(t.EnemyInside());
}

// Switches its object's child "Enemy" on from a timed sequence, in step 4 of a frame, as the
// game controller wakes the enemies at the end of the intro.
struct WakeInSequence : Component {
    Object* target = nullptr;
    void Wake() { StartSequence(Run()); }
    Sequence Run() {
        co_await WaitFrame();
        target->SetActive(true);
    }
};

// How an enemy comes alive in the middle of the volume.
enum class Wake { NeverCreated, BackAfterAWalk, FromASequence };
struct WakeCase {
    const char* name;
    Wake wake;
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class EnemyWakesInsideTheVolume : public EnemyReactionTriggerTest, public ::testing::WithParamInterface<WakeCase> {};

// Entering or staying sets the flag and the next frame step reacts: an enemy that comes alive
// standing in the volume sets it off in the first frame after it is active, whichever way it
// came alive, and keeps it on while it stays.
TEST_P(EnemyWakesInsideTheVolume, TheReactionStartsInTheFirstFrameAfterItIsActive) {
    const WakeCase& c = GetParam();
    EnemySpec e;
    e.at = {20, 1, 25}; // the volume's middle
    std::string enemy = EnemyJson(e);
    if (c.wake != Wake::BackAfterAWalk) enemy.replace(enemy.find("\"tag\""), 0, "\"active\": false, ");
    // The patrol keeps it where it stands.
    Open({7, 1, 9}, {}, std::string(kLamp) + enemy, {{20, 1, 25}, {20, 1, 25}});
    Object& body = *scene().FindPath("Enemy");
    if (c.wake == Wake::BackAfterAWalk) {
        body.SetActive(false);
        Frames(2);
        ASSERT_FALSE(Trigger().Reacting());
    }
    Frames(5);
    ASSERT_FALSE(Trigger().Reacting()) << "nobody in the volume yet";
    ASSERT_FALSE(Hiss().IsPlaying());
    if (c.wake == Wake::FromASequence) {
        auto* waker = scene().CreateObject("Waker")->AddComponent<WakeInSequence>();
        waker->target = &body;
        waker->Wake();
        Frames(1); // the sequence switches it on at the end of this frame
    } else {
        body.SetActive(true);
    }
    ASSERT_TRUE(body.ActiveInHierarchy());
    ASSERT_FALSE(Trigger().Reacting()) << "not before a frame has run";
    Frames(1);
    EXPECT_TRUE(Trigger().EnemyInside());
    EXPECT_TRUE(Trigger().Reacting()) << "the first frame after it came alive";
    EXPECT_TRUE(Hiss().IsPlaying());
    Frames(30);
    EXPECT_TRUE(Trigger().Reacting()) << "it stays, so does the reaction";
    EXPECT_TRUE(Lamp().IsPlaying("LampFlicker"));
}

INSTANTIATE_TEST_SUITE_P(Ways, EnemyWakesInsideTheVolume,
                         ::testing::Values(WakeCase{"NeverCreatedBefore", Wake::NeverCreated},
                                           WakeCase{"SwitchedOffAndOnAgain", Wake::BackAfterAWalk},
                                           WakeCase{"WokenByATimedSequence", Wake::FromASequence}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dr::test

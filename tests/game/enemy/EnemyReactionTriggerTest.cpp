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

} // namespace
} // namespace dr::test

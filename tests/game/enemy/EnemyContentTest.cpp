// Enemy content that cannot work is refused as the scene loads, with one message naming the file,
// the object and what is missing, and the scene that was open stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/EnemyFixture.h"

namespace dr::test {
namespace {

// Builds scenes as JSON text from small parts, spoils one thing per table row, and checks that
// loading is refused with a single error line. The builders return specs or text fragments, which
// the rows join by plain concatenation after the level. The first test opens a good scene before a
// refusal, so it can compare the active scene afterwards. The second joins the same parts
// unspoiled and expects the scene to load, which shows that the parts themselves are sound.
struct RefusalRow {
    const char* name;
    std::string objects;               // the scene's objects after the level
    // Plain substrings, each searched for separately, so their order in the message does not
    // matter.
    std::vector<std::string> named;    // what the one message says, besides the file
};

// The enemy stands on the first point of kPoints. The other enemy builders start from this one and
// change only what they need.
EnemySpec Plain() {
    EnemySpec e;
    e.at = {35, 1, 33};
    return e;
}
// Two hand items make 0 and 1 the usable indexes, so the row that asks for index 2 is just one
// past the end.
EnemySpec WithHands() {
    EnemySpec e = Plain();
    e.interactRadius = 3.f;
    e.hands = {"Folder", "Mug"};
    return e;
}
// The flags say what stays: Without(false, true) drops the agent and keeps the animator.
EnemySpec Without(bool agent, bool animator) {
    EnemySpec e = Plain();
    e.withAgent = agent;
    e.withAnimator = animator;
    return e;
}
// Complete as it stands. Rows either pass another handId or spoil one field through Bad.
PointSpec APoint(int handId = -1) {
    PointSpec p;
    p.at = {35, 2.3f, 34.5f};
    p.start = {35, 1, 35.5f};
    p.handId = handId;
    return p;
}
// Takes a plain function pointer, so a row can pass a lambda only if it captures nothing. The
// change is made on a local point, and other rows are not affected.
PointSpec Bad(void (*change)(PointSpec&)) {
    PointSpec p = APoint();
    change(p);
    return p;
}

// Leaving this out of a row's text is how the NoPlayer case is made.
const std::string kPlayer = EnemyFixture::PlayerJson({7, 1, 9});
// Two points are the fewest an enemy accepts, as the rows with none and with one show.
const std::string kPoints = EnemyFixture::WayPointsJson({{35, 1, 33}, {35, 1, 40}});
// A noise object (a small dynamic box) with the parts a row names.
std::string Noise(bool call, bool body) {
    // The fragment starts with a comma because it follows other objects. Each optional component
    // brings its own trailing comma and CollideEvent comes last, so the array stays valid JSON
    // whichever parts are left out.
    return std::string(R"(, {"name": "Tin", "position": [30, 0.2, 25], "components": [
        {"class": "BoxCollider", "fields": {"size": [0.2, 0.3, 0.2]}},)") +
           (body ? R"({"class": "Rigidbody"},)" : "") + (call ? R"({"class": "EnemyCall"},)" : "") +
           R"({"class": "CollideEvent", "fields": {"collideSound": "sounds/clatter.wav"}}]})";
}
// A reaction volume over a lamp whose clip player knows LampIdle and LampFlicker.
std::string Reaction(bool trigger, bool source, const std::string& reactionClip) {
    // The source flag controls two things together, the AudioSource component and the m_AS field
    // that names its object, so no reference is left pointing at a missing component. The trigger
    // flag is written as a bare JSON true or false; with false the box is still there but solid.
    return std::string(R"(, {"name": "Lamp", "position": [30, 2.5, 25], "components": [
        {"class": "ClipPlayer", "fields": {"clips": ["clips/LampIdle.json", "clips/LampFlicker.json"],
          "playAutomatically": false}}, {"class": "Light", "fields": {"type": 2}}],
        "children": [{"name": "Bulb", "components": [{"class": "MeshRenderer", "fields": {"mesh": "cube"}}]}]},
      {"name": "Near", "position": [30, 1, 25], "components": [
        {"class": "BoxCollider", "fields": {"size": [4, 2, 2], "isTrigger": )") +
           (trigger ? "true" : "false") + R"(}},)" + (source ? R"({"class": "AudioSource"},)" : "") +
           R"({"class": "EnemyReactionTrigger", "fields": {"m_reactor": ["Lamp"], "m_idleAnimationName": "LampIdle",
          "m_reactionAnimationName": ")" + reactionClip + R"(", "m_reactionSound": "sounds/hiss.wav")" +
           (source ? R"(, "m_AS": "Near")" : "") + "}}]}";
}

class EnemyContentTest : public EnemyFixture {};

TEST_F(EnemyContentTest, ContentThatCannotWorkIsRefusedWithOneMessage) {
    // The noise and reaction rows add no enemy and no way points, which keeps the enemy's own
    // requirements out of those cases. The row lacking both agent and animator expects both names
    // in the same message, not one message for each.
    const RefusalRow rows[] = {
        {"EnemyWithoutANavAgent", kPlayer + EnemyJson(Without(false, true)) + kPoints,
         {"Enemy on 'Enemy'", "a NavAgent on its object"}},
        {"EnemyWithoutAnAnimator", kPlayer + EnemyJson(Without(true, false)) + kPoints,
         {"Enemy on 'Enemy'", "an Animator on its object"}},
        {"EnemyWithNeitherNamesBoth", kPlayer + EnemyJson(Without(false, false)) + kPoints,
         {"Enemy on 'Enemy'", "a NavAgent on its object", "an Animator on its object"}},
        {"NoWayPointsInTheScene", kPlayer + EnemyJson(Plain()),
         {"Enemy on 'Enemy'", "a WayPoints container in the scene"}},
        {"AnEmptyWayPointList", kPlayer + EnemyJson(Plain()) + WayPointsJson({}),
         {"Enemy on 'Enemy'", "at least two children of the WayPoints container (it has 0)"}},
        {"OneWayPointOnly", kPlayer + EnemyJson(Plain()) + WayPointsJson({{35, 1, 33}}),
         {"Enemy on 'Enemy'", "at least two children of the WayPoints container (it has 1)"}},
        {"NoPlayer", EnemyJson(Plain()) + kPoints, {"Enemy on 'Enemy'", "a PlayerController in the scene"}},
        {"PropIndexPastTheHands", kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(APoint(2)),
         {"EnemyInteractPoint on 'Point'", "m_enemyHandItemId 2 is out of range for the enemy 'Enemy', which has 2"}},
        {"PropIndexBelowMinusOne", kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(APoint(-2)),
         {"EnemyInteractPoint on 'Point'", "m_enemyHandItemId is -2"}},
        {"PointWithoutAStartPoint",
         kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(Bad([](PointSpec& p) { p.withStart = false; })),
         {"EnemyInteractPoint on 'Point'", "m_enemyStartActionPoint"}},
        {"PointNotTaggedInteract",
         kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(Bad([](PointSpec& p) { p.tagged = false; })),
         {"EnemyInteractPoint on 'Point'", "the tag \"Interact\""}},
        {"PointWithoutASolidCollider",
         kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(Bad([](PointSpec& p) { p.solid = false; })),
         {"EnemyInteractPoint on 'Point'", "a collider that is not a trigger"}},
        {"NoiseWithoutAnEnemyCall", kPlayer + Noise(false, true), {"CollideEvent on 'Tin'", "an EnemyCall on its object"}},
        {"NoiseWithoutARigidbody", kPlayer + Noise(true, false), {"CollideEvent on 'Tin'", "a Rigidbody on its object"}},
        {"ReactionWithoutATriggerVolume", kPlayer + Reaction(false, true, "LampFlicker"),
         {"EnemyReactionTrigger on 'Near'", "a trigger collider on its object"}},
        {"ReactionWithoutItsAudioSource", kPlayer + Reaction(true, false, "LampFlicker"),
         {"EnemyReactionTrigger on 'Near'", "m_AS"}},
        {"ReactionClipTheLampDoesNotHave", kPlayer + Reaction(true, true, "LampBurst"),
         {"EnemyReactionTrigger on 'Near'", "a clip named 'LampBurst' (m_reactionAnimationName) on m_reactor[0] 'Lamp'"}},
    };
    for (const RefusalRow& r : rows) {
        SCOPED_TRACE(r.name);
        // A good scene is open first: a refused one leaves it open.
        Open({7, 1, 9}, {Plain()});
        // Kept only to compare addresses after the refusal; it is not dereferenced again.
        Scene* before = &scene();
        std::vector<std::string> errors;
        // Other log lines may come back too, so only those naming the refused scene's file are
        // counted.
        for (const std::string& line : Refused(r.objects))
            if (line.find("Bad.json") != std::string::npos) errors.push_back(line);
        // Must be an ASSERT, since errors[0] is read next. A failure here ends the test, and the
        // rows after it do not run.
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(Log::History());
        // An EXPECT, so one run reports all the phrases a message lacks.
        for (const std::string& part : r.named) EXPECT_NE(errors[0].find(part), std::string::npos) << part << "\n" << errors[0];
        EXPECT_EQ(engine.ActiveScene(), before);
    }
}

// The same parts in order load and run: the rows above fail for the one thing each leaves out.
TEST_F(EnemyContentTest, TheSameContentWithEverythingInPlaceLoads) {
    // Hand index 1 is the last valid one for two hands, the neighbour of the refused 2.
    OpenLevel(kPlayer + EnemyJson(WithHands()) + kPoints + PointJson(APoint(1)) + Noise(true, true) +
              Reaction(true, true, "LampFlicker"));
    Frames(5);
    EXPECT_TRUE(E().IsReady());
    // Searches the log for this text from any source, so a complaint about any of the joined parts
    // fails the test.
    EXPECT_FALSE(Log::Contains("needs ")) << testing::PrintToString(Log::History());
}

} // namespace
} // namespace dr::test

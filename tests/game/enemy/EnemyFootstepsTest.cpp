// An enemy's footsteps and the captions they make, on the silent device's record: a walker
// coming from the left is heard on the left and louder as it nears, its captions say where it
// came from, and the master volume scales its steps like every other sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "game/enemy/EnemyFootsteps.h"
#include "game/general/Captions.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// The listener at (0, 1, 0) facing +Z; a walker with the shipped step sounds; the HUD's captions.
const char* kScene = R"({"objects": [
  {"name": "Ears", "tag": "MainCamera", "position": [0, 1, 0], "components": [{"class": "AudioListener"}]},
  {"name": "Walker", "position": [-10, 1, 4], "components": [{"class": "EnemyFootsteps", "fields": {
      "m_steps": ["sounds/enemy_step1.wav", "sounds/enemy_step2.wav", "sounds/enemy_step3.wav"],
      "m_stride": 0.9, "m_walkVolume": 0.7, "m_runVolume": 1.0, "m_walkSpeed": 1.5, "m_runSpeed": 3.5}}]},
  {"name": "Captions", "components": [{"class": "Captions", "fields": {
      "m_captions": [{"clip": "sounds/enemy_step1.wav", "text": "footsteps"},
                     {"clip": "sounds/enemy_step2.wav", "text": "footsteps"},
                     {"clip": "sounds/enemy_step3.wav", "text": "footsteps"},
                     {"clip": "sounds/door_open.wav", "text": "door opens"}],
      "m_text": "Captions/Text", "m_on": true}}],
   "children": [{"name": "Text", "active": false, "components": [{"class": "Text"}]}]}]})";

// Follows a sound from movement to caption: a walker is moved frame by frame, the silent device
// records what is played, and the Captions component shows lines for it. Walk drives the movement
// and collects captions, while Steps picks the footsteps out of the record. The audio device and
// master volume are shared by the whole process, so they are set before the scene opens and the
// volume is put back afterwards. The table test at the end needs no scene and calls
// Captions::Describe directly with a position and a listener.
class EnemyFootstepsTest : public EngineFixture {
protected:
    void SetUp() override {
        Audio::UseDevice(std::make_unique<SilentAudioDevice>());
        Audio::SetMasterVolume(1.f);
        OpenJson(kScene);
        // Looked up after the scene is opened, because both pointers refer to objects in that
        // scene.
        walker = scene().FindPath("Walker");
        captions = scene().FindFirst<Captions>();
    }
    // One test ends with the volume at 0, which would otherwise carry over into later tests in the
    // same process.
    void TearDown() override { Audio::SetMasterVolume(1.f); }

    // Walks the walker in a straight line at `speed` units a second; the captions seen on the way.
    std::vector<std::string> Walk(Vec3 from, Vec3 to, float speed) {
        // Drops a caption only when it equals the last one stored, so a line shown for many frames
        // is kept once, and a change such as gaining "near" adds a new entry.
        std::vector<std::string> seen;
        walker->SetPosition(from);
        // One frame at the starting place takes up the jump from wherever the walker stood, so the
        // jump is not part of the walk.
        Frames(1);
        const float dt = 1.f / 60.f;
        const float length = glm::length(to - from);
        // Each frame advances speed * dt, which is 0.025 units at speed 1.5. The loop ends before
        // d reaches length, so the walker stops up to one step short of the target.
        for (float d = 0.f; d < length; d += speed * dt) {
            walker->SetPosition(from + (to - from) * (d / length));
            Frames(1, dt);
            for (const std::string& l : captions->Lines())
                if (seen.empty() || seen.back() != l) seen.push_back(l);
        }
        return seen;
    }
    std::vector<SilentAudioDevice::Record> Steps() const {
        std::vector<SilentAudioDevice::Record> out;
        for (const auto& r : Audio::Silent()->Records())
            if (r.clip.rfind("sounds/enemy_step", 0) == 0) out.push_back(r);
        return out;
    }

    Object* walker = nullptr;
    Captions* captions = nullptr;
};

TEST_F(EnemyFootstepsTest, AWalkerFromTheLeftIsHeardOnTheLeftAndLouderAsItNears) {
    // The path is about 9.2 units long, near ten strides of 0.9, and asking for 8 leaves some
    // room. It stays at negative x, so the walker is on the left throughout.
    const std::vector<std::string> seen = Walk({-10.f, 1.f, 4.f}, {-1.5f, 1.f, 0.5f}, 1.5f);
    const auto steps = Steps();
    ASSERT_GE(steps.size(), 8u) << "about one a stride of 0.9 over 9 units";
    for (const auto& r : steps) {
        EXPECT_LT(r.heard.pan, -0.5f) << "left of the listener";
        EXPECT_GT(r.heard.left, r.heard.right);
        EXPECT_EQ(r.source, "") << "a sound at the enemy's place";
    }
    // The walk brings the distance from nearly 11 units down to about 1.6.
    EXPECT_GT(steps.back().heard.gain, 3.f * steps.front().heard.gain) << "nearer is louder";
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "[footsteps, left]");
    EXPECT_EQ(seen.back(), "[footsteps, left, near]");
    EXPECT_EQ(captions->Lines().size(), 1u) << "one line for one cue, refreshed";
}

TEST_F(EnemyFootstepsTest, RunningIsLouderThanWalkingAndTheMasterVolumeScalesBoth) {
    // The speeds 1.5 and 3.5 equal m_walkSpeed and m_runSpeed in the scene, so the volumes should
    // be exactly m_walkVolume and m_runVolume. The record's volume is compared, not its heard
    // gain, which changes with distance.
    Walk({-6.f, 1.f, 0.f}, {-6.f, 1.f, 6.f}, 1.5f);
    const float walking = Steps().back().volume;
    // Without this, a run that made no steps would leave a walking step as the last record.
    Audio::Silent()->ClearRecords();
    Walk({-6.f, 1.f, 6.f}, {-6.f, 1.f, 0.f}, 3.5f);
    const float running = Steps().back().volume;
    EXPECT_NEAR(walking, 0.7f, 1e-3f);
    EXPECT_NEAR(running, 1.f, 1e-3f);

    Audio::SetMasterVolume(0.5f);
    Audio::Silent()->ClearRecords();
    Walk({-6.f, 1.f, 0.f}, {-6.f, 1.f, 6.f}, 1.5f);
    // The walking volume 0.7 times the master volume 0.5.
    EXPECT_NEAR(Steps().back().volume, 0.35f, 1e-3f);
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/door_open.wav"), {4.f, 1.f, 0.f});
    EXPECT_FLOAT_EQ(Audio::Silent()->Records().back().volume, 0.5f) << "a door too";

    Audio::SetMasterVolume(0.f);
    // Footsteps and a door have just sounded, and the comparison below allows exactly one line, so
    // the captions are switched off and on to start afresh.
    captions->SetOn(false);
    captions->SetOn(true);
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/door_open.wav"), {4.f, 1.f, 0.f});
    EXPECT_EQ(captions->Lines(), std::vector<std::string>{"[door opens, right]"})
        << "captions are for the player who cannot hear: silent sound still has them";
}

TEST_F(EnemyFootstepsTest, AStandingJumpedOrUncaptionedSoundMakesNoLine) {
    Frames(30);
    EXPECT_TRUE(Steps().empty()) << "standing still";
    // A jump of about 34 units, which would be dozens of strides if it counted as walking.
    walker->SetPosition({20.f, 1.f, 20.f});
    Frames(2);
    EXPECT_TRUE(Steps().empty()) << "a jump is no walking";
    // This clip is not in the scene's m_captions list, and the sound is close by, so distance
    // cannot be the reason for the silence.
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/step1.wav"), {1.f, 1.f, 0.f});
    EXPECT_TRUE(captions->Lines().empty()) << "the player's own steps have no caption";
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/door_open.wav"), {400.f, 1.f, 0.f});
    EXPECT_TRUE(captions->Lines().empty()) << "too far to hear";
    // The door clip has a caption and plays 2 units away, leaving the setting as the one thing
    // that can hold the line back.
    captions->SetOn(false);
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/door_open.wav"), {2.f, 1.f, 0.f});
    EXPECT_TRUE(captions->Lines().empty()) << "the setting is off";
}

TEST_F(EnemyFootstepsTest, CaptionsFadeAfterTheirTime) {
    PlayClipAtPoint(scene(), AudioClip::Load("sounds/door_open.wav"), {0.f, 1.f, 5.f});
    Frames(1);
    EXPECT_EQ(captions->Lines(), std::vector<std::string>{"[door opens, ahead]"});
    // The Text object starts inactive in the scene, so being active here means the caption
    // switched it on.
    EXPECT_TRUE(scene().FindPath("Captions/Text")->ActiveSelf());
    Frames(250); // 4 s and a little
    EXPECT_TRUE(captions->Lines().empty());
    EXPECT_FALSE(scene().FindPath("Captions/Text")->ActiveSelf());
}

struct DirectionRow {
    const char* name;
    Vec3 at;         // where the sound is, the listener at the origin facing +Z
    float blend;
    const char* expected;
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const DirectionRow& r, std::ostream* os) { *os << r.name; }

// With the limits 3 and 12 passed by the test, 20 units away reads as far, about 2.1 as near, and
// about 6.1 gets no distance word. A sound straight above has no horizontal direction, so no side
// is named. A blend of 0 drops both side and distance.
const DirectionRow kDirections[] = {
    {"ahead far", {0.f, 0.f, 20.f}, 1.f, "[door opens, ahead, far]"},
    {"right", {6.f, 0.f, 1.f}, 1.f, "[door opens, right]"},
    {"left near", {-2.f, 0.f, 0.5f}, 1.f, "[door opens, left, near]"},
    {"behind", {1.f, 0.f, -8.f}, 1.f, "[door opens, behind]"},
    {"straight above", {0.f, 2.f, 0.f}, 1.f, "[door opens, near]"},
    {"not placed", {6.f, 0.f, 0.f}, 0.f, "[door opens]"},
};

class CaptionDirection : public ::testing::TestWithParam<DirectionRow> {};

TEST_P(CaptionDirection, NamesTheSideAndHowNear) {
    VoiceParams p;
    p.position = GetParam().at;
    p.spatialBlend = GetParam().blend;
    // The quaternion is given w first, so this is the identity, a listener facing +Z.
    EXPECT_EQ(Captions::Describe("door opens", p, Vec3{0.f}, Quat{1.f, 0.f, 0.f, 0.f}, 3.f, 12.f), GetParam().expected);
    // Turned to face +X, what was on the right is ahead.
    if (std::string(GetParam().name) == "right") {
        // A quarter turn about +Y carries +Z to +X, so the sound at (6, 0, 1) is now 6 units ahead
        // and 1 to the side.
        const Quat facingRight = glm::angleAxis(glm::radians(90.f), Vec3{0.f, 1.f, 0.f});
        EXPECT_EQ(Captions::Describe("door opens", p, Vec3{0.f}, facingRight, 3.f, 12.f), "[door opens, ahead]");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CaptionDirection, ::testing::ValuesIn(kDirections), RowName());

} // namespace
} // namespace dr::test

// Footsteps in the shipped level: the camera bob clip's events call FootStepPlay, so the steps
// heard on the (silent, recording) audio device follow the walk and the run, and stop with them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/anim/ClipPlayer.h"
#include "engine/audio/Audio.h"
#include "engine/level/LevelGeometry.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/general/GameControll.h"
#include "game/player/PlayerController.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

constexpr float kDt = 1.f / 60.f;

struct GaitCase {
    const char* name;
    bool run;
    float speed;       // the controller's speed for this gait (the level's walk and run speeds)
    int minimumSteps;  // in kSeconds of moving straight on
};
void PrintTo(const GaitCase& c, std::ostream* os) { *os << c.name; }

constexpr float kSeconds = 3.f;

class FootstepLevel : public EngineFixture {
protected:
    void SetUp() override {
        Audio::UseDevice(std::make_unique<SilentAudioDevice>());
        ASSERT_TRUE(engine.Scenes().OpenNow("Level1")) << testing::PrintToString(Log::History());
        // Nobody to catch the player while it walks.
        if (Object* enemies = scene().FindPath("Enemies")) enemies->SetActive(false);
        scene().FindPath("GameController")->GetComponent<GameControll>()->SkipCutscene();
        Frames(61);
        player = scene().FindPath("Player")->GetComponent<PlayerController>();
        cc = scene().FindPath("Player")->GetComponent<CharacterController>();
        ASSERT_TRUE(player && cc);
        ASSERT_FALSE(player->locked) << "the intro still holds the player";
        ASSERT_TRUE(player->cameraAnimation) << "no bob clip player bound";
    }
    std::vector<SilentAudioDevice::Record> Steps() const {
        std::vector<SilentAudioDevice::Record> out;
        for (const auto& r : Audio::Silent()->Records())
            if (r.clip.rfind("sounds/step", 0) == 0) out.push_back(r);
        return out;
    }
    void Axis(float v) { engine.Input().SetFallbackAxis("Vertical", v); }

    PlayerController* player = nullptr;
    CharacterController* cc = nullptr;
};

class Footsteps : public FootstepLevel, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(Footsteps, FollowTheBobAndStopWhenStanding) {
    const GaitCase& c = GetParam();
    if (c.run) {
        engine.Input().PressButton("Run");
        Frames(1);
        engine.Input().ReleaseButton("Run");
        Frames(1);
        ASSERT_TRUE(player->m_running);
    }
    Audio::Silent()->ClearRecords();

    // The bob clip runs at speed/3 of its one-second cycle with two steps in it, so the steps due
    // are twice the cycles played: the sum of speed/3 x dt over the frames the player moved.
    float cycles = 0.f;
    Axis(1.f);
    for (int i = 0; i < int(kSeconds / kDt); ++i) {
        Frames(1, kDt);
        const float s = glm::length(cc->Velocity());
        if (s > 0.5f) cycles += s / 3.f * kDt;
    }
    const auto walked = Steps();
    EXPECT_NEAR(double(walked.size()), 2.0 * cycles, 1.0) << "cycles " << cycles;
    EXPECT_GE(int(walked.size()), c.minimumSteps);
    for (const auto& r : walked) {
        EXPECT_EQ(r.source, "Player");
        EXPECT_TRUE(r.oneShot);
        EXPECT_NEAR(r.volume, c.speed / 6.f, 1e-4f) << "louder the faster";
    }

    // Standing still: the idle clip plays and no step is heard.
    Axis(0.f);
    Frames(30);
    Audio::Silent()->ClearRecords();
    Frames(int(kSeconds / kDt));
    EXPECT_TRUE(player->cameraAnimation->IsPlaying("CameraIdle"));
    EXPECT_TRUE(Steps().empty()) << Steps().size() << " steps while standing";
}

// The floor decides the sound: the crawl duct's sheet metal lends its own steps while the player
// is in it, the tiles' come back once it is out, and neither list's landing clip is drawn.
TEST_F(FootstepLevel, TheDuctSoundsHollowAndTheTilesComeBackOutside) {
    const LevelPlan& plan = scene().FindPath("Level")->GetComponent<LevelGeometry>()->Plan();
    Vec3 duct{0.f}, start{0.f};
    bool found = false;
    for (int r = 0; r < plan.rows && !found; ++r)
        for (int c = 0; c < plan.columns && !found; ++c)
            if (plan.IsWalkable(c, r) && plan.CeilingAt(c, r) < 1.5f) duct = plan.CellCentre(c, r), found = true;
    ASSERT_TRUE(found) << "the level has a crawl duct";
    start = player->GetObject().Position();

    // Crouched, as the duct needs.
    engine.Input().PressButton("Crouch");
    Frames(1);
    engine.Input().ReleaseButton("Crouch");
    Frames(60);
    ASSERT_TRUE(player->crouch);

    struct Place {
        const char* name;
        Vec3 at;
        const char* steps; // every step heard is one of these three
    };
    const Place places[] = {
        {"in the duct", duct + Vec3(0.f, 0.92f, 0.f), "sounds/step_duct"},
        {"back on the tiles", start, "sounds/step"},
        {"in the duct again", duct + Vec3(0.f, 0.92f, 0.f), "sounds/step_duct"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        player->GetObject().SetPosition(p.at);
        Frames(5);
        Audio::Silent()->ClearRecords();
        for (int i = 0; i < 12; ++i) player->FootStepPlay();
        std::set<std::string> heard;
        for (const auto& r : Audio::Silent()->Records())
            if (r.source == "Player") heard.insert(r.clip);
        ASSERT_FALSE(heard.empty());
        for (const std::string& clip : heard) {
            const std::string rest = clip.substr(std::min(clip.size(), std::string(p.steps).size()));
            EXPECT_TRUE(clip.rfind(p.steps, 0) == 0 && (rest == "2.wav" || rest == "3.wav")) << clip;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Footsteps,
                         ::testing::Values(GaitCase{"walk", false, 2.5f, 4}, GaitCase{"run", true, 5.f, 8}),
                         RowName());

} // namespace
} // namespace dr::test

// The pictures that fly behind the main menu, as a player sees them at a desktop, a wide phone and
// a small phone screen: each one crosses the screen wholly in view for a while, and between flights
// it waits out of sight; none sits cut off at an edge of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "engine/anim/ClipPlayer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshRenderer.h"
#include "game/helpers/MainMenuCutscene.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

struct ScreenCase {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

enum class Seen { Whole, Cut, Away };
void PrintTo(Seen s, std::ostream* os) { *os << (s == Seen::Whole ? "wholly in view" : s == Seen::Cut ? "cut at an edge" : "out of sight"); }

class MenuPicturesTest : public EngineFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        engine.SetScreenSize(GetParam().width, GetParam().height);
        ASSERT_TRUE(engine.Scenes().OpenNow("MainMenu")) << testing::PrintToString(Log::History());
        cutscene = scene().FindFirst<MainMenuCutscene>();
        ASSERT_NE(cutscene, nullptr);
        camera = Camera::Main(scene());
        ASSERT_NE(camera, nullptr);
    }

    // Where a picture's quad (1 x 1 on its object, facing the camera) lands on the screen.
    Seen Where(const Object& picture) const {
        const float w = float(GetParam().width), h = float(GetParam().height);
        int inside = 0, left = 0, right = 0, below = 0, above = 0, behind = 0;
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f}) {
                const Vec3 s = camera->WorldToScreenPoint(picture.TransformPoint(Vec3(x, y, 0.f)));
                behind += s.z <= 0.f;
                left += s.x < 0.f;
                right += s.x > w;
                below += s.y < 0.f;
                above += s.y > h;
                inside += s.z > 0.f && s.x >= 0.f && s.x <= w && s.y >= 0.f && s.y <= h;
            }
        if (inside == 4) return Seen::Whole;
        if (behind == 4 || left == 4 || right == 4 || below == 4 || above == 4) return Seen::Away;
        return Seen::Cut;
    }

    MainMenuCutscene* cutscene = nullptr;
    Camera* camera = nullptr;
};

TEST_P(MenuPicturesTest, EachPictureCrossesWhollyInViewAndNoneStaysCutAtAnEdge) {
    const size_t n = cutscene->m_pictures.size();
    ASSERT_GE(n, 1u);
    constexpr float kDt = 1.f / 60.f;
    std::vector<float> whole(n, 0.f), cutRun(n, 0.f), longestCut(n, 0.f);
    std::vector<int> flights(n, 0);
    std::vector<bool> wasFlying(n, false);
    // Two whole rounds: every flight and every pause between them (at most 5 s each) at least twice.
    const float rounds = 2.f * float(n) * (cutscene->m_flyTime + 5.f) + 1.f;
    for (int f = 0; f < int(rounds / kDt); ++f) {
        Frames(1, kDt);
        for (size_t i = 0; i < n; ++i) {
            ClipPlayer* clips = cutscene->m_pictures[i].Get();
            ASSERT_NE(clips, nullptr);
            const bool flying = clips->IsPlaying(cutscene->m_flyAnim);
            if (flying && !wasFlying[i]) ++flights[i];
            wasFlying[i] = flying;
            const Seen seen = Where(clips->GetObject());
            if (!flying) {
                EXPECT_EQ(seen, Seen::Away) << clips->GetObject().Path() << " waits in sight at frame " << f;
                if (seen != Seen::Away) return;
            }
            if (seen == Seen::Whole) whole[i] += kDt;
            cutRun[i] = seen == Seen::Cut ? cutRun[i] + kDt : 0.f;
            longestCut[i] = std::max(longestCut[i], cutRun[i]);
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const std::string name = cutscene->m_pictures[i]->GetObject().Path();
        ASSERT_GE(flights[i], 2) << name;
        // Wholly in view for more than a second of every flight...
        EXPECT_GT(whole[i] / float(flights[i]), 1.f) << name;
        // ... and only passing over an edge, never resting on one.
        EXPECT_LT(longestCut[i], 1.f) << name << " sits cut off at the screen's edge";
    }
}

// The flying pictures are the picture papers' own photographs, not plain cards.
TEST_P(MenuPicturesTest, ThePicturesAreThePicturePapersPhotographs) {
    for (const auto& ref : cutscene->m_pictures) {
        auto* mesh = ref->GetObject().GetComponent<MeshRenderer>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(std::regex_match(mesh->sprite, std::regex("picture[1-9][0-9]*")))
            << ref->GetObject().Path() << " shows '" << mesh->sprite << "'";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuPicturesTest,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720}, ScreenCase{"WidePhone2400x1080", 2400, 1080},
                                           ScreenCase{"SmallPhone640x360", 640, 360}),
                         RowName());

} // namespace
} // namespace dr::test

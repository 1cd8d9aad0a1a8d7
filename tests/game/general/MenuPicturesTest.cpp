// The pictures that fly behind the main menu, as a player sees them at a desktop, a wide phone and
// a small phone screen: each one crosses the screen wholly in view for a while, and between flights
// it waits out of sight; none sits cut off at an edge of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include <regex>
#include <string>

#include "engine/anim/ClipPlayer.h"
#include "engine/data/Assets.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/general/MainMenu.h"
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

bool Overlap(const Rect& a, const Rect& b) { return a.x < b.Right() && b.x < a.Right() && a.y < b.Top() && b.y < a.Top(); }

// The screen box round a picture's quad.
Rect BoxOf(const Camera& camera, const Object& picture) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f}) {
            const Vec3 s = camera.WorldToScreenPoint(picture.TransformPoint(Vec3(x, y, 0.f)));
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// Two whole rounds of flights behind the start window: no picture's box ever crosses the ink of
// the title or a label, a button (its frame included) or the XP counter.
TEST_P(MenuPicturesTest, NoPicturePassesUnderTheStartWindowsTextOrControls) {
    std::string path, error;
    ASSERT_TRUE(Assets::ResolveAsset(AssetKind::Font, RendererOptions{}.uiFont, path, error)) << error;
    auto uiFont = Font::Load(path);
    ASSERT_NE(uiFont, nullptr);
    struct Item {
        std::string name;
        Rect box;
    };
    std::vector<Item> items;
    std::function<void(Object&)> visit = [&](Object& o) {
        if (!o.ActiveSelf()) return;
        if (auto* rt = o.GetComponent<RectTransform>()) {
            const Rect r = rt->ScreenRect();
            if (auto* img = o.GetComponent<Image>(); img && img->color.w > 0.f) items.push_back({o.Path(), r});
            if (auto* t = o.GetComponent<Text>(); t && !t->text.empty()) {
                std::unique_ptr<Font> own;
                Font* font = uiFont.get();
                if (!t->font.empty() && Assets::ResolveAsset(AssetKind::Font, t->font, path, error)) {
                    own = Font::Load(path);
                    if (own) font = own.get();
                }
                TextStyle style;
                style.size = std::clamp(t->fontSize * UiScale(*t), 4.f, 256.f);
                style.align = t->alignment == Text::Align::Left ? TextAlign::Left
                              : t->alignment == Text::Align::Right ? TextAlign::Right
                                                                   : TextAlign::Centre;
                style.vAlign = TextVAlign::Middle;
                style.clip = false;
                std::vector<GlyphQuad> quads;
                font->Layout(t->text, r, style, quads);
                for (const GlyphQuad& q : quads) items.push_back({o.Path() + " '" + t->text + "'", q.rect});
            }
        }
        for (const auto& c : o.Children()) visit(*c);
    };
    Frames(1);
    visit(*scene().FindPath("Canvas/StartWindow"));
    visit(*scene().FindPath("Canvas/Xp"));
    ASSERT_GT(items.size(), 10u);
    constexpr float kDt = 1.f / 30.f;
    const float rounds = 2.f * float(cutscene->m_pictures.size()) * (cutscene->m_flyTime + 5.f);
    for (int f = 0; f < int(rounds / kDt); ++f) {
        Frames(1, kDt);
        for (const auto& ref : cutscene->m_pictures) {
            const Object& picture = ref->GetObject();
            if (!picture.ActiveInHierarchy() || Where(picture) == Seen::Away) continue;
            const Rect box = BoxOf(*camera, picture);
            for (const Item& it : items)
                if (Overlap(box, it.box)) {
                    ADD_FAILURE() << picture.Path() << " passes under " << it.name << " at frame " << f;
                    return;
                }
        }
    }
}

// The other windows fill the screen with text and controls: while one is open the pictures are
// put away, and they come back with the start window. A menu that does not name them leaves
// them as they are (the pictures fly on behind every window).
TEST_P(MenuPicturesTest, ThePicturesAreAwayWhileAnotherWindowIsOpen) {
    auto* menu = scene().FindFirst<MainMenu>();
    ASSERT_NE(menu, nullptr);
    Object* pictures = scene().FindPath("Pictures");
    ASSERT_EQ(menu->m_backdropPictures, pictures);
    auto open = [&](const std::string& window) {
        for (const std::string& w : {"StartWindow", "SetupWindow", "SettingsWindow", "ResultWindow"})
            scene().FindPath("Canvas/" + w)->SetActive(w == window);
        Frames(1);
    };
    open("StartWindow");
    EXPECT_TRUE(pictures->ActiveSelf());
    for (const char* w : {"SetupWindow", "SettingsWindow", "ResultWindow"}) {
        open(w);
        EXPECT_FALSE(pictures->ActiveSelf()) << w;
        open("StartWindow");
        EXPECT_TRUE(pictures->ActiveSelf()) << "back from " << w;
        scene().FindPath(std::string("Canvas/") + w)->SetActive(true); // over the start window, as Settings opens
        Frames(1);
        EXPECT_FALSE(pictures->ActiveSelf()) << w << " over the start window";
        open("StartWindow");
    }
    menu->m_backdropPictures = nullptr;
    open("SetupWindow");
    EXPECT_TRUE(pictures->ActiveSelf()) << "unnamed, the pictures stay as the scene has them";
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuPicturesTest,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720}, ScreenCase{"WidePhone2400x1080", 2400, 1080},
                                           ScreenCase{"SmallPhone640x360", 640, 360}, ScreenCase{"OldPhone800x480", 800, 480}),
                         RowName());

} // namespace
} // namespace dr::test

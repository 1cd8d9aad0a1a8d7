// The menu's setup window as a player sees it: at a desktop, a wide phone and a small phone screen,
// in every state a player can bring it to, no two texts cross, no text runs into a picture or
// button that is not its own, and no text is drawn smaller than 14 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/render/Font.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Ui.h"
#include "game/general/MainMenu.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

// What is drawn on screen, in pixels.
struct Drawn {
    std::string path;
    Rect box;
    bool text = false;
    const Object* object = nullptr;
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Top() && b.y < a.Top();
}

bool IsAncestor(const Object* maybeParent, const Object* o) {
    for (const Object* p = o; p; p = p->Parent())
        if (p == maybeParent) return true;
    return false;
}

std::string PathOf(const Object* o) {
    std::string path = o->Name();
    for (const Object* p = o->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// The ink of a text: the union of its glyph quads laid out the way the renderer lays them out.
Rect InkOf(Font& font, const Text& t, const Rect& rect, float scale) {
    TextStyle style;
    style.size = std::clamp(t.fontSize * scale, 4.f, 256.f);
    style.align = t.alignment == Text::Align::Left ? TextAlign::Left
                  : t.alignment == Text::Align::Right ? TextAlign::Right
                                                      : TextAlign::Centre;
    style.vAlign = TextVAlign::Middle;
    style.clip = false; // the whole ink: a text cut at its rectangle is a fault of its own
    std::vector<GlyphQuad> quads;
    font.Layout(t.text, rect, style, quads);
    if (quads.empty()) return Rect{};
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const GlyphQuad& q : quads) {
        x0 = std::min(x0, q.rect.x);
        y0 = std::min(y0, q.rect.y);
        x1 = std::max(x1, q.rect.Right());
        y1 = std::max(y1, q.rect.Top());
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

struct ScreenCase {
    const char* name;
    int width, height;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class MenuLayoutTest : public EngineFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        std::string path, error;
        ASSERT_TRUE(Assets::ResolveAsset(AssetKind::Font, RendererOptions{}.uiFont, path, error)) << error;
        font = Font::Load(path);
        ASSERT_NE(font, nullptr);
        engine.SetScreenSize(GetParam().width, GetParam().height);
        ASSERT_TRUE(engine.Scenes().OpenNow("MainMenu")) << testing::PrintToString(Log::History());
        menu = scene().FindFirst<MainMenu>();
        ASSERT_NE(menu, nullptr);
        scene().FindPath("Canvas/StartWindow")->SetActive(false);
        scene().FindPath("Canvas/SetupWindow")->SetActive(true);
        Frames(1);
    }

    // Every text and picture shown in the setup window, and the XP counter above it.
    std::vector<Drawn> Shown() { return Shown({"Canvas/SetupWindow", "Canvas/Xp"}); }
    // Every text and picture shown under the given objects.
    std::vector<Drawn> Shown(const std::vector<std::string>& roots) {
        std::vector<Drawn> out;
        std::function<void(Object&)> visit = [&](Object& o) {
            if (!o.ActiveSelf()) return;
            if (auto* rt = o.GetComponent<RectTransform>()) {
                const Rect r = rt->ScreenRect();
                if (auto* img = o.GetComponent<Image>(); img && img->color.w > 0.f) out.push_back({PathOf(&o), r, false, &o});
                if (auto* t = o.GetComponent<Text>(); t && !t->text.empty() && t->color.w > 0.f)
                    out.push_back({PathOf(&o), InkOf(*font, *t, r, UiScale(*t)), true, &o});
            }
            for (const auto& c : o.Children()) visit(*c);
        };
        for (const std::string& root : roots) visit(*scene().FindPath(root));
        return out;
    }

    void ExpectClear(const std::string& state) {
        const std::vector<Drawn> shown = Shown();
        const Vec2 screen(GetParam().width, GetParam().height);
        for (size_t i = 0; i < shown.size(); ++i) {
            const Drawn& a = shown[i];
            EXPECT_TRUE(a.box.x >= 0 && a.box.y >= 0 && a.box.Right() <= screen.x && a.box.Top() <= screen.y)
                << state << ": " << a.path << " leaves the screen";
            if (!a.text) continue;
            for (size_t j = 0; j < shown.size(); ++j) {
                const Drawn& b = shown[j];
                if (i == j || (b.text && j < i)) continue;
                // A label sits on its own button; anything else under a text is in the way.
                if (!b.text && IsAncestor(b.object, a.object)) continue;
                EXPECT_FALSE(Overlap(a.box, b.box)) << state << ": " << a.path << " runs into " << b.path;
            }
        }
    }

    std::unique_ptr<Font> font;
    MainMenu* menu = nullptr;
};

TEST_P(MenuLayoutTest, NoTextRunsIntoAnotherInAnyStateOfTheSetupWindow) {
    ExpectClear("first level, free");
    menu->ChangeLevel(1);
    ExpectClear("second level, locked");
    menu->BuyMode(1);
    ASSERT_TRUE(scene().FindPath("Canvas/SetupWindow/LevelNotEnoughXP")->ActiveSelf());
    ExpectClear("level: not enough XP");
    menu->ChangeEnemy(1);
    menu->BuyMode(2);
    ASSERT_TRUE(scene().FindPath("Canvas/SetupWindow/EnemyNotEnoughXP")->ActiveSelf());
    ExpectClear("both: not enough XP");
    for (int i = 0; i < 3; ++i) {
        menu->ChangeDifficulty(1);
        ExpectClear("difficulty " + std::to_string(i));
    }
}

// The arrows call the menu and then take down the note of a failed purchase: a free item shown
// after browsing must not say "Not enough XP".
TEST_P(MenuLayoutTest, BrowsingAwayTakesDownTheNotEnoughXpNote) {
    auto tap = [&](const std::string& button) {
        scene().FindPath("Canvas/SetupWindow/" + button)->GetComponent<Button>()->onClick.Invoke();
    };
    menu->ChangeLevel(1);
    menu->BuyMode(1);
    menu->ChangeEnemy(1);
    menu->BuyMode(2);
    tap("LevelPrev");
    EXPECT_FALSE(scene().FindPath("Canvas/SetupWindow/LevelNotEnoughXP")->ActiveSelf());
    EXPECT_TRUE(scene().FindPath("Canvas/SetupWindow/EnemyNotEnoughXP")->ActiveSelf()) << "the other row's note stays";
    tap("EnemyNext");
    EXPECT_FALSE(scene().FindPath("Canvas/SetupWindow/EnemyNotEnoughXP")->ActiveSelf());
}

TEST_P(MenuLayoutTest, EveryTextOfTheMenuIsAtLeast14PixelsTall) {
    const std::vector<Text*> texts = scene().FindAllIncludingInactive<Text>();
    ASSERT_FALSE(texts.empty());
    for (const Text* t : texts)
        EXPECT_GE(t->fontSize * UiScale(*t), 14.f - 1e-3f) << PathOf(&t->GetObject()) << " at " << GetParam().name;
}

// The windows that come up over the menu (settings, the result of a run) sit wholly on the screen
// with a margin, and the XP counter in the corner never runs onto them: the settings window, which
// fills the screen, puts it away while it is open and brings it back when closed.
TEST_P(MenuLayoutTest, WindowPanelsStayOnTheScreenAndClearOfTheXpCounter) {
    const Vec2 screen(GetParam().width, GetParam().height);
    constexpr float kMargin = 4.f; // pixels
    auto tap = [&](const std::string& button) {
        scene().FindPath("Canvas/" + button)->GetComponent<Button>()->onClick.Invoke();
        Frames(1);
    };
    auto check = [&](const std::string& window) {
        const Rect panel = scene().FindPath("Canvas/" + window + "/Panel")->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_TRUE(panel.x >= kMargin && panel.y >= kMargin && panel.Right() <= screen.x - kMargin &&
                    panel.Top() <= screen.y - kMargin)
            << window << " runs to the screen's edge: " << panel.x << "," << panel.y << " to " << panel.Right() << "," << panel.Top();
        const Object* xp = scene().FindPath("Canvas/Xp");
        if (!xp->ActiveInHierarchy()) return;
        const Text* t = xp->GetComponent<Text>();
        const Rect ink = InkOf(*font, *t, xp->GetComponent<RectTransform>()->ScreenRect(), UiScale(*t));
        EXPECT_FALSE(Overlap(ink, panel)) << "the XP counter (" << ink.x << "," << ink.y << " to " << ink.Right() << ","
                                          << ink.Top() << ") runs onto " << window;
    };
    scene().FindPath("Canvas/SetupWindow")->SetActive(false);
    scene().FindPath("Canvas/StartWindow")->SetActive(true);
    tap("StartWindow/Settings");
    check("SettingsWindow");
    tap("SettingsWindow/Close");
    EXPECT_TRUE(scene().FindPath("Canvas/Xp")->ActiveInHierarchy()) << "the XP counter is back once settings close";
    scene().FindPath("Canvas/ResultWindow")->SetActive(true);
    Frames(1);
    check("ResultWindow");
}

// Every window of the menu, in turn, as the player opens it: nothing drawn of it (a button, its
// frame, a slider, a text) reaches past the screen's edge.
TEST_P(MenuLayoutTest, NoControlOfAnyWindowCrossesTheScreensEdge) {
    const Vec2 screen(GetParam().width, GetParam().height);
    auto check = [&](const std::string& window) {
        for (const std::string& w : {"StartWindow", "SetupWindow", "SettingsWindow", "ResultWindow"})
            scene().FindPath("Canvas/" + w)->SetActive(w == window);
        Frames(1);
        const std::vector<Drawn> shown = Shown({"Canvas/" + window, "Canvas/Xp"});
        EXPECT_GT(shown.size(), 3u) << window;
        for (const Drawn& d : shown)
            EXPECT_TRUE(d.box.x >= 0 && d.box.y >= 0 && d.box.Right() <= screen.x && d.box.Top() <= screen.y)
                << window << ": " << d.path << " runs from " << d.box.x << "," << d.box.y << " to " << d.box.Right() << ","
                << d.box.Top() << " on a " << screen.x << "x" << screen.y << " screen";
    };
    check("StartWindow");
    check("SetupWindow");
    menu->ChangeLevel(1);
    menu->ChangeEnemy(1);
    menu->BuyMode(1);
    menu->BuyMode(2);
    check("SetupWindow"); // both locked, both notes up
    check("SettingsWindow");
    check("ResultWindow");
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLayoutTest,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720}, ScreenCase{"WidePhone2400x1080", 2400, 1080},
                                           ScreenCase{"SmallPhone640x360", 640, 360}, ScreenCase{"OldPhone800x480", 800, 480}),
                         RowName());

} // namespace
} // namespace dr::test

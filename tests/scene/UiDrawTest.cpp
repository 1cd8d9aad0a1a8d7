// The user interface drawn from the scene's RectTransforms, Images and Texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/scene/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// Bounding box (bottom-left origin, pixels) of pixels whose channel `ch` exceeds `threshold`.
struct Box {
    // The minima start above any pixel coordinate and the maxima below, so the first inked pixel
    // sets all four. If none is found x1 stays -1, which is what Empty() tests.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // inclusive
    bool Empty() const { return x1 < 0; }
};
// The comparison is strict, so a pixel at exactly the threshold is not ink. Callers must pick a
// channel that the background leaves low: red for the red image, green for white text.
Box Ink(const Bitmap& img, int ch, int threshold = 100) {
    Box b;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.AtBottomLeft(x, y)[ch] > threshold) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Builds the small scenes of the tests below. The helpers return pointers to what they add, so a
// test can keep one past Open and change the component between two shots.
class UiView : public ViewFixture {
protected:
    // A RectTransform object (under `parent`, or a root) with the layout given.
    static Object* Element(Scene& s, const char* name, Object* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                           Vec2 position, Vec2 size) {
        Object* o = s.CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        // With both anchors at one point this is the size itself; with anchors apart it is added
        // to the span between them, so negative values inset the element.
        rt->sizeDelta = size;
        return o;
    }
    // Returns the component so that a caller can go on to set its fill or sprite, or disable it.
    static Image* AddImage(Object* o, const Color& c) {
        auto* img = o->AddComponent<Image>();
        img->color = c;
        return img;
    }
};

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    bool underInsetParent; // inside a parent inset by 40 px on every side
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// UiView already brings the GoogleTest fixture base, so only the parameter interface is mixed in;
// TestWithParam would add a second one.
class ImageLayoutTest : public UiView, public ::testing::WithParamInterface<LayoutCase> {};

// Compares the drawn pixels with the rectangle that the RectTransform itself reports, so drawing
// and layout have to agree in every row of the table.
TEST_P(ImageLayoutTest, ImageLandsOnItsRectTransformPixels) {
    const LayoutCase& c = GetParam();
    RectTransform* rt = nullptr;
    Open([&](Scene& s) {
        Object* parent = nullptr;
        // Anchors 0 to 1 span the whole view, and -80 around a centred pivot takes 40 px off each
        // side. The panel has no Image, so it adds no ink of its own.
        if (c.underInsetParent) parent = Element(s, "Panel", nullptr, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(-80));
        Object* o = Element(s, "Red", parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        AddImage(o, Color(1, 0, 0, 1));
        rt = o->GetComponent<RectTransform>();
    });
    const Bitmap img = Shot();
    const Rect r = rt->ScreenRect();
    const Box b = Ink(img, 0);
    ASSERT_FALSE(b.Empty());
    EXPECT_NEAR(b.x0, r.x, 1.0);
    EXPECT_NEAR(b.y0, r.y, 1.0);
    // Box edges are inclusive, hence the + 1: an image at x 50 and 60 px wide inks pixels 50 to
    // 109, and its right edge is 110. The tolerance of one pixel leaves room for rounding.
    EXPECT_NEAR(b.x1 + 1, r.Right(), 1.0);
    EXPECT_NEAR(b.y1 + 1, r.Top(), 1.0);
}

// The rows cover a corner, an off-centre offset, a pivot at the far corner with negative offsets,
// and a stretch inside a parent. In the last, -20 takes another 10 px off each side, so the image
// is 100 px narrower than the view. The names become part of the test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageLayoutTest,
    ::testing::Values(LayoutCase{"BottomLeftCorner", Vec2(0), Vec2(0), Vec2(0), Vec2(50, 40), Vec2(60, 30), false},
                      LayoutCase{"CentredPivot", Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(20, -10), Vec2(80, 50), false},
                      LayoutCase{"TopRightCorner", Vec2(1), Vec2(1), Vec2(1), Vec2(-10, -10), Vec2(30, 20), false},
                      LayoutCase{"StretchedInAPanel", Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(-20), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FillCase {
    const char* name;
    Image::FillMethod method;
    float amount;
    // Points (fractions of the rectangle) expected colored and expected empty.
    Vec2 filled, empty;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillTest : public UiView, public ::testing::WithParamInterface<FillCase> {};

// Probes one point that must be painted and one that must not, rather than measuring the outline,
// so the same check serves each fill method.
TEST_P(FillTest, FillShowsThePartItNames) {
    const FillCase& c = GetParam();
    Open([&](Scene& s) {
        Image* img = AddImage(Element(s, "Bar", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(60, 40), Vec2(200, 160)),
                              Color(0, 1, 0, 1));
        img->fillMethod = c.method;
        img->fillAmount = c.amount;
    });
    const Bitmap img = Shot();
    // Turns a fraction of the rectangle into a pixel and returns its green channel: {0.25, 0.5}
    // reads (60 + 50, 40 + 80) = (110, 120). The offsets and sizes must match the Bar element
    // above. Fractions over 1 fall outside the rectangle.
    auto at = [&](Vec2 f) { return img.AtBottomLeft(60 + int(f.x * 200), 40 + int(f.y * 160)).y; };
    EXPECT_GT(at(c.filled), 200);
    EXPECT_LT(at(c.empty), 10);
}

// The quarter fill rises from the bottom: it covers y 40 to 80, so the probe at y 56 is green and
// the one at y 120 is not. The radial quarter must cover the upper right and leave the upper left
// empty. With None an amount of 0 still paints the whole rectangle, so its empty point lies
// outside, at x 60 + 240 = 300.
INSTANTIATE_TEST_SUITE_P(
    Table, FillTest,
    ::testing::Values(FillCase{"HorizontalHalf", Image::FillMethod::Horizontal, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
                      FillCase{"VerticalQuarter", Image::FillMethod::Vertical, 0.25f, {0.5f, 0.1f}, {0.5f, 0.5f}},
                      FillCase{"RadialQuarter", Image::FillMethod::Radial, 0.25f, {0.75f, 0.75f}, {0.25f, 0.75f}},
                      FillCase{"NoneIgnoresTheAmount", Image::FillMethod::None, 0.f, {0.9f, 0.9f}, {1.2f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlignRow {
    const char* name;
    Text::Align align;
};
void PrintTo(const AlignRow& c, std::ostream* os) { *os << c.name; }

class TextAlignTest : public UiView, public ::testing::WithParamInterface<AlignRow> {};

TEST_P(TextAlignTest, TextIsDrawnInsideItsRectangleAtItsAlignment) {
    const Rect box{40, 80, 240, 60};
    Open([&](Scene& s) {
        Object* o = Element(s, "Label", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(box.x, box.y),
                            Vec2(box.width, box.height));
        auto* t = o->AddComponent<Text>();
        t->text = "Exit";
        t->fontSize = 30;
        t->color = Color(1, 1, 1, 1);
        t->alignment = GetParam().align;
    });
    // The text is drawn with a font found on the machine, so a machine without one skips the test
    // instead of failing it.
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    const Bitmap img = Shot();
    const Box ink = Ink(img, 1);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.x0, box.x);
    EXPECT_LE(ink.x1, box.Right());
    EXPECT_GE(ink.y0, box.y);
    EXPECT_LE(ink.y1, box.Top());
    const float centre = 0.5f * float(ink.x0 + ink.x1);
    switch (GetParam().align) {
    // The 8 px margins allow for the blank space beside a glyph: in a box from x 40 to 280,
    // left-aligned ink must start before 48 and right-aligned ink must end after 272.
    case Text::Align::Left: EXPECT_LT(ink.x0, box.x + 8); break;
    case Text::Align::Centre: EXPECT_NEAR(centre, box.x + box.width / 2, 6.0); break;
    case Text::Align::Right: EXPECT_GT(ink.x1, box.Right() - 8); break;
    }
    // Vertically centred.
    EXPECT_NEAR(0.5f * float(ink.y0 + ink.y1), box.y + box.height / 2, 8.0);
}

INSTANTIATE_TEST_SUITE_P(Alignments, TextAlignTest,
                         ::testing::Values(AlignRow{"Left", Text::Align::Left}, AlignRow{"Centre", Text::Align::Centre},
                                           AlignRow{"Right", Text::Align::Right}),
                         RowName());

// Where the block of lines sits in a tall rectangle, and which of its edges stays put when a
// line is added below: the default (Middle) centres it, so the first line rises by half a line;
// Top keeps the first line where it was; Bottom keeps the last line's foot.
struct VerticalRow {
    const char* name;
    // When false, `vertical` is ignored and the test expects Middle.
    bool set; // false: the field left at its default
    Text::VerticalAlign vertical;
    // The negative values here and in the next field are codes, not distances; the `expect` lambda
    // in the test reads them: 0 is no movement at all, -1 more than 8 px, -2 more than 20 px.
    int topMoves;    // pixels the ink's top rises when a second line is added: 0, or about half a line (-1)
    int bottomMoves; // the same for the ink's foot falling: 0 or about a line (-1) or half (-2)
};
void PrintTo(const VerticalRow& c, std::ostream* os) { *os << c.name; }

class TextVerticalTest : public UiView, public ::testing::WithParamInterface<VerticalRow> {};

// Takes one shot with a single line and one with two, checks where the single line sits, then how
// far each edge of the ink moved.
TEST_P(TextVerticalTest, TheBlockSitsAtItsVerticalAlignmentAndGrowsFromThere) {
    const VerticalRow& c = GetParam();
    const Rect box{40, 20, 300, 200};
    Text* t = nullptr;
    Open([&](Scene& s) {
        Object* o =
            Element(s, "Label", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(box.x, box.y), Vec2(box.width, box.height));
        t = o->AddComponent<Text>();
        t->text = "Exit";
        t->fontSize = 30;
        t->color = Color(1, 1, 1, 1);
        if (c.set) t->verticalAlignment = c.vertical;
    });
    if (!R().HasFont()) GTEST_SKIP() << "no font on this machine";
    const Box one = Ink(Shot(), 1);
    // The second line repeats the word, so the top and foot of the ink come from the same glyph
    // shapes in both shots and their movement is due to layout alone.
    t->text = "Exit\nExit";
    const Box two = Ink(Shot(), 1);
    ASSERT_FALSE(one.Empty() || two.Empty());
    const float middle = 0.5f * float(one.y0 + one.y1);
    switch (c.set ? c.vertical : Text::VerticalAlign::Middle) {
    case Text::VerticalAlign::Middle: EXPECT_NEAR(middle, box.y + box.height / 2, 8.0); break;
    // The box spans y 20 to 220, so the ink must reach above 208 here, and below 32 for Bottom.
    case Text::VerticalAlign::Top: EXPECT_GT(one.y1, box.Top() - 12); break;
    case Text::VerticalAlign::Bottom: EXPECT_LT(one.y0, box.y + 12); break;
    }
    // y grows upwards, so both differences are positive when the block grows outwards.
    const int rise = two.y1 - one.y1, fall = one.y0 - two.y0;
    auto expect = [](int moved, int rule, const char* what) {
        if (rule == 0) EXPECT_EQ(moved, 0) << what;
        if (rule == -1) EXPECT_GT(moved, 8) << what;  // half a 30 px line and more
        if (rule == -2) EXPECT_GT(moved, 20) << what; // a whole line
    };
    expect(rise, c.topMoves, "the top");
    expect(fall, c.bottomMoves, "the foot");
}

// A centred block grows both ways by half a line; Top and Bottom hold one edge to the exact pixel
// and push the other out by a whole line.
INSTANTIATE_TEST_SUITE_P(Alignments, TextVerticalTest,
                         ::testing::Values(VerticalRow{"Default", false, Text::VerticalAlign::Middle, -1, -1},
                                           VerticalRow{"Middle", true, Text::VerticalAlign::Middle, -1, -1},
                                           VerticalRow{"Top", true, Text::VerticalAlign::Top, 0, -2},
                                           VerticalRow{"Bottom", true, Text::VerticalAlign::Bottom, -2, 0}),
                         RowName());

TEST_F(UiView, LaterElementsDrawOnTopAndHiddenOnesNotAtAll) {
    Open([&](Scene& s) {
        Object* cam = s.CreateObject("Camera");
        cam->AddComponent<Camera>()->clearColor = Color(0, 0, 0.5f, 1);
        Object* world = s.CreateObject("Cube");
        world->SetLocalPosition(Vec3(0, 0, 3));
        auto* mr = world->AddComponent<MeshRenderer>();
        mr->mesh = "cube";
        mr->material = "unlit";
        // Both squares share the view's centre and differ only in size and creation order, so the
        // smaller one is visible only if the later element is drawn last.
        AddImage(Element(s, "Under", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(100)), Color(1, 0, 0, 1));
        AddImage(Element(s, "Over", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(40)), Color(0, 1, 0, 1));
        Object* hidden = Element(s, "Hidden", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(0), Vec2(30));
        AddImage(hidden, Color(1, 1, 1, 1));
        // Two ways of hiding are covered, in opposite corners: an inactive object here, and a
        // disabled component on an active object below.
        hidden->SetActive(false);
        Object* off = Element(s, "Off", nullptr, Vec2(1), Vec2(1), Vec2(1), Vec2(0), Vec2(30));
        AddImage(off, Color(1, 1, 1, 1))->SetEnabled(false);
    });
    const Bitmap img = Shot();
    const auto centre = img.AtBottomLeft(160, 120);
    EXPECT_GT(centre.y, 200); // the later image over the earlier one
    EXPECT_LT(centre.x, 10);
    // 35 px from the centre is beyond the upper square's half width of 20 but within the lower
    // one's 50.
    const auto ring = img.AtBottomLeft(160 + 35, 120);
    EXPECT_GT(ring.x, 200);      // the earlier image over the 3D view (the white cube)
    EXPECT_LT(ring.z, 10);
    EXPECT_GT(img.AtBottomLeft(5, 5).z, 100);   // the camera's clear color: the inactive image is not drawn
    EXPECT_GT(img.AtBottomLeft(314, 234).z, 100); // nor the disabled one
    // Red tells the blue clear color from a white image, whose blue is high as well.
    EXPECT_LT(img.AtBottomLeft(314, 234).x, 10);
    const RenderCounts& counts = scene().System<RenderSystem>().Counts();
    // The scene holds four images; the two hidden ones must not be counted.
    EXPECT_EQ(counts.uiImages, 2);
    EXPECT_EQ(counts.cameras, 1);
    EXPECT_EQ(counts.meshes, 1);
}

class SpriteTest : public UiView {
protected:
    // The picture is written before the test body opens its scene, so the sprite is there to be
    // found when the image is drawn.
    void SetUp() override {
        UiView::SetUp();
        m_assets.MakeFolder("sprites/ui");
        Bitmap::Filled(4, 4, Color(0, 1, 0, 1)).WritePng((m_assets / "sprites/ui/green.png").string());
    }
    TempAssets m_assets{"darkroom-sprites"};
};

// Three 50 px squares stand 100 px apart, each with a different sprite name and color. A name that
// gives no picture must leave the square in its plain color and a line in the log.
TEST_F(SpriteTest, SpriteFromAssetsElsePlainColor) {
    Open([&](Scene& s) {
        // The sprite is multiplied by the image's color, so white shows the picture unchanged. The
        // name is relative to the sprites folder and has no extension.
        AddImage(Element(s, "Found", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(20, 20), Vec2(50)), Color(1, 1, 1, 1))
            ->sprite = "ui/green";
        AddImage(Element(s, "Missing", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(120, 20), Vec2(50)), Color(1, 0, 1, 1))
            ->sprite = "ui/nothing";
        // This name climbs out of the assets folder; the test expects a plain square and a log
        // line saying so.
        AddImage(Element(s, "Escaping", nullptr, Vec2(0), Vec2(0), Vec2(0), Vec2(220, 20), Vec2(50)), Color(1, 1, 0, 1))
            ->sprite = "../../etc/passwd";
    });
    const Bitmap img = Shot(2);
    // Each point is the middle of its square, 25 px in from the corner: 20 + 25 = 45.
    const auto found = img.AtBottomLeft(45, 45), missing = img.AtBottomLeft(145, 45), escaping = img.AtBottomLeft(245, 45);
    EXPECT_GT(found.y, 200);
    EXPECT_LT(found.x, 10); // the picture's green times the white color
    EXPECT_GT(missing.x, 200);
    EXPECT_GT(missing.z, 200); // plain magenta
    EXPECT_GT(escaping.x, 200);
    EXPECT_GT(escaping.y, 200); // plain yellow
    EXPECT_TRUE(Log::Contains("sprites/ui/nothing.png")) << testing::PrintToString(Log::History());
    EXPECT_TRUE(Log::Contains("leaves the assets folder")) << testing::PrintToString(Log::History());
}

} // namespace
} // namespace dr::test

namespace dr::test {
namespace {

// A button that cannot be pressed is drawn greyed out, its label with it; pressing it again makes
// it look as it was.
TEST_F(UiView, ADisabledButtonAndItsLabelAreGreyedOut) {
    Button* button = nullptr;
    Open([&](Scene& s) {
        Object* b = Element(s, "Start", nullptr, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(120, 60));
        AddImage(b, Color(0.15f, 0.6f, 0.2f, 1));
        button = b->AddComponent<Button>();
        // Stretched over the whole button as its child; it is never disabled itself, so any
        // dimming must come from the button above it.
        Object* label = Element(s, "Label", b, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
        auto* t = label->AddComponent<Text>();
        t->text = "Start";
        t->fontSize = 30;
        t->color = Color(1, 1, 1, 1);
        t->alignment = Text::Align::Centre;
    });
    // Samples the green face, not the exact centre: the button reaches 60 px either side of the
    // middle, so 50 px to the left is still on it but clear of the centred label.
    auto centre = [&](const Bitmap& img) { return img.AtBottomLeft(img.width / 2 - 50, img.height / 2)[1]; };
    // The highest red value within 5 px of the button's edges. The face has little red (0.15), so
    // the maximum comes from the white label when one is drawn.
    auto brightest = [&](const Bitmap& img) {
        int best = 0;
        for (int y = img.height / 2 - 25; y < img.height / 2 + 25; ++y)
            for (int x = img.width / 2 - 55; x < img.width / 2 + 55; ++x) best = std::max<int>(best, img.AtBottomLeft(x, y)[0]);
        return best;
    };
    const Bitmap enabled = Shot();
    button->interactable = false;
    const Bitmap disabled = Shot();
    EXPECT_LT(centre(disabled), centre(enabled) * 0.7) << "the green face is dimmed";
    // Only the label needs a font, so the check on the face still runs on a machine without one.
    if (R().HasFont()) {
        EXPECT_LT(brightest(disabled), brightest(enabled) * 0.75) << "the white label is dimmed";
    }
    button->interactable = true;
    // Exact equality with the first shot: greying out must not alter the stored color, or the
    // button would come back darker.
    EXPECT_EQ(centre(Shot()), centre(enabled));
}

} // namespace
} // namespace dr::test

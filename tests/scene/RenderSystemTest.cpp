// The scene drawn through the renderer: flashlight and point lights on walls, what is hidden,
// run-time geometry, cameras by depth, after-render hooks.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Bitmap.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "tests/support/GlFixture.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// A room seen from its middle: floor, a wall 4 units ahead, side walls, a camera with a
// flashlight child. `lights` is spliced into the camera's children.
std::string RoomJson(const std::string& flashlightEnabled, const std::string& extraObjects) {
    // Both arguments are pasted into the JSON as raw text. flashlightEnabled must be the word true
    // or false, and extraObjects lands in the top-level list straight after Player, so it must be
    // empty or begin with a comma. The camera stands at the wall's mid-height, and the flashlight,
    // its child with no offset, shines where the camera looks.
    return R"({ "objects": [
      { "name": "Floor", "components": [ { "class": "MeshRenderer", "fields": { "mesh": "plane" } } ] },
      { "name": "Wall", "position": [0, 1.5, 4], "scale": [12, 3, 0.2],
        "components": [ { "class": "MeshRenderer", "fields": { "mesh": "cube", "color": [0.9, 0.9, 0.9, 1] } } ] },
      { "name": "Left", "position": [-3, 1.5, 0], "scale": [0.2, 3, 8],
        "components": [ { "class": "MeshRenderer", "fields": { "mesh": "cube" } } ] },
      { "name": "Right", "position": [3, 1.5, 0], "scale": [0.2, 3, 8],
        "components": [ { "class": "MeshRenderer", "fields": { "mesh": "cube" } } ] },
      { "name": "Player", "tag": "MainCamera", "position": [0, 1.5, 0],
        "components": [ { "class": "Camera", "fields": { "fieldOfView": 60, "farClipPlane": 50 } } ],
        "children": [
          { "name": "Flashlight", "components": [ { "class": "Light", "enabled": )" +
           flashlightEnabled + R"(,
              "fields": { "type": 0, "spotAngle": 30, "range": 12, "intensity": 2 } } ] }
        ] })" + extraObjects + R"(
    ] })";
}

// One row of the lighting table. The enum is unscoped inside the struct, so rows write
// LightCase::Centre and the switch in the test picks its thresholds by it.
struct LightCase {
    const char* name;
    bool flashlight;
    const char* extra; // more objects (a point light)
    // Expected: the wall's centre brighter than its left part (flashlight), the left part
    // brighter than the centre (a point light there), or both dark.
    enum { Centre, Left, Dark } bright;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class LightingTest : public ViewFixture, public ::testing::WithParamInterface<LightCase> {};

// Compares two patches of the same far wall instead of single pixels, so that small shading
// differences do not decide the result.
TEST_P(LightingTest, LitWallIsMuchBrighterThanTheDarkPart) {
    const LightCase& c = GetParam();
    OpenJson(RoomJson(c.flashlight ? "true" : "false", c.extra));
    const Bitmap img = Shot();
    ASSERT_TRUE(img.Valid());
    // Ten pixels above the middle keeps the patch on the wall: with a 60 degree view and the
    // wall's face 3.9 units away, half the view's height is about 2.25 units, of which the wall
    // fills 1.5.
    const int cy = kShotHeight / 2 + 10; // the wall, above the floor line
    const float centre = MeanLuma(img, 150, cy - 5, 170, cy + 5);
    // In a 320 by 240 shot this patch is about 130 pixels left of the middle, which is 2.4 units
    // along the wall. That is still short of the side wall's inner face at 2.9, well outside the
    // flashlight's narrow cone, and close to the lamp that the left-hand row places at x = -2.2.
    const float left = MeanLuma(img, 20, cy - 5, 40, cy + 5);
    switch (c.bright) {
    case LightCase::Centre:
        EXPECT_GT(centre, 80.f) << "left " << left;
        // The ratio guards against a wall that is evenly bright. With left at 20 the centre must
        // pass 110; once left is under 14 the fixed floor of 80 is the stricter test.
        EXPECT_GT(centre, 5.f * left + 10.f) << "left " << left;
        break;
    case LightCase::Left:
        EXPECT_GT(left, 40.f) << "centre " << centre;
        // The lamp is 0.7 units from the wall near this patch and about 2.3 units from the wall's
        // centre. Both are inside its range of 3, so the test asks for a ratio and not for a black
        // centre.
        EXPECT_GT(left, 2.f * centre) << "centre " << centre;
        break;
    case LightCase::Dark:
        EXPECT_LT(centre, 20.f);
        EXPECT_LT(left, 20.f);
        break;
    }
}

// The two dark rows serve as controls: with the flashlight off nothing else may light the room,
// and a light of type 1 must add nothing even at intensity 5.
INSTANTIATE_TEST_SUITE_P(
    Table, LightingTest,
    ::testing::Values(LightCase{"Flashlight", true, "", LightCase::Centre},
                      LightCase{"FlashlightOff", false, "", LightCase::Dark},
                      LightCase{"PointLightOnTheLeft", false, R"(,
      { "name": "Lamp", "position": [-2.2, 1.6, 3.2],
        "components": [ { "class": "Light", "fields": { "type": 2, "range": 3, "intensity": 2, "color": [1, 0.8, 0.6, 1] } } ] })",
                               LightCase::Left},
                      LightCase{"UnsupportedTypeGivesNoLight", false, R"(,
      { "name": "Sun", "components": [ { "class": "Light", "fields": { "type": 1, "intensity": 5 } } ] })",
                               LightCase::Dark}),
    [](const auto& info) { return std::string(info.param.name); });

class RenderSystemTest : public ViewFixture {};

// Several frames are run because the light is met again in each of them; a message repeated per
// frame would give a count of 3.
TEST_F(RenderSystemTest, UnsupportedLightTypeIsLoggedOnce) {
    OpenJson(RoomJson("false", R"(,
      { "name": "Sun", "components": [ { "class": "Light", "fields": { "type": 1 } } ] })"));
    Frames(3);
    int count = 0;
    for (const std::string& m : Log::History()) count += m.find("is not supported") != std::string::npos;
    EXPECT_EQ(count, 1);
}

// Two cameras share the window side by side, and only the left one has a light beneath it. The
// right one must still see the wall lit.
TEST_F(RenderSystemTest, ACameraWithoutAFlashlightSeesByTheMainCamerasOne) {
    Open([&](Scene& s) {
        // Were the first light in scene order taken for every camera, the turned decoy would be
        // used and the wall at +Z would stay dark in the views.
        Object* decoy = s.CreateObject("Decoy"); // first in scene order, shining away from the wall
        decoy->SetLocalEulerAngles(Vec3(0, 180, 0));
        decoy->AddComponent<Light>();
        Object* wall = s.CreateObject("Wall");
        wall->SetLocalPosition(Vec3(0, 0, 4));
        wall->SetLocalScale(Vec3(12, 6, 0.2f));
        wall->AddComponent<MeshRenderer>()->mesh = "cube";
        Camera* player = AddCamera(s, Vec3(0.f), Vec3(0.f), "Player");
        // A viewport is left, bottom, width and height as fractions of the window, so this is the
        // left half and the one for Eyes below is the right half.
        player->viewport = Vec4(0.f, 0.f, 0.5f, 1.f);
        Object* torch = s.CreateObject("Flashlight", &player->GetObject());
        auto* light = torch->AddComponent<Light>();
        light->intensity = 2.f;
        light->spotAngle = 40.f;
        // Eyes is a separate root object at the same place, so no light is found among its own
        // children.
        Object* eyes = s.CreateObject("Eyes");
        auto* cam = eyes->AddComponent<Camera>();
        cam->viewport = Vec4(0.5f, 0.f, 0.5f, 1.f);
        cam->depth = 1.f;
    });
    const Bitmap img = Shot();
    // The two patches are centred on x = 80 and x = 240, the middles of the two halves in a shot
    // 320 wide.
    const float playerView = MeanLuma(img, 70, 110, 90, 130), eyesView = MeanLuma(img, 230, 110, 250, 130);
    EXPECT_GT(playerView, 60.f);
    EXPECT_GT(eyesView, 60.f);
}

// ---- what is drawn and what is hidden ------------------------------------------------------------

struct HideCase {
    // One row of the visibility table. The change is a plain function pointer, so the lambdas in
    // the table may not capture anything; they reach the scene through the two references.
    const char* name;
    void (*change)(Object& box, Camera& camera);
    bool visible;
    const char* logged; // expected log text, or null
};
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.name; }

class VisibilityTest : public ViewFixture, public ::testing::WithParamInterface<HideCase> {};

// Each row starts from the same visible red cube and makes a single change. The Shown row changes
// nothing, which proves that the cube is seen at all and gives the hidden rows their meaning.
TEST_P(VisibilityTest, UnlitCubeAhead) {
    Object* box = nullptr;
    Camera* cam = nullptr;
    Open([&](Scene& s) {
        cam = AddCamera(s, Vec3(0, 0, 0));
        // The box needs a parent for the ParentInactive row, which switches off the holder and not
        // the box.
        Object* holder = s.CreateObject("Holder");
        box = s.CreateObject("Box", holder);
        box->SetLocalPosition(Vec3(0, 0, 3));
        auto* mr = box->AddComponent<MeshRenderer>();
        mr->mesh = "cube";
        // An unlit material shows its colour without a light in the scene, so a dark pixel means
        // the cube was not drawn.
        mr->material = "unlit";
        mr->color = Color(1, 0, 0, 1);
    });
    // The change comes after the scene has opened and before the first shot, so the renderer must
    // heed the state at draw time and not the state at creation.
    GetParam().change(*box, *cam);
    const Bitmap img = Shot();
    const auto p = img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2);
    if (GetParam().visible) EXPECT_GT(p.x, 200) << int(p.x);
    else EXPECT_LT(p.x, 10) << int(p.x);
    // Rows with a null text make no claim about the log.
    if (GetParam().logged) {
        EXPECT_TRUE(Log::Contains(GetParam().logged)) << testing::PrintToString(Log::History());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, VisibilityTest,
    ::testing::Values(
        HideCase{"Shown", [](Object&, Camera&) {}, true, nullptr},
        HideCase{"RendererDisabled", [](Object& b, Camera&) { b.GetComponent<MeshRenderer>()->SetEnabled(false); }, false,
                 nullptr},
        HideCase{"ObjectInactive", [](Object& b, Camera&) { b.SetActive(false); }, false, nullptr},
        HideCase{"ParentInactive", [](Object& b, Camera&) { b.Parent()->SetActive(false); }, false, nullptr},
        HideCase{"LayerOutsideTheMask",
                 [](Object& b, Camera& c) {
                     b.SetLayer(5);
                     // Everything but layer 5 is kept, so the cube alone drops out of the camera's
                     // mask.
                     c.cullingMask = kAllLayers & ~LayerBit(5);
                 },
                 false, nullptr},
        HideCase{"LayerInTheMask",
                 [](Object& b, Camera& c) {
                     b.SetLayer(5);
                     // The mask holds layer 5 and nothing else, so the cube is seen only if its
                     // own layer is the one tested.
                     c.cullingMask = LayerBit(5);
                 },
                 true, nullptr},
        HideCase{"UnknownMeshName", [](Object& b, Camera&) { b.GetComponent<MeshRenderer>()->mesh = "teapot"; }, false,
                 "no built-in mesh 'teapot'"},
        HideCase{"CameraDisabled", [](Object&, Camera& c) { c.SetEnabled(false); }, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- run-time geometry -----------------------------------------------------------------------------

class GeometryTest : public ViewFixture, public ::testing::WithParamInterface<bool> {};

// The level's meshes arrive with their triangles listed either way round; each must face along
// its normals (towards the camera here) and be drawn.
TEST_P(GeometryTest, FacesAlongItsNormalsWhicheverWayItIsWound) {
    // The geometry is built before the scene and handed over by shared pointer; the renderer gets
    // it through meshData in place of a mesh name.
    auto data = std::make_shared<MeshData>(MeshData::Quad(Vec2(2.f)));
    if (GetParam()) {
        data->FlipWinding();
        for (Vec3& n : data->normals) n = -n; // listed the other way, still facing the camera
    }
    Open([&](Scene& s) {
        AddCamera(s, Vec3(0, 0, 0));
        Object* wall = s.CreateObject("Wall");
        wall->SetLocalPosition(Vec3(0, 0, 3));
        auto* mr = wall->AddComponent<MeshRenderer>();
        mr->meshData = data;
        mr->material = "unlit";
        mr->color = Color(0, 1, 0, 1);
    });
    const Bitmap img = Shot();
    // A quad taken for a back face would be culled and leave the background here, so green in the
    // middle shows that it faces the camera in both rows.
    EXPECT_GT(img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2).y, 200);
    EXPECT_LT(img.AtBottomLeft(5, 5).y, 10); // only the quad
}

// The suite runs twice, with false and true, and the generator turns those into readable test
// names.
INSTANTIATE_TEST_SUITE_P(Winding, GeometryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reversed" : "AsGenerated"; });

// A picture on a mesh (the menu's flying photographs): a quad facing the camera shows the whole
// sprite once, the right way up and the right way round, tinted by the colour; a name with no
// picture behind it draws the plain colour.
class SpriteQuadTest : public ViewFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, and the files are written before any test body opens a
        // scene that asks for them.
        ViewFixture::SetUp();
        // Quadrants: red top left, green top right, blue bottom left, white bottom right.
        Bitmap b = Bitmap::Filled(8, 8, Color(1, 1, 1, 1));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Four bytes per pixel, row by row from the top: x = 3, y = 2 is pixel 19 and
                // starts at byte 76. The alpha byte is left at the value Filled gave it.
                uint8_t* p = &b.pixels[size_t(y * 8 + x) * 4];
                const bool top = y < 4, left = x < 4;
                // Each channel is on in its own quadrant and also in the bottom right, where all
                // three add up to white. So (0, 0) becomes 255, 0, 0 and (7, 7) becomes 255, 255,
                // 255.
                p[0] = (top && left) || (!top && !left) ? 255 : 0;
                p[1] = (top && !left) || (!top && !left) ? 255 : 0;
                p[2] = (!top && left) || (!top && !left) ? 255 : 0;
            }
        m_assets.MakeFolder("sprites");
        // The shaders go into the same temporary folder as the picture, since the unlit quad needs
        // them as well as the sprite when it is drawn.
        for (const char* shader : {"shaders/surface.vert", "shaders/unlit.frag"}) m_assets.CopyShipped(shader);
        b.WritePng((m_assets / "sprites/quadrants.png").string());
    }
    // Opens a fresh scene for each call, so the sprite name is the one thing that differs between
    // shots.
    Bitmap ShotOf(const std::string& sprite) {
        Open([&](Scene& s) {
            AddCamera(s, Vec3(0, 0, 0));
            Object* card = s.CreateObject("Card");
            card->SetLocalPosition(Vec3(0, 0, 3));
            card->SetLocalScale(Vec3(2, 2, 1));
            auto* mr = card->AddComponent<MeshRenderer>();
            mr->mesh = "quad";
            mr->material = "unlit";
            mr->sprite = sprite;
            // The tint multiplies the picture and halves only blue, which lets the tests tell a
            // tinted sprite from an untinted one.
            mr->color = Color(1, 1, 0.5f, 1);
        });
        return Shot();
    }
    // Built with the fixture, thus before SetUp, and destroyed after TearDown, so the folder
    // outlasts each test's scene.
    TempAssets m_assets{"darkroom-sprite-quad"};
};

TEST_F(SpriteQuadTest, TheWholePictureUprightAndUnmirrored) {
    const Bitmap img = ShotOf("quadrants");
    // With a height of 240 the offset is 30 pixels, which puts one sample in each quadrant.
    // AtBottomLeft counts y upwards, so cy + d is the upper row.
    const int cx = kShotWidth / 2, cy = kShotHeight / 2, d = kShotHeight / 8;
    const auto tl = img.AtBottomLeft(cx - d, cy + d), tr = img.AtBottomLeft(cx + d, cy + d);
    const auto bl = img.AtBottomLeft(cx - d, cy - d), br = img.AtBottomLeft(cx + d, cy - d);
    // Four different colours make every wrong orientation visible: a mirrored picture would swap
    // red with green, and one upside down would swap red with blue.
    EXPECT_GT(tl.x, 200); EXPECT_LT(tl.y, 40); // red
    EXPECT_GT(tr.y, 200); EXPECT_LT(tr.x, 40); // green
    // Full blue, 255, times the tint of 0.5 is about 128, which lies inside the band from 90 to
    // 160.
    EXPECT_LT(bl.x, 40); EXPECT_LT(bl.y, 40); EXPECT_GT(bl.z, 90); EXPECT_LT(bl.z, 160); // blue, halved by the tint
    EXPECT_GT(br.x, 200); EXPECT_GT(br.y, 200); EXPECT_LT(br.z, 160); // white, tinted yellow
    EXPECT_LT(img.AtBottomLeft(5, 5).x, 10); // only the card
}

TEST_F(SpriteQuadTest, AMissingPictureDrawsThePlainColour) {
    const Bitmap img = ShotOf("nothing");
    // This is the point that is red with the real picture, where green stays below 40. Green above
    // 200 here therefore means the plain colour was drawn.
    const auto p = img.AtBottomLeft(kShotWidth / 2 - kShotHeight / 8, kShotHeight / 2 + kShotHeight / 8);
    EXPECT_GT(p.x, 200);
    EXPECT_GT(p.y, 200);
    EXPECT_TRUE(Log::Contains("sprites/nothing.png")) << testing::PrintToString(Log::History());
}

TEST_F(RenderSystemTest, BadGeometryIsLoggedAndSkipped) {
    auto data = std::make_shared<MeshData>(MeshData::Quad(Vec2(2.f)));
    data->indices.push_back(99); // out of range, and not a whole triangle
    Open([&](Scene& s) {
        AddCamera(s, Vec3(0, 0, 0));
        Object* wall = s.CreateObject("Broken");
        wall->SetLocalPosition(Vec3(0, 0, 3));
        wall->AddComponent<MeshRenderer>()->meshData = data;
    });
    const Bitmap img = Shot(2);
    EXPECT_LT(Luma(img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2)), 10.f);
    // The message has to carry the object's name, so that the bad mesh can be traced to its owner.
    EXPECT_TRUE(Log::Contains("Broken")) << testing::PrintToString(Log::History());
}

// ---- cameras ----------------------------------------------------------------------------------------

struct DepthCase {
    // One row of the order table. A higher depth draws later, and so on top.
    const char* name;
    float fullDepth;  // the full-screen blue camera
    float rightDepth; // the red camera on the right half
    bool rightIsRed;
};
void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class CameraOrderTest : public ViewFixture, public ::testing::WithParamInterface<DepthCase> {};

// The scene holds no geometry; each camera paints its viewport with its clear colour alone, so the
// last one drawn over a pixel decides it.
TEST_P(CameraOrderTest, CamerasDrawByDepthIntoTheirViewports) {
    Open([&](Scene& s) {
        Camera* full = AddCamera(s, Vec3(0.f), Vec3(0.f), "Full");
        full->clearColor = Color(0, 0, 1, 1);
        full->depth = GetParam().fullDepth;
        Camera* right = AddCamera(s, Vec3(0.f), Vec3(0.f), "Right");
        right->clearColor = Color(1, 0, 0, 1);
        right->depth = GetParam().rightDepth;
        // Only the right half is contested. With depths 0 and 1 red is painted over blue there;
        // with 1 and 0 the blue camera clears the whole window last; on a tie Full was created
        // first, so Right still ends on top.
        right->viewport = Vec4(0.5f, 0.f, 0.5f, 1.f);
    });
    const Bitmap img = Shot();
    const auto left = img.AtBottomLeft(40, 120), rightPx = img.AtBottomLeft(280, 120);
    // No other camera reaches the left half, so it is blue in every row.
    EXPECT_GT(left.z, 200);
    if (GetParam().rightIsRed) EXPECT_GT(rightPx.x, 200);
    else EXPECT_GT(rightPx.z, 200);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraOrderTest,
                         ::testing::Values(DepthCase{"RightCameraDeeperDrawsOnTop", 0.f, 1.f, true},
                                           DepthCase{"FullCameraDeeperCoversTheRight", 1.f, 0.f, false},
                                           DepthCase{"TiesDrawInSceneOrder", -1.f, -1.f, true}), // ties: scene order
                         RowName());

// ---- after-render hooks -------------------------------------------------------------------------------

// Draws the camera's image through the scanline material, or leaves it alone; records what it got.
class TestHook : public Component {
public:
    // When false the hook still measures its source but leaves the destination alone.
    bool draw = true;
    int calls = 0;
    int width = 0, height = 0;
    float sourceRowContrast = 0.f; // brightest minus darkest row in the middle column of the source
    // Made on the first drawing call and kept for later ones.
    std::shared_ptr<Material> material;

    void OnAfterRender(RenderImage& source, RenderImage& destination) override {
        ++calls;
        width = source.Width();
        height = source.Height();
        // The source is measured before anything is drawn, so the recorded values describe the
        // image as it was handed in, even when the hook draws nothing.
        const Bitmap in = source.Read();
        // The limits start inverted, so the first row read sets both.
        float lo = 255.f, hi = 0.f;
        // Ten rows at each end are left out to keep edge effects from counting as contrast; the
        // image must be more than 20 rows high for any row to be read.
        for (int y = 10; y < in.height - 10; ++y) {
            const float l = Luma(in.At(in.width / 2, y));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
        sourceRowContrast = hi - lo;
        if (!draw) return;
        // The material cannot be made earlier because the renderer is reached through the source
        // image.
        if (!material) {
            material = source.GetRenderer().CreateMaterial("scanlines", ShaderKind::Post);
            // The tests' row counts rest on this width of 4 together with full darkness: dark and
            // bright bands of equal height.
            material->SetFloat("_LineWidth", 4.f);
            material->SetFloat("_Hardness", 1.f);
            material->SetFloat("_Speed", 0.f);
            material->SetFloat("_Darkness", 1.f);
        }
        // A raw pointer is enough for the call, as the hook keeps the material alive through its
        // shared pointer.
        destination.Blit(source, material.get());
    }
};

class HookTest : public ViewFixture {
protected:
    // A white unlit quad filling the left half-screen camera.
    Camera* OpenQuad() {
        // Filled in by the builder and returned, so that each test can add its own hooks to the
        // camera's object once the scene is open.
        Camera* cam = nullptr;
        Open([&](Scene& s) {
            cam = AddCamera(s, Vec3(0.f));
            cam->viewport = Vec4(0.f, 0.f, 0.5f, 1.f);
            Object* q = s.CreateObject("Screen");
            q->SetLocalPosition(Vec3(0, 0, 1));
            // Ten units wide at a distance of one, the quad reaches past the view on all sides,
            // and the source has no background rows that could pass for lines.
            q->SetLocalScale(Vec3(10.f));
            auto* mr = q->AddComponent<MeshRenderer>();
            mr->mesh = "quad";
            mr->material = "unlit";
        });
        return cam;
    }
    // Dark rows minus bright rows over the middle column of the camera's half.
    static int DarkRows(const Bitmap& img) {
        int dark = 0;
        // Adds one for each row whose luma is under 60, over the full height. Column 80 is the
        // middle of the left half in a shot 320 wide.
        for (int y = 0; y < img.height; ++y) dark += Luma(img.AtBottomLeft(80, y)) < 60.f;
        return dark;
    }
};

TEST_F(HookTest, HookGetsTheCameraImageAndDrawsItThroughAMaterial) {
    Camera* cam = OpenQuad();
    auto* hook = cam->GetObject().AddComponent<TestHook>();
    const Bitmap img = Shot();
    // One shot draws one frame, so the hook runs exactly once for its camera.
    EXPECT_EQ(hook->calls, 1);
    // The image handed over has the size of the camera's viewport, half the window's width, and
    // not that of the whole window.
    EXPECT_EQ(hook->width, kShotWidth / 2);
    EXPECT_EQ(hook->height, kShotHeight);
    EXPECT_LT(hook->sourceRowContrast, 5.f); // the camera's own image is flat white
    // Lines 4 pixels dark, 4 bright: about half of the rows are dark.
    const int dark = DarkRows(img);
    // For 240 rows the bounds are 80 and 160 around an expected 120. The slack allows for bands
    // cut off at the edges and for blended rows.
    EXPECT_GT(dark, kShotHeight / 3);
    EXPECT_LT(dark, 2 * kShotHeight / 3);
    EXPECT_LT(Luma(img.AtBottomLeft(240, 120)), 10.f); // outside the camera's viewport
}

// Returning without a blit must pass the camera's image on; otherwise the white half would turn
// dark and its rows would be counted.
TEST_F(HookTest, AHookThatDrawsNothingLeavesTheImage) {
    Camera* cam = OpenQuad();
    cam->GetObject().AddComponent<TestHook>()->draw = false;
    const Bitmap img = Shot();
    EXPECT_EQ(DarkRows(img), 0);
}

// Hooks run in the order they were added, each taking the result of the one before. The disabled
// one sits in the middle so that the chain must pass over it.
TEST_F(HookTest, HooksChainAndDisabledOnesAreSkipped) {
    Camera* cam = OpenQuad();
    auto* first = cam->GetObject().AddComponent<TestHook>();
    auto* off = cam->GetObject().AddComponent<TestHook>();
    auto* second = cam->GetObject().AddComponent<TestHook>();
    off->SetEnabled(false);
    // The last hook serves as a probe: it only measures what the first one drew.
    second->draw = false;
    Shot();
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(off->calls, 0);
    // Asserted, because a hook that never ran would leave the contrast at its initial 0 and make
    // the next check misleading.
    ASSERT_EQ(second->calls, 1);
    // The quad alone is flat, under 5 in the first hook test, so a contrast above 100 can only
    // come from the first hook's bands.
    EXPECT_GT(second->sourceRowContrast, 100.f); // it received the first hook's lines
}

TEST_F(HookTest, NoHookRunsOnAHeadlessEngine) {
    // Without AttachRenderer nothing draws: no render system, no hook call.
    Engine headless(Config());
    // The builder is registered before the scene is opened by that name, and returning true
    // reports success.
    headless.Scenes().RegisterBuilder("H", [](Scene& s, std::string&) {
        AddCamera(s, Vec3(0.f))->GetObject().AddComponent<TestHook>();
        return true;
    });
    ASSERT_TRUE(headless.Scenes().OpenNow("H"));
    // A frame is run so that the hook has had its chance to be called; without it a count of 0
    // would prove nothing.
    headless.Frame(1.f / 60.f);
    EXPECT_EQ(headless.ActiveScene()->FindFirst<TestHook>()->calls, 0);
    EXPECT_EQ(headless.ActiveScene()->FindSystem<RenderSystem>(), nullptr);
}

} // namespace
} // namespace dr::test

// 3D views: flashlight lighting, orientation on screen, layers, culling and the post hook.
#include <gtest/gtest.h>

#include "tests/support/GlFixture.h"
#include "tests/support/Rows.h"

namespace dr::test {
namespace {

class SceneTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        m_box = Mesh::Create(MeshData::Box(Vec3(1.0f)), "box");
        m_plane = Mesh::Create(MeshData::Plane(Vec2(1.0f)), "plane");
        m_quad = Mesh::Create(MeshData::Quad(Vec2(1.0f)), "quad");
        m_lit = R().CreateMaterial("lit");
        m_lit->SetColor("_Color", Color(0.8f, 0.8f, 0.8f, 1.0f));
        m_camera.position = Vec3(0.0f, 1.6f, 0.0f);
        m_lighting.AttachFlashlight(m_camera);
    }

    Material* Unlit(const Color& c)
    {
        auto m = R().CreateMaterial("unlit");
        m->SetColor("_Color", c);
        m_keep.push_back(m);
        return m.get();
    }

    Bitmap Render(const std::vector<DrawItem>& items)
    {
        R().BeginFrame(0.0f);
        R().DrawView(m_camera, items, m_lighting);
        R().EndFrame();
        return R().ReadPixels();
    }

    // Pixel under a world point, read from the image (origin bottom-left).
    glm::u8vec4 At(const Bitmap& img, const Vec3& world) const
    {
        const Vec3 s = WorldToScreen(m_camera, world, {img.width, img.height});
        EXPECT_TRUE(s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < img.width && s.y < img.height)
            << "test point " << world.x << "," << world.y << "," << world.z << " is off screen";
        return img.AtBottomLeft(int(s.x), int(s.y));
    }

    // A floor, a wall across the corridor 6 units ahead and a side wall along the right.
    std::vector<DrawItem> Corridor() const
    {
        return {
            {m_plane.get(), m_lit.get(), Compose(Vec3(0, 0, 6), kIdentity, Vec3(8, 1, 14)), 0},
            {m_quad.get(), m_lit.get(), Compose(Vec3(0, 2, 6), kIdentity, Vec3(8, 4, 1)), 0},
            // Faces -X (into the corridor): the quad faces -Z, turned -90 degrees about +Y.
            {m_quad.get(), m_lit.get(), Compose(Vec3(3, 2, 3), AngleAxis(-90.0f, kUp), Vec3(6, 4, 1)), 0},
        };
    }

    std::shared_ptr<Mesh> m_box, m_plane, m_quad;
    std::shared_ptr<Material> m_lit;
    std::vector<std::shared_ptr<Material>> m_keep;
    ViewCamera m_camera;
    Lighting m_lighting;
};

TEST_F(SceneTest, FlashlitWallIsMuchBrighterThanTheDarkSide)
{
    const auto items = Corridor();
    const Bitmap img = Render(items);
    const Vec3 litSpot(0.0f, 1.6f, 6.0f);    // where the beam hits the far wall
    const Vec3 darkSpot(3.0f, 3.2f, 4.2f);   // side wall, ~39 degrees off the beam
    const float lit = Luma(At(img, litSpot));
    const float dark = Luma(At(img, darkSpot));
    EXPECT_GT(lit, 60.0f);
    EXPECT_GT(lit, 5.0f * std::max(dark, 1.0f)) << "lit " << lit << " dark " << dark;
    EXPECT_LT(dark, 25.0f) << "outside the beam only the low ambient should show";
    EXPECT_EQ(R().Stats().drawCalls, 3);
    img.WritePng(::testing::TempDir() + "dr_render_corridor.png"); // to look at by eye

    // The same wall with the flashlight off is nearly black.
    m_lighting.flashlight.enabled = false;
    const Bitmap off = Render(items);
    EXPECT_LT(Luma(At(off, litSpot)), 15.0f);
}

TEST_F(SceneTest, PointLightLightsItsSurroundings)
{
    m_lighting.flashlight.enabled = false;
    m_lighting.pointLights.push_back({Vec3(2.2f, 2.0f, 5.0f), Color(1.0f), 1.5f, 4.0f});
    const Bitmap img = Render(Corridor());
    img.WritePng(::testing::TempDir() + "dr_render_lamp.png");
    EXPECT_GT(Luma(At(img, Vec3(3.0f, 2.0f, 5.0f))), 40.0f) << "side wall next to the lamp";
    EXPECT_LT(Luma(At(img, Vec3(-3.5f, 2.0f, 6.0f))), 15.0f) << "far corner out of its range";
}

// The flashlight in linear light with a soft shoulder: a wall at arm's length in the beam is
// bright but under 5 % of it burns out to white, while a wall that only the ambient light
// reaches stays dark without going to black.
TEST_F(SceneTest, AWallAtArmsLengthIsBrightButNotBurntOutAndTheDarkStaysDark)
{
    m_lighting.flashlight.intensity = 3.0f; // the player's torch
    m_lighting.flashlight.range = 18.0f;
    m_lighting.flashlight.outerAngle = 27.5f;
    m_lighting.flashlight.innerAngle = 18.3f;
    auto white = R().CreateMaterial("lit"); // a white-painted wall
    white->SetColor("_Color", Color(0.92f, 0.92f, 0.9f, 1.0f));
    const std::vector<DrawItem> wall{{m_quad.get(), white.get(), Compose(Vec3(0, 1.6f, 0.6f), kIdentity, Vec3(6, 6, 1)), 0}};
    const Bitmap img = Render(wall);
    img.WritePng(::testing::TempDir() + "dr_render_close_wall.png");
    int lit = 0, burnt = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const auto p = img.AtBottomLeft(x, y);
            if (Luma(p) < 40.0f) continue;
            ++lit;
            burnt += p.x == 255 && p.y == 255 && p.z == 255;
        }
    EXPECT_GT(Luma(img.AtBottomLeft(img.width / 2, img.height / 2)), 170.0f) << "the middle of the beam";
    ASSERT_GT(lit, img.width * img.height / 8);
    EXPECT_LT(burnt, lit / 20) << burnt << " of " << lit;

    m_lighting.flashlight.enabled = false;
    const float dark = Luma(Render(wall).AtBottomLeft(img.width / 2, img.height / 2));
    EXPECT_GT(dark, 1.5f) << "ambient light keeps shapes";
    EXPECT_LT(dark, 20.0f);
}

// The flashlight's shadow map: a box between the light (held off to the right here) and the far
// wall darkens the wall where it blocks the beam, unless the light casts no shadows.
struct ShadowCase {
    const char* name;
    bool castShadows;
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

class ShadowTest : public SceneTest, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowTest, ABoxInTheBeamShadowsTheWallBehindIt)
{
    m_lighting.flashlight.position = Vec3(1.5f, 1.6f, 0.0f);
    m_lighting.flashlight.direction = Vec3(-1.5f, 0.0f, 6.0f);
    m_lighting.flashlight.outerAngle = 35.0f;
    m_lighting.flashlight.castShadows = GetParam().castShadows;
    auto items = Corridor();
    items.push_back({m_box.get(), m_lit.get(), Compose(Vec3(0.5f, 1.6f, 4.0f), kIdentity, Vec3(0.4f)), 0});
    const Bitmap img = Render(items);
    img.WritePng(::testing::TempDir() + "dr_render_shadow_" + GetParam().name + ".png");
    // The light -> box line meets the wall at (0, 1.6, 6); the same distance to the other side
    // is in the open beam.
    const float behind = Luma(At(img, Vec3(0.0f, 1.6f, 6.0f)));
    const float open = Luma(At(img, Vec3(-0.9f, 1.6f, 6.0f)));
    EXPECT_GT(open, 60.0f);
    if (GetParam().castShadows) EXPECT_LT(behind, 0.4f * open) << "open " << open;
    else EXPECT_GT(behind, 0.8f * open) << "open " << open;
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowTest,
                         ::testing::Values(ShadowCase{"Shadowed", true}, ShadowCase{"NoShadows", false}), RowName());

// Markers placed along world axes must land on the matching side of the screen: +X right,
// +Y up (no mirroring, not upside down), and things behind the camera not at all.
struct Placement {
    const char* name;
    Vec3 position;
    int expectX; // -1 left half, 0 centre, +1 right half
    int expectY; // -1 bottom half, 0 centre, +1 top half
};
void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class OrientationTest : public SceneTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(OrientationTest, MarkerLandsOnTheExpectedSide)
{
    const Placement& p = GetParam();
    m_camera.position = Vec3(0.0f);
    const Bitmap img = Render({{m_box.get(), Unlit(Color(1, 0, 0, 1)), Compose(p.position, kIdentity, Vec3(0.5f)), 0}});
    // Centroid of the red pixels, origin bottom-left.
    Vec2 sum(0.0f);
    int count = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.AtBottomLeft(x, y).x > 200) sum += Vec2(float(x), float(y)), ++count;
    if (p.expectX == 2) {
        EXPECT_EQ(count, 0) << "behind the camera";
        return;
    }
    ASSERT_GT(count, 20);
    const Vec2 c = sum / float(count) - Vec2(img.width, img.height) * 0.5f;
    auto side = [](float v) { return v > 10.0f ? 1 : v < -10.0f ? -1 : 0; };
    EXPECT_EQ(side(c.x), p.expectX) << "centroid offset x " << c.x;
    EXPECT_EQ(side(c.y), p.expectY) << "centroid offset y " << c.y;
    // And WorldToScreen agrees with where it was drawn.
    const Vec3 s = WorldToScreen(m_camera, p.position, {img.width, img.height});
    EXPECT_NEAR(s.x - img.width * 0.5f, c.x, 3.0f);
    EXPECT_NEAR(s.y - img.height * 0.5f, c.y, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Axes, OrientationTest,
                         ::testing::Values(Placement{"ahead", {0, 0, 5}, 0, 0}, Placement{"right", {2, 0, 5}, 1, 0},
                                           Placement{"left", {-2, 0, 5}, -1, 0}, Placement{"up", {0, 1.5f, 5}, 0, 1},
                                           Placement{"down", {0, -1.5f, 5}, 0, -1},
                                           Placement{"behind", {0, 0, -5}, 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneTest, CameraRotationTurnsTheView)
{
    // Turning 90 degrees right (positive about +Y) makes a marker at +X appear straight ahead.
    m_camera.position = Vec3(0.0f);
    m_camera.rotation = AngleAxis(90.0f, kUp);
    const Bitmap img = Render({{m_box.get(), Unlit(Color(0, 1, 0, 1)), Compose(Vec3(5, 0, 0), kIdentity, Vec3(0.5f)), 0}});
    EXPECT_GT(img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2).y, 200);
}

struct LayerCase {
    const char* name;
    int layer;
    uint32_t mask;
    bool drawn;
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class LayerTest : public SceneTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerTest, CullingMaskSelectsLayers)
{
    const LayerCase& c = GetParam();
    m_camera.position = Vec3(0.0f);
    m_camera.cullingMask = c.mask;
    const Bitmap img = Render({{m_box.get(), Unlit(Color(1, 1, 1, 1)), Compose(Vec3(0, 0, 4), kIdentity, Vec3(1)), c.layer}});
    EXPECT_EQ(img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2).x > 200, c.drawn);
    EXPECT_EQ(R().Stats().drawCalls, c.drawn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Masks, LayerTest,
                         ::testing::Values(LayerCase{"DefaultLayerAllLayers", 0, kAllLayers, true},
                                           LayerCase{"Layer3InItsBit", 3, LayerBit(3), true},
                                           LayerCase{"Layer3MaskedOut", 3, ~LayerBit(3), false},
                                           LayerCase{"EmptyMask", 5, 0u, false},
                                           LayerCase{"Layer31InItsBit", 31, LayerBit(31), true},
                                           LayerCase{"Layer40IsOutOfRange", 40, kAllLayers, false}),
                         RowName());

TEST_F(SceneTest, BackFacesAreCulledAndTwoSidedMaterialsShowThem)
{
    m_camera.position = Vec3(0.0f);
    Material* front = Unlit(Color(1, 1, 1, 1));
    // The quad faces -Z: seen from its front at the origin, from its back when turned around.
    const DrawItem facing{m_quad.get(), front, Compose(Vec3(0, 0, 3), kIdentity, Vec3(2)), 0};
    const DrawItem away{m_quad.get(), front, Compose(Vec3(0, 0, 3), AngleAxis(180.0f, kUp), Vec3(2)), 0};
    EXPECT_GT(Render({facing}).AtBottomLeft(kShotWidth / 2, kShotHeight / 2).x, 200);
    EXPECT_LT(Render({away}).AtBottomLeft(kShotWidth / 2, kShotHeight / 2).x, 10);
    front->cull = CullMode::Off;
    EXPECT_GT(Render({away}).AtBottomLeft(kShotWidth / 2, kShotHeight / 2).x, 200);
}

class BlendOrderTest : public SceneTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BlendOrderTest, SeeThroughItemsDrawAfterOpaqueOnesWhateverTheListOrder)
{
    m_camera.position = Vec3(0.0f);
    auto glass = R().CreateMaterial("unlit");
    glass->SetColor("_Color", Color(1, 0, 0, 0.5f));
    glass->blend = BlendMode::Alpha;
    const DrawItem front{m_quad.get(), glass.get(), Compose(Vec3(0, 0, 2), kIdentity, Vec3(1)), 0};
    const DrawItem behind{m_box.get(), Unlit(Color(1, 1, 1, 1)), Compose(Vec3(0, 0, 5), kIdentity, Vec3(2)), 0};
    const Bitmap img = GetParam() ? Render({front, behind}) : Render({behind, front});
    const glm::u8vec4 p = img.AtBottomLeft(kShotWidth / 2, kShotHeight / 2);
    EXPECT_EQ(p.x, 255);
    EXPECT_NEAR(p.y, 128, 2) << "half red over white";
}

INSTANTIATE_TEST_SUITE_P(ListOrder, BlendOrderTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "SeeThroughFirst" : "OpaqueFirst");
});

TEST_F(SceneTest, OffscreenItemsAreCulledBeforeDrawing)
{
    m_camera.position = Vec3(0.0f);
    Material* white = Unlit(Color(1));
    Render({{m_box.get(), white, Compose(Vec3(0, 0, 5), kIdentity, Vec3(1)), 0},
            {m_box.get(), white, Compose(Vec3(50, 0, 5), kIdentity, Vec3(1)), 0},
            {m_box.get(), white, Compose(Vec3(0, 0, 500), kIdentity, Vec3(1)), 0},
            {nullptr, white, Mat4(1.0f), 0}});
    EXPECT_EQ(R().Stats().drawCalls, 1);
    EXPECT_EQ(R().Stats().culled, 3);
}

TEST_F(SceneTest, PostMaterialIsTheAfterRenderHook)
{
    // An inverting post shader turns the black clear color white; without it the view stays black.
    m_camera.position = Vec3(0.0f);
    const std::string vs = "#version 330 core\nout vec2 v_Uv;\nvoid main(){vec2 p=vec2(float((gl_VertexID<<1)&2),"
                           "float(gl_VertexID&2));v_Uv=p;gl_Position=vec4(p*2.0-1.0,0.0,1.0);}\n";
    const std::string fs = "#version 330 core\nin vec2 v_Uv;\nuniform sampler2D _MainTex;\nuniform float _Amount = 1.0;\n"
                           "out vec4 o;\nvoid main(){o=vec4(mix(texture(_MainTex,v_Uv).rgb,1.0-texture(_MainTex,v_Uv).rgb,_Amount),1.0);}\n";
    auto invert = std::make_shared<Material>(Shader::FromSource("invert", vs, fs, ShaderKind::Post));
    ASSERT_FALSE(invert->GetShader()->IsFallback());
    EXPECT_LT(Render({}).AtBottomLeft(10, 10).x, 5);
    m_camera.postMaterial = invert;
    EXPECT_GT(Render({}).AtBottomLeft(10, 10).x, 250);
    invert->SetFloat("_Amount", 0.5f);
    EXPECT_NEAR(Render({}).AtBottomLeft(10, 10).x, 128, 2);
}

TEST_F(SceneTest, ScanlinesDarkenEveryOtherBand)
{
    m_camera.position = Vec3(0.0f);
    m_camera.clearColor = Color(1.0f);
    auto scan = R().CreateMaterial("scanlines", ShaderKind::Post);
    ASSERT_FALSE(scan->GetShader()->IsFallback());
    EXPECT_FLOAT_EQ(scan->GetFloat("_LineWidth"), 2.0f) << "the GLSL default";
    scan->SetFloat("_LineWidth", 4.0f);
    scan->SetFloat("_Hardness", 1.0f);
    scan->SetFloat("_Speed", 0.0f);
    scan->SetFloat("_Darkness", 0.5f);
    m_camera.postMaterial = scan;
    const Bitmap img = Render({});
    int dark = 0, bright = 0;
    for (int y = 0; y < img.height; ++y) {
        const float l = Luma(img.AtBottomLeft(5, y));
        dark += l < 150.0f;
        bright += l > 240.0f;
    }
    // Lines and gaps of 4 pixels each: about half the rows of each.
    EXPECT_NEAR(dark, img.height / 2, img.height / 8);
    EXPECT_NEAR(bright, img.height / 2, img.height / 8);
}

TEST_F(SceneTest, ViewportPutsTheViewInPartOfTheScreen)
{
    m_camera.position = Vec3(0.0f);
    m_camera.clearColor = Color(0, 0, 1, 1);
    m_camera.viewport = Vec4(0.5f, 0.0f, 0.5f, 0.5f); // bottom-right quarter
    const Bitmap img = Render({});
    EXPECT_GT(img.AtBottomLeft(kShotWidth * 3 / 4, kShotHeight / 4).z, 250);
    EXPECT_LT(img.AtBottomLeft(kShotWidth / 4, kShotHeight / 4).z, 5);
    EXPECT_LT(img.AtBottomLeft(kShotWidth * 3 / 4, kShotHeight * 3 / 4).z, 5);
}

} // namespace
} // namespace dr::test

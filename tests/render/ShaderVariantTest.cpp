// A shader written for it is drawn, with the shading shortcuts, through its variant compiled for
// exactly the object's number of point lights; without the shortcuts, and for every other
// shader, through the shader itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/Assets.h"
#include "engine/render/ShaderCache.h"
#include "tests/support/GlFixture.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

// Shows which variant drew it: red = POINT_LIGHTS / 8 and blue full for a variant, green for the
// shader compiled as it is.
constexpr const char* kCountingShader = R"(#version 330 core
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;
out vec4 o_Colour;
void main()
{
#ifdef POINT_LIGHTS
    o_Colour = vec4(float(POINT_LIGHTS) / 8.0, 0.0, 1.0, 1.0);
#else
    o_Colour = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
)";

class ShaderVariantTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped()) return;
        // The shipped shaders (the renderer's own) and the counting one, in a folder of their own.
        std::filesystem::copy(std::filesystem::path(Assets::Root()) / "shaders", m_dir / "shaders");
        m_dir.Write("shaders/counting.frag", kCountingShader);
        RendererOptions options;
        options.shaderDir = (m_dir / "shaders").string();
        m_renderer = Renderer::Create(*s_context, options);
        ASSERT_TRUE(m_renderer);
        m_quad = Mesh::Create(MeshData::Quad(Vec2(4.f)), "quad");
    }
    void TearDown() override {
        m_quad.reset();
        m_renderer.reset();
    }

    // The quad 3 units ahead, lit by `lights` point lights beside it (all in reach of it).
    glm::u8vec4 Draw(const std::string& shader, int lights, bool shortcuts) {
        auto material = m_renderer->CreateMaterial(shader);
        Lighting lighting;
        for (int i = 0; i < lights; ++i) lighting.pointLights.push_back({Vec3(float(i) * 0.3f - 1.f, 0.f, 2.5f)});
        m_renderer->SetShadingShortcuts(shortcuts);
        ViewCamera camera;
        m_renderer->BeginFrame(0.f);
        m_renderer->DrawView(camera, std::vector<DrawItem>{{m_quad.get(), material.get(), Compose(Vec3(0, 0, 3), kIdentity, Vec3(1)), 0}},
                             lighting);
        m_renderer->EndFrame();
        return m_renderer->ReadPixels().AtBottomLeft(kShotWidth / 2, kShotHeight / 2);
    }

    TempFolder m_dir{"dr-shader-variants"};
    std::unique_ptr<Renderer> m_renderer;
    std::shared_ptr<Mesh> m_quad;
};

TEST_F(ShaderVariantTest, WithTheShortcutsTheVariantForTheObjectsLightsDraws) {
    for (int lights : {0, 1, 3, 4}) {
        const glm::u8vec4 px = Draw("counting", lights, true);
        EXPECT_NEAR(int(px.x), lights * 255 / 8, 2) << lights << " lights";
        EXPECT_EQ(int(px.y), 0) << lights << " lights";
        EXPECT_EQ(int(px.z), 255) << lights << " lights";
    }
}

TEST_F(ShaderVariantTest, WithoutThemTheShaderItselfDraws) {
    EXPECT_EQ(Draw("counting", 3, false), glm::u8vec4(0, 255, 0, 255));
}

TEST_F(ShaderVariantTest, OnlyAShaderWrittenForItHasVariants) {
    ShaderCache cache((m_dir / "shaders").string());
    const auto counting = cache.Load("counting", ShaderKind::Surface);
    const auto unlit = cache.Load("unlit", ShaderKind::Surface);
    ASSERT_FALSE(counting->IsFallback());
    EXPECT_TRUE(counting->HasPointLightVariants());
    EXPECT_FALSE(unlit->HasPointLightVariants());
    EXPECT_EQ(&cache.PointLightVariant(*unlit, 2), unlit.get()) << "a shader without variants is itself";
    const Shader& two = cache.PointLightVariant(*counting, 2);
    EXPECT_NE(&two, counting.get());
    EXPECT_EQ(&cache.PointLightVariant(*counting, 2), &two) << "compiled once";
    EXPECT_NE(&cache.PointLightVariant(*counting, 3), &two);
    // A shader made elsewhere (not from the cache's files) has no files to compile a variant from.
    const auto elsewhere = Shader::FromSource("elsewhere", "#version 330 core\nvoid main(){gl_Position=vec4(0.0);}\n",
                                              kCountingShader, ShaderKind::Surface);
    EXPECT_EQ(&cache.PointLightVariant(*elsewhere, 2), elsewhere.get());
}

// The view's copy to the screen: the plain copy (compiled without the curve) while the
// brightness is 1, the curve otherwise, and the plain copy again once it is back at 1.
TEST_F(ShaderVariantTest, TheBrightnessCurveIsLeftOutOnlyWhileItIsOne) {
    auto grey = m_renderer->CreateMaterial("unlit");
    grey->SetColor("_Color", Color(0.25f, 0.25f, 0.25f, 1.f));
    auto draw = [&](float brightness) {
        m_renderer->SetBrightness(brightness);
        m_renderer->BeginFrame(0.f);
        m_renderer->DrawView(ViewCamera{}, std::vector<DrawItem>{{m_quad.get(), grey.get(), Compose(Vec3(0, 0, 3), kIdentity, Vec3(1)), 0}},
                             Lighting{});
        m_renderer->EndFrame();
        return m_renderer->ReadPixels().AtBottomLeft(kShotWidth / 2, kShotHeight / 2);
    };
    const glm::u8vec4 plain = draw(1.f);
    const glm::u8vec4 brighter = draw(2.f);
    const glm::u8vec4 again = draw(1.f);
    EXPECT_NEAR(int(plain.x), 64, 2) << "unlit draws its colour as it is";
    EXPECT_NEAR(int(brighter.x), 128, 3) << "0.25^(1/2) = 0.5";
    EXPECT_EQ(again, plain);
}

} // namespace
} // namespace dr::test

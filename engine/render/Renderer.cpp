#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

#include <cstdlib>

namespace dr {

Renderer::Renderer() : m_impl(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(RenderContext& context, const RendererOptions& options)
{
    if (!SDL_GL_GetCurrentContext()) {
        Log::Error("Renderer: no current OpenGL context");
        return nullptr;
    }
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& m = *r->m_impl;
    m.self = r.get();
    m.context = &context;
    m.options = options;
    m.white = Texture::Create(Bitmap::Filled(1, 1, Color(1.0f)), {TextureFilter::Nearest, TextureWrap::Repeat, false});
    m.lit = m.Load("lit", ShaderKind::Surface);
    m.copy = m.Load("copy", ShaderKind::Post);
    m.ui = m.Load("ui", ShaderKind::Ui);
    m.surfaceFallback = Shader::Fallback(ShaderKind::Surface);
    m.depth = m.Load("depth", ShaderKind::Surface);
    m.depthSkinned = m.Load("depth", ShaderKind::Surface, "skinned.vert");
    m.CreateShadowMap();
    glGenBuffers(1, &m.viewUbo);
    glGenBuffers(1, &m.shadowViewUbo);
    glGenBuffers(1, &m.lightsUbo);
    glGenBuffers(1, &m.itemLightsUbo);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &m.uboAlignment);
    m.uboAlignment = std::max<GLint>(m.uboAlignment, 16);
    // For measuring only: DARKROOM_DEPTH_PREPASS=0 leaves out the depth pre-pass of the shortcuts.
    if (const char* e = std::getenv("DARKROOM_DEPTH_PREPASS")) m.depthPrepass = std::string(e) != "0";

    // The game's own UI face first, so text looks the same on every machine; the system's
    // DejaVu Sans only when the assets lack it.
    std::string bundled, error;
    if (Assets::ResolveAsset(AssetKind::Font, options.uiFont, bundled, error)) m.uiFace.font = Font::Load(bundled);
    if (!m.uiFace.font && !options.fontPath.empty()) m.uiFace.font = Font::Load(options.fontPath);
    if (!m.uiFace.font) Log::Warning("Renderer: no font could be loaded; text will not be drawn");

    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, fill)));
    glBindVertexArray(0);
    detail::CheckGl("Renderer::Create");
    return r;
}

std::shared_ptr<Shader> Renderer::LoadShader(const std::string& name, ShaderKind kind) { return m_impl->Load(name, kind); }

std::shared_ptr<Material> Renderer::CreateMaterial(const std::string& shaderName, ShaderKind kind)
{
    return std::make_shared<Material>(m_impl->Load(shaderName, kind));
}

std::shared_ptr<Material> Renderer::CreateSkinnedMaterial(const std::string& shaderName)
{
    return std::make_shared<Material>(m_impl->Load(shaderName, ShaderKind::Surface, "skinned.vert"));
}

const std::shared_ptr<Texture>& Renderer::WhiteTexture() const { return m_impl->white; }

void Renderer::BeginFrame(float timeSeconds)
{
    Impl& m = *m_impl;
    m.time = timeSeconds;
    m.stats = {};
    m.uiBatch.clear();
    const glm::ivec2 screen = m.Screen();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::Blit(const RenderImage& source, RenderImage& destination, const Material* material)
{
    Impl& m = *m_impl;
    if (&source == &destination) {
        m.LogOnce(LogLevel::Error, "Renderer: cannot blit an image into itself; draw into the destination image");
        return;
    }
    m.FlushUi();
    const std::shared_ptr<Shader> shader = m.PostShaderOf(material);
    glBindFramebuffer(GL_FRAMEBUFFER, destination.Framebuffer());
    glViewport(0, 0, destination.Width(), destination.Height());
    m.PostPass(*shader, material, source.ColorTexture(), destination.Width(), destination.Height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const glm::ivec2 screen = m.Screen();
    glViewport(0, 0, screen.x, screen.y);
    destination.SetDrawn(true);
    detail::CheckGl("Renderer::Blit");
}

void Renderer::EndFrame()
{
    m_impl->FlushUi();
    if (!m_impl->pendingScreenshot.empty()) {
        const std::string path = std::move(m_impl->pendingScreenshot);
        m_impl->pendingScreenshot.clear();
        if (SaveScreenshot(path)) Log::Info("Renderer: screenshot saved to '" + path + "'");
    }
}

Bitmap Renderer::ReadPixels()
{
    m_impl->FlushUi();
    const glm::ivec2 screen = m_impl->Screen();
    Bitmap img;
    img.width = screen.x;
    img.height = screen.y;
    img.pixels.resize(size_t(screen.x) * screen.y * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, screen.x, screen.y, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    detail::CheckGl("Renderer::ReadPixels");
    img.FlipRows(); // GL's first row is the bottom one
    return img;
}

bool Renderer::SaveScreenshot(const std::string& path) { return ReadPixels().WritePng(path); }

void Renderer::RequestScreenshot(const std::string& path) { m_impl->pendingScreenshot = path; }

void Renderer::Finish() { glFinish(); }

glm::ivec2 Renderer::ScreenSize() const { return m_impl->Screen(); }

const FrameStats& Renderer::Stats() const { return m_impl->stats; }

} // namespace dr

// A camera's view: drawn into an image by the view pass, then presented on the screen.
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

#include <cmath>

namespace dr {

void Renderer::DrawView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting)
{
    if (const RenderImage* image = RenderView(camera, items, lighting)) PresentView(camera, *image);
}

RenderImage* Renderer::RenderView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting)
{
    Impl& m = *m_impl;
    m.ui->Flush(); // keep painter's order with UI drawn before this view
    const glm::ivec4 px = m.ViewportPixels(camera);
    if (px.z < 1 || px.w < 1) return nullptr;
    // Drawn at the render scale; PresentView stretches the image over the viewport.
    const int w = std::max(1, int(std::lround(float(px.z) * m.renderScale)));
    const int h = std::max(1, int(std::lround(float(px.w) * m.renderScale)));
    RenderImage* target = m.ImageFor(w, h, 0);
    if (!target) return nullptr;
    ++m.stats.views;
    ViewPass::Context ctx;
    ctx.time = m.time;
    ctx.shortcuts = m.shortcuts;
    ctx.depthPrepass = m.depthPrepass;
    ctx.white = m.white.get();
    ctx.shaders = m.shaders.get();
    ctx.depth = &m.depth;
    ctx.shadow = m.shadow.get();
    ctx.stats = &m.stats;
    ctx.log = &m.log;
    // The viewport's shape, whatever the scale: the picture is the same, only coarser.
    m.view->Draw(*target, camera, float(px.z) / float(px.w), items, lighting, ctx, m.Screen());
    return target;
}

RenderImage* Renderer::ScratchImage(const RenderImage& like)
{
    // The other slot of the same size: hooks ping-pong between a view's two images.
    int slot = 1;
    for (const Impl::PooledImage& p : m_impl->images)
        if (p.image.get() == &like) slot = 1 - p.slot;
    RenderImage* img = m_impl->ImageFor(like.Width(), like.Height(), slot);
    if (img) img->SetDrawn(false);
    return img;
}

void Renderer::PresentView(const ViewCamera& camera, const RenderImage& image)
{
    Impl& m = *m_impl;
    m.ui->Flush();
    const glm::ivec4 px = m.ViewportPixels(camera);
    if (px.z < 1 || px.w < 1) return;
    const Material* post = camera.postMaterial.get();
    std::shared_ptr<Shader> shader = m.PostShaderOf(post);
    if (shader == m.copy && m.brightness == 1.0f && !m.straightCopy->IsFallback()) shader = m.straightCopy;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(px.x, px.y, px.z, px.w);
    m.PostPass(*shader, post, image.ColorTexture(), px.z, px.w, m.brightness);
    const glm::ivec2 screen = m.Screen();
    glViewport(0, 0, screen.x, screen.y);
    detail::CheckGl("Renderer::PresentView");
}

void Renderer::SetBrightness(float brightness)
{
    m_impl->brightness = std::isfinite(brightness) ? std::clamp(brightness, 0.1f, 10.0f) : 1.0f;
}

float Renderer::Brightness() const { return m_impl->brightness; }

void Renderer::SetRenderScale(float scale) { m_impl->renderScale = ClampRenderScale(scale); }

float Renderer::RenderScale() const { return m_impl->renderScale; }

RenderScaleGovernor& Renderer::ScaleGovernor() { return m_impl->governor; }

void Renderer::SetShadingShortcuts(bool on)
{
    m_impl->shortcuts = on;
    m_impl->shadow->Forget();
}

bool Renderer::ShadingShortcuts() const { return m_impl->shortcuts; }

} // namespace dr

/*
 * Sets up the renderer's shared GL resources and runs the parts of a frame outside the 3D passes:
 * clearing the screen, full-screen post passes, image pooling and read-back. Creation loads the
 * shaders first, then builds the passes that use them. Within a frame, user interface drawing is
 * queued in a batch and flushed before a blit, a read-back or the frame's end. The frame's time
 * and counters live in Impl, are set when the frame begins, and are shared by the passes.
 */
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

#include <cmath>
#include <cstdlib>

#include <SDL.h>

namespace dr {

// Needs the GL context still current. The images and passes go here, ahead of the remaining
// members, such as the shader cache, which are destroyed after this body.
Renderer::Impl::~Impl()
{
    images.clear();
    view.reset();
    shadow.reset();
    ui.reset();
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
}

// Finds a pooled image with the same slot and exact size, or makes one; slot 0 images get a depth
// buffer. The use counter stamps each request, so with eight images pooled the one with the oldest
// stamp is dropped to make room. Returns null when creation fails.
RenderImage* Renderer::Impl::ImageFor(int w, int h, int slot)
{
    ++imageUses;
    for (PooledImage& p : images)
        if (p.slot == slot && p.image->Width() == w && p.image->Height() == h) {
            p.lastUse = imageUses;
            return p.image.get();
        }
    if (images.size() >= 8)
        images.erase(std::min_element(images.begin(), images.end(), [](const PooledImage& a, const PooledImage& b) {
            return a.lastUse < b.lastUse;
        }));
    auto img = RenderImage::Create(*self, w, h, slot == 0);
    if (!img) return nullptr;
    images.push_back({std::move(img), slot, imageUses});
    return images.back().image.get();
}

// The caller binds the target framebuffer and sets the viewport first; w and h only feed
// _ScreenSize. Depth test, culling and blending are left off afterwards, so later 3D drawing has
// to set what it needs.
void Renderer::Impl::PostPass(const Shader& shader, const Material* material, uint32_t sourceTexture, int w, int h,
                              float curve)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Uniforms go to the program in use, so this comes before the parameters are set.
    glUseProgram(shader.Program());
    detail::ApplyParams(shader, material, *white, sourceTexture);
    detail::SetFloat(shader, "_Time", time);
    if (int loc = shader.Location("_ScreenSize"); loc >= 0) glUniform2f(loc, float(w), float(h));
    detail::SetFloat(shader, "_Brightness", curve);
    // Core GL needs a vertex array bound to draw, even though this pass sets up no vertex
    // attributes.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.postPasses;
    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
}

// Takes the pointer by reference so that a material of the wrong kind is nulled for the caller
// too; otherwise its parameters would still be applied to the copy shader.
std::shared_ptr<Shader> Renderer::Impl::PostShaderOf(const Material*& material)
{
    if (!material) return copy;
    std::shared_ptr<Shader> shader = material->GetShader();
    if (shader->Kind() != ShaderKind::Post) {
        log.Write(LogLevel::Error,
                  "Renderer: post material shader '" + shader->Name() + "' is not a post shader; copying the image instead");
        material = nullptr;
        return copy;
    }
    return shader;
}

// Rounds the edges rather than the size, so neighbouring viewports meet without a gap or overlap.
// On a 1001 pixel wide screen, the left half spans 0 to 501 and the right half 501 to 1001, giving
// widths of 501 and 500. A tiny viewport can come out 0 pixels wide or high.
glm::ivec4 Renderer::Impl::ViewportPixels(const ViewCamera& camera) const
{
    const glm::ivec2 screen = Screen();
    const Vec4 vp = glm::clamp(camera.viewport, Vec4(0.0f), Vec4(1.0f));
    const int x0 = int(std::lround(vp.x * float(screen.x))), y0 = int(std::lround(vp.y * float(screen.y)));
    const int x1 = std::min(screen.x, int(std::lround((vp.x + vp.z) * float(screen.x))));
    const int y1 = std::min(screen.y, int(std::lround((vp.y + vp.w) * float(screen.y))));
    return {x0, y0, x1 - x0, y1 - y0};
}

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
    // Impl::ImageFor passes this to each RenderImage, which keeps the pointer.
    m.self = r.get();
    m.context = &context;
    m.white = Texture::Create(Bitmap::Filled(1, 1, Color(1.0f)), {TextureFilter::Nearest, TextureWrap::Repeat, false});
    m.shaders = std::make_unique<ShaderCache>(options.shaderDir);
    m.lit = m.shaders->Load("lit", ShaderKind::Surface);
    m.copy = m.shaders->Load("copy", ShaderKind::Post);
    m.straightCopy = m.shaders->Load("copy", ShaderKind::Post, {}, "#define STRAIGHT 1");
    m.depth.plain = m.shaders->Load("depth", ShaderKind::Surface);
    m.depth.skinned = m.shaders->Load("depth", ShaderKind::Surface, "skinned.vert");
    // Both depth shaders must be loaded by now, as the shadow pass is built from them.
    m.shadow = std::make_unique<ShadowPass>(m.depth);
    m.view = std::make_unique<ViewPass>();
    // For measuring only: DARKROOM_DEPTH_PREPASS=0 leaves out the depth pre-pass of the shortcuts.
    if (const char* e = std::getenv("DARKROOM_DEPTH_PREPASS")) m.depthPrepass = std::string(e) != "0";
    m.text.LoadUiFace(options.uiFont, options.fontPath);
    m.ui = std::make_unique<UiBatch>(m.shaders->Load("ui", ShaderKind::Ui), m.white, context, m.stats);
    glGenVertexArrays(1, &m.emptyVao);
    detail::CheckGl("Renderer::Create");
    return r;
}

std::shared_ptr<Shader> Renderer::LoadShader(const std::string& name, ShaderKind kind)
{
    return m_impl->shaders->Load(name, kind);
}

std::shared_ptr<Material> Renderer::CreateMaterial(const std::string& shaderName, ShaderKind kind)
{
    return std::make_shared<Material>(m_impl->shaders->Load(shaderName, kind));
}

std::shared_ptr<Material> Renderer::CreateSkinnedMaterial(const std::string& shaderName)
{
    return std::make_shared<Material>(m_impl->shaders->Load(shaderName, ShaderKind::Surface, "skinned.vert"));
}

const std::shared_ptr<Texture>& Renderer::WhiteTexture() const { return m_impl->white; }

void Renderer::BeginFrame(float timeSeconds)
{
    Impl& m = *m_impl;
    m.time = timeSeconds;
    m.stats = {};
    m.ui->Clear();
    const glm::ivec2 screen = m.Screen();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    // A depth clear obeys the depth mask, so with writes left off the old depth would survive.
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::Blit(const RenderImage& source, RenderImage& destination, const Material* material)
{
    Impl& m = *m_impl;
    if (&source == &destination) {
        m.log.Write(LogLevel::Error, "Renderer: cannot blit an image into itself; draw into the destination image");
        return;
    }
    // UI queued so far belongs to the screen, so it is drawn before the framebuffer and viewport
    // switch to the destination.
    m.ui->Flush();
    // May set the local material to null, so it has to run before PostPass receives it.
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
    m_impl->ui->Flush();
    if (!m_impl->pendingScreenshot.empty()) {
        // The request is taken out before saving, so a failed save is not tried again every frame.
        // The explicit clear is needed because a moved-from string may still hold text.
        const std::string path = std::move(m_impl->pendingScreenshot);
        m_impl->pendingScreenshot.clear();
        if (SaveScreenshot(path)) Log::Info("Renderer: screenshot saved to '" + path + "'");
    }
}

Bitmap Renderer::ReadPixels()
{
    m_impl->ui->Flush();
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

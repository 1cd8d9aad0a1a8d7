/*
 * Wraps an offscreen RGBA8 texture, an optional depth renderbuffer and the framebuffer joining
 * them, sized once and released together. The factory hands back a complete image or null, and the
 * destructor also cleans up a half-built one. Drawing is passed on to the Renderer, while reading
 * copies the pixels back to the CPU. Building and reading both end with framebuffer 0 bound, so a
 * caller's own binding is not kept.
 */
#include "engine/render/RenderImage.h"

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/detail/Gl.h"

namespace dr {

std::unique_ptr<RenderImage> RenderImage::Create(Renderer& renderer, int width, int height, bool withDepth)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        Log::Error("RenderImage: cannot make a " + size + " image (sizes are 1..16384 pixels)");
        return nullptr;
    }
    std::unique_ptr<RenderImage> img(new RenderImage());
    img->m_renderer = &renderer;
    img->m_width = width;
    img->m_height = height;
    glGenTextures(1, &img->m_color);
    glBindTexture(GL_TEXTURE_2D, img->m_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 is allocated, and GL's default minifying filter wants mipmaps, so without this
    // the texture would be incomplete. Linear filtering also smooths a source stretched to another
    // size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &img->m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, img->m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    glGenFramebuffers(1, &img->m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, img->m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, img->m_color, 0);
    if (withDepth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, img->m_depth);
    // The status is that of the framebuffer bound now, so it is read before unbinding.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("RenderImage: cannot make a " + size + " image (framebuffer status " + std::to_string(status) + ")");
        return nullptr; // the destructor releases what was made
    }
    detail::CheckGl("RenderImage::Create");
    return img;
}

RenderImage::~RenderImage()
{
    // Names start at 0 and stay so for steps Create did not reach or skipped, such as m_depth
    // without a depth buffer.
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
    if (m_color) glDeleteTextures(1, &m_color);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
}

void RenderImage::Blit(const RenderImage& source, const Material* material)
{
    m_renderer->Blit(source, *this, material);
}

Bitmap RenderImage::Read() const
{
    Bitmap img;
    img.width = m_width;
    img.height = m_height;
    // Four bytes per pixel and no row padding: a 3 x 2 image takes 24 bytes.
    img.pixels.resize(size_t(m_width) * m_height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    detail::CheckGl("RenderImage::Read");
    img.FlipRows(); // GL's first row is the bottom one
    return img;
}

} // namespace dr

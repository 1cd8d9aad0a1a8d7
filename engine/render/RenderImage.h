#pragma once
// A view's color image on the GPU: what a camera has just rendered, or a scratch image of the
// same size that an after-render hook draws into. Component::OnAfterRender(source, destination)
// receives two of these; a hook turns the camera's picture into what lands on the screen with
//
//     destination.Blit(source, material.get());  // `material`: a Post-kind material
//
// Images are made and pooled by the Renderer (Renderer::RenderView, Renderer::ScratchImage) and
// stay valid until the renderer is destroyed, but their content only means something during the
// camera pass that handed them out (step 6 of the frame). Needs the render context current.
#include <cstdint>
#include <memory>

#include "engine/render/Bitmap.h"

namespace dr {

class Material;
class Renderer;

class RenderImage {
public:
    // A width x height RGBA8 image (with a depth buffer when `withDepth`); nullptr with the
    // reason logged when the GPU refuses it. Sizes are pixels, 1..16384.
    static std::unique_ptr<RenderImage> Create(Renderer& renderer, int width, int height, bool withDepth);
    ~RenderImage();
    RenderImage(const RenderImage&) = delete;
    RenderImage& operator=(const RenderImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The renderer that owns the image: hooks make their materials with it
    // (GetRenderer().CreateMaterial("scanlines", ShaderKind::Post)).
    Renderer& GetRenderer() const { return *m_renderer; }

    // Draws `source` over the whole of this image through a Post-kind material: the source is
    // bound as _MainTex, _ScreenSize is this image's size, _Time the frame's time. A null
    // material copies. A source of another size is stretched. Blitting an image into itself is
    // refused (logged).
    void Blit(const RenderImage& source, const Material* material = nullptr);

    // True once something was drawn into the image since the renderer last handed it out; the
    // camera pass shows a hook's destination only when the hook drew into it.
    bool Drawn() const { return m_drawn; }
    void SetDrawn(bool drawn) { m_drawn = drawn; }

    // The image's pixels, rows top first (tests and debugging; slow: it waits for the GPU).
    Bitmap Read() const;

    // GL names; for the renderer's own use.
    uint32_t Framebuffer() const { return m_fbo; }
    uint32_t ColorTexture() const { return m_color; }

private:
    RenderImage() = default;
    Renderer* m_renderer = nullptr;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_fbo = 0;
    uint32_t m_color = 0;
    uint32_t m_depth = 0;
    bool m_drawn = false;
};

} // namespace dr

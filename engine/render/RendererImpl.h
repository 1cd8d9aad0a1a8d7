#pragma once
// Private to engine/render: the owner behind Renderer, which wires its jobs together: the
// shader cache, the text faces, the UI batch, the flashlight's shadow pass and the view pass
// (each in its own header), plus what the frame itself holds (the view images, the post
// passes, the brightness curve, the render scale, the counts and the screenshot asked for).
#include "engine/render/Renderer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderContext.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/ShadowPass.h"
#include "engine/render/TextFaces.h"
#include "engine/render/UiBatch.h"
#include "engine/render/ViewPass.h"
#include "engine/render/detail/DepthShaders.h"
#include "engine/render/detail/GlState.h"

namespace dr {

struct Renderer::Impl {
    RenderContext* context = nullptr;
    Renderer* self = nullptr;
    FrameStats stats;
    detail::OnceLog log;
    std::shared_ptr<Texture> white;
    std::unique_ptr<ShaderCache> shaders;
    std::shared_ptr<Shader> lit, copy; // the default surface shader (loaded early), the plain post pass
    std::shared_ptr<Shader> straightCopy; // the copy without the brightness curve (while it is 1)
    TextFaces text;
    std::unique_ptr<UiBatch> ui;
    detail::DepthShaders depth;
    std::unique_ptr<ShadowPass> shadow;
    std::unique_ptr<ViewPass> view;

    // View images by (width, height, slot): slot 0 a camera's render, slot 1 its hooks' scratch.
    struct PooledImage {
        std::unique_ptr<RenderImage> image;
        int slot = 0;
        uint64_t lastUse = 0;
    };
    uint64_t imageUses = 0;
    std::vector<PooledImage> images;
    uint32_t emptyVao = 0; // the post passes' full-screen triangle has no attributes

    float time = 0.0f;
    float brightness = 1.0f;  // the final curve of PresentView (SetBrightness)
    float renderScale = 1.0f; // SetRenderScale
    RenderScaleGovernor governor;
    bool shortcuts = true;    // SetShadingShortcuts
    bool depthPrepass = true; // with the shortcuts: a view's static geometry drawn into depth first
    std::string pendingScreenshot;

    ~Impl();

    glm::ivec2 Screen() const { return glm::max(context->Size(), glm::ivec2(1)); }
    // The offscreen image for a view of this size: reused while the size stays the same. A few are
    // kept so split screens and picture-in-picture cameras do not reallocate every frame.
    RenderImage* ImageFor(int w, int h, int slot);
    // A full-viewport post pass: `sourceTexture` through the shader into the bound framebuffer.
    // `brightness` feeds _Brightness where the shader has it (the copy shader's final curve);
    // passes between images keep 1 so the curve is applied once, on the way to the screen.
    void PostPass(const Shader& shader, const Material* material, uint32_t sourceTexture, int w, int h,
                  float brightness = 1.0f);
    // The shader a post material draws with; the copy shader (logged once) for a material of
    // another kind, and for none.
    std::shared_ptr<Shader> PostShaderOf(const Material*& material);
    // The camera's viewport in screen pixels: x0, y0, width, height.
    glm::ivec4 ViewportPixels(const ViewCamera& camera) const;
};

} // namespace dr

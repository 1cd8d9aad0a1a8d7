#pragma once
// Private to engine/render: a camera's 3D picture drawn into an image. The items it sees (by
// layer and bounds; a static batch's parts one by one) are lit by the ambient term, the
// flashlight (shadowed by the ShadowPass) and the point lights that reach nearest the camera
// (at most kMaxPointLights). Opaque items first, then blended ones far to near.
// With the shading shortcuts the picture stays the same and costs less: the static geometry's
// depth first (the depth pre-pass), opaque items near to far, each lit only by the point lights
// whose range touches its bounds (neighbouring parts drawn together while those are at most
// kMaxItemLights), through its shader compiled for exactly that many lights where the shader
// allows it (Shader::HasPointLightVariants). Without them every item is lit by all of the view's point lights and the
// opaque items are grouped by shader and material: the plain reference the tests compare with.
// The view's values go into uniform blocks once per view (see assets/shaders/lit.frag); shaders
// written without them get plain uniforms, set once per shader per view. Needs the GL context
// current from construction to destruction.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/Renderer.h"

namespace dr {

class ShaderCache;
class ShadowPass;
namespace detail {
struct DepthShaders;
class OnceLog;
} // namespace detail

class ViewPass {
public:
    ViewPass();
    ~ViewPass();
    ViewPass(const ViewPass&) = delete;
    ViewPass& operator=(const ViewPass&) = delete;

    // What a view is drawn with besides its camera, items and lights.
    struct Context {
        float time = 0.0f;         // seconds, for _Time
        bool shortcuts = true;     // the shading shortcuts (above)
        bool depthPrepass = true;  // with the shortcuts: the static geometry's depth first
        const Texture* white = nullptr; // what an empty texture slot samples
        // With the shortcuts: where an object's shader is found compiled for its own point lights.
        ShaderCache* shaders = nullptr;
        const detail::DepthShaders* depth = nullptr;
        ShadowPass* shadow = nullptr;
        FrameStats* stats = nullptr;
        detail::OnceLog* log = nullptr; // a material with the wrong kind of shader, said once
    };
    // Draws into `target` (its whole size) what `camera` sees, for a viewport of shape `aspect`
    // (the image may be drawn at a lower render scale). Leaves the screen's framebuffer bound
    // and the screen-sized viewport (`screen`) set.
    void Draw(RenderImage& target, const ViewCamera& camera, float aspect, std::span<const DrawItem> items,
              const Lighting& lighting, const Context& context, glm::ivec2 screen);

private:
    void FillLights(const ViewCamera& camera, const Lighting& lighting, float aspect, const ShadowPass& shadow);
    void ApplyView(Shader& s, const Mat4& viewProj, const ViewCamera& camera, const Lighting& lighting,
                   const std::vector<const PointLight*>& points, float aspect, const Context& context);

    uint32_t m_viewBlock = 0, m_lightsBlock = 0, m_itemLightsBlock = 0;
    int m_blockAlignment = 256; // GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    std::vector<uint8_t> m_itemLights; // the view's "ItemLights" blocks, one per drawn run
    uint64_t m_viewStamp = 0;          // counts views: shaders' plain uniforms are set once per view
};

} // namespace dr

#pragma once
// Private to engine/render: the flashlight's shadow map. For each view, the depth of every opaque
// surface item in the light's cone (in the camera's layers), seen from the light, into a 1024²
// depth texture that lit.frag compares against (one filtered lookup). Faces are not culled, so
// a single-sided wall blocks the light from either side. A map may be kept from the view before:
// when the light's matrix and every caster (mesh, place, pose) are the same, it is not drawn
// again. Needs the GL context current from construction to destruction.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/Renderer.h"

namespace dr {

namespace detail {
struct DepthShaders;
}

class ShadowPass {
public:
    static constexpr int kSize = 1024; // texels per side
    static constexpr int kUnit = 8;    // the texture unit lit.frag samples it from

    // `depth` must outlive the pass.
    explicit ShadowPass(const detail::DepthShaders& depth);
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // Makes the map for a view of `camera` (viewport aspect `aspect`) lit by `spot`: drawn, or
    // kept when `keep` is set and nothing it holds changed. Leaves the map's framebuffer bound
    // when it drew. Afterwards On() says whether the view is shadowed at all (a light that is
    // off or casts no shadows: not).
    void Prepare(const ViewCamera& camera, float aspect, std::span<const DrawItem> items, const SpotLight& spot,
                 bool keep, FrameStats& stats);
    // The next Prepare draws the map whatever it held.
    void Forget() { m_key.clear(); }

    bool On() const { return m_on; }
    // World -> the map's clip space (lit.frag turns it into texture and depth coordinates).
    const Mat4& Matrix() const { return m_matrix; }
    uint32_t Texture() const { return m_texture; }

private:
    const detail::DepthShaders& m_depth;
    uint32_t m_framebuffer = 0, m_texture = 0;
    uint32_t m_viewBlock = 0; // the light's "View" block while drawing the map
    Mat4 m_matrix{1.0f};
    bool m_on = false;
    // What the map holds: the light's matrix and every caster drawn into it (mesh serial, part,
    // model matrix, joints), compared with the next view's.
    std::vector<uint32_t> m_key;
};

} // namespace dr

/*
 * Draws the depth of a scene as a spot light sees it and keeps the light's matrix for later
 * lookups. Prepare first gathers the visible runs of the casting items and writes what shapes the
 * map into a key of 32-bit words. It then returns early if the key matches the last one, or draws
 * the gathered runs. A framebuffer of 0 after construction makes Prepare leave the view
 * unshadowed.
 */
#include "engine/render/ShadowPass.h"

#include <bit>

#include "engine/core/Log.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/detail/Culling.h"
#include "engine/render/detail/DepthShaders.h"
#include "engine/render/detail/GlState.h"
#include "engine/render/detail/SpotCone.h"

namespace dr {

ShadowPass::ShadowPass(const detail::DepthShaders& depth) : m_depth(depth)
{
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup now returns the result of comparing a reference depth with the stored one, 1 where
    // the reference is less or equal, rather than the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_texture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: the shadow map framebuffer is incomplete; the flashlight casts no shadows");
        glDeleteFramebuffers(1, &m_framebuffer);
        m_framebuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenBuffers(1, &m_viewBlock);
}

ShadowPass::~ShadowPass()
{
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture) glDeleteTextures(1, &m_texture);
    if (m_viewBlock) glDeleteBuffers(1, &m_viewBlock);
}

void ShadowPass::Prepare(const ViewCamera& camera, float aspect, std::span<const DrawItem> items, const SpotLight& spot,
                         bool keep, FrameStats& stats)
{
    using namespace detail;
    m_on = false;
    if (!m_framebuffer || !m_depth.Usable() || !spot.enabled || !spot.castShadows || spot.intensity <= 0.0f ||
        spot.range <= 0.0f || glm::length(spot.direction) <= 0.0f)
        return;
    // The cone reaches as far as the spill does, up to 65 degrees off the axis (or just past a
    // wider beam); the spill beyond that is not shadowed.
    const SpotCone cone = ConeOf(spot, camera.fieldOfView, aspect);
    ViewCamera eye;
    eye.position = spot.position;
    // An up vector nearly parallel to the direction would leave the roll undefined, so an almost
    // vertical light takes kForward instead.
    eye.rotation = LookRotation(cone.direction, std::abs(cone.direction.y) > 0.99f ? kForward : kUp);
    // Half the angle is the larger of the capped spill and the beam plus 3 degrees. Spill 80 with
    // beam 20 gives max(65, 23) = 65, so 130 degrees; a beam of 70 gives 73, so 146. The cap of 89
    // keeps the whole at 178, inside the 179 that Projection allows.
    eye.fieldOfView = 2.0f * std::max(std::min(cone.spillAngle, 65.0f), std::min(cone.outer + 3.0f, 89.0f));
    eye.nearPlane = 0.05f;
    eye.farPlane = std::max(spot.range, 0.1f);
    const Mat4 lightViewProj = eye.Projection(1.0f) * eye.View();
    const auto lightPlanes = FrustumPlanes(lightViewProj);
    struct Caster {
        const DrawItem* item;
        int first, count;
    };
    std::vector<Caster> casters;
    std::vector<Run> runs;
    std::vector<uint32_t> key;
    // Bit patterns go in the key, so the comparison is exact: even 0.0 and -0.0 count as a change.
    auto keyFloats = [&](const float* f, size_t n) {
        for (size_t i = 0; i < n; ++i) key.push_back(std::bit_cast<uint32_t>(f[i]));
    };
    const float slopeBias = std::max(spot.shadowSlopeBias, 0.0f), depthBias = std::max(spot.shadowDepthBias, 0.0f);
    keyFloats(glm::value_ptr(lightViewProj), 16);
    keyFloats(&slopeBias, 1);
    keyFloats(&depthBias, 1);
    for (const DrawItem& item : items) {
        if (!item.mesh || !item.depth || !(LayerBit(item.layer) & camera.cullingMask)) continue;
        if (item.material &&
            (item.material->blend != BlendMode::Opaque || item.material->GetShader()->Kind() != ShaderKind::Surface))
            continue;
        VisibleRuns(lightPlanes, item, runs);
        for (const Run& r : runs) {
            casters.push_back({&item, r.first, r.count});
            key.push_back(uint32_t(r.first));
            key.push_back(uint32_t(r.count));
        }
        // An item with no run in the cone adds nothing to the key, so moving about outside it
        // causes no redraw.
        if (runs.empty()) continue;
        key.push_back(uint32_t(item.mesh->Serial()));
        key.push_back(uint32_t(item.mesh->Serial() >> 32));
        keyFloats(glm::value_ptr(item.model), 16);
        if (item.joints && item.jointCount > 0)
            keyFloats(glm::value_ptr(item.joints[0]), size_t(std::min(item.jointCount, kMaxSkinJoints)) * 16);
    }
    // Set before the early return below, because a reused map needs its matrix and On() just as a
    // new one does.
    m_matrix = lightViewProj;
    m_on = true;
    if (keep && key == m_key) {
        ++stats.shadowMapsReused;
        return;
    }
    ++stats.shadowMapsDrawn;
    // Without keep an empty key is stored. A new key has at least 18 words (16 for the matrix, 2
    // for the biases), so the next Prepare cannot match it and draws again.
    m_key = keep ? std::move(key) : std::vector<uint32_t>{};
    FillBuffer(m_viewBlock, glm::value_ptr(lightViewProj), sizeof(Mat4));
    glBindBufferBase(GL_UNIFORM_BUFFER, ShaderCache::kViewBinding, m_viewBlock);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Depth writes must be on before the clear, since glClear obeys the depth mask.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(slopeBias, depthBias);
    glDisable(GL_CULL_FACE); // single-sided walls must block the light from either side
    glDisable(GL_BLEND);
    // Skinned items cast the shadow of their pose: the same depth pass through the skinned
    // vertex stage.
    const Shader* bound = nullptr;
    for (const Caster& c : casters) {
        const Shader& d = m_depth.For(*c.item);
        if (bound != &d) {
            bound = &d;
            glUseProgram(d.Program());
            if (int loc = d.Location("u_ViewProj"); loc >= 0)
                glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        }
        DepthShaders::Draw(d, *c.item, c.first, c.count);
        ++stats.shadowDrawCalls;
    }
    glBindVertexArray(0);
    // The offset would otherwise shift the depth of later filled draws. The viewport, the
    // framebuffer and the View binding are not restored here, so the next pass must set its own.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace dr

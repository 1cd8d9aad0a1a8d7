#include "engine/render/ViewPass.h"

#include <algorithm>
#include <cstring>

#include "engine/render/ShaderCache.h"
#include "engine/render/ShadowPass.h"
#include "engine/render/detail/Culling.h"
#include "engine/render/detail/DepthShaders.h"
#include "engine/render/detail/GlState.h"
#include "engine/render/detail/SpotCone.h"

namespace dr {

namespace {

// The "Lights" block (lit.frag's layout, std140).
struct LightsBlock {
    Vec4 cameraPos, ambient, spotPos, spotDir, spotColour, spotCone, spotMore, spotShadow, fogColour;
    Mat4 shadowMatrix;
};

// "ItemLights" (lit.frag, std140): one per drawn run, at a multiple of the block alignment.
struct ItemLightsBlock {
    int count[4];
    Vec4 pointPos[kMaxPointLights], pointColour[kMaxPointLights];
};

} // namespace

ViewPass::ViewPass()
{
    glGenBuffers(1, &m_viewBlock);
    glGenBuffers(1, &m_lightsBlock);
    glGenBuffers(1, &m_itemLightsBlock);
    GLint alignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    m_blockAlignment = std::max<GLint>(alignment, 16);
}

ViewPass::~ViewPass()
{
    for (GLuint b : {m_viewBlock, m_lightsBlock, m_itemLightsBlock})
        if (b) glDeleteBuffers(1, &b);
}

void ViewPass::FillLights(const ViewCamera& cam, const Lighting& lighting, float aspect, const ShadowPass& shadow)
{
    const SpotLight& spot = lighting.flashlight;
    const detail::SpotCone cone = detail::ConeOf(spot, cam.fieldOfView, aspect);
    LightsBlock b{};
    b.cameraPos = Vec4(cam.position, 1.0f);
    b.ambient = Vec4(SrgbToLinear(lighting.ambient), 0.0f);
    b.spotPos = Vec4(spot.position, 1.0f);
    b.spotDir = Vec4(cone.direction, 0.0f);
    b.spotColour = Vec4(cone.on ? SrgbToLinear(spot.color) * spot.intensity : Vec3(0.0f), 0.0f);
    b.spotCone = Vec4(std::max(spot.range, 1e-3f), std::cos(glm::radians(cone.inner)), std::cos(glm::radians(cone.outer)),
                      std::cos(glm::radians(cone.spillAngle)));
    b.spotMore = Vec4(std::clamp(spot.spill, 0.0f, 1.0f), shadow.On() ? 1.0f : 0.0f, std::max(lighting.fogDensity, 0.0f),
                      std::max(spot.falloff, 0.0f));
    b.spotShadow = Vec4(std::max(spot.shadowNormalBias, 0.0f), 0.0f, 0.0f, 0.0f);
    b.fogColour = Vec4(SrgbToLinear(lighting.fogColor), 0.0f);
    b.shadowMatrix = shadow.Matrix();
    detail::FillBuffer(m_lightsBlock, &b, sizeof b);
    glBindBufferBase(GL_UNIFORM_BUFFER, ShaderCache::kLightsBinding, m_lightsBlock);
}

// The plain uniforms of shaders written without the blocks (a designer's own shader, the
// fallback); the blocks' shaders have none of these names, so for them this only binds the
// shadow map.
void ViewPass::ApplyView(Shader& s, const Mat4& viewProj, const ViewCamera& cam, const Lighting& lighting,
                         const std::vector<const PointLight*>& points, float aspect, const Context& ctx)
{
    using detail::SetFloat;
    using detail::SetVec;
    if (s.viewStamp == m_viewStamp) return;
    s.viewStamp = m_viewStamp;
    if (int loc = s.Location("u_ViewProj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
    SetVec(s, "u_CameraPos", cam.position);
    SetFloat(s, "_Time", ctx.time);
    SetVec(s, "u_Ambient", SrgbToLinear(lighting.ambient));
    const SpotLight& spot = lighting.flashlight;
    const detail::SpotCone cone = detail::ConeOf(spot, cam.fieldOfView, aspect);
    SetVec(s, "u_SpotPos", spot.position);
    SetVec(s, "u_SpotDir", cone.direction);
    SetVec(s, "u_SpotColour", cone.on ? SrgbToLinear(spot.color) * spot.intensity : Vec3(0.0f));
    SetFloat(s, "u_SpotRange", std::max(spot.range, 1e-3f));
    SetFloat(s, "u_SpotCosInner", std::cos(glm::radians(cone.inner)));
    SetFloat(s, "u_SpotCosOuter", std::cos(glm::radians(cone.outer)));
    SetFloat(s, "u_SpotCosSpill", std::cos(glm::radians(cone.spillAngle)));
    SetFloat(s, "u_SpotSpill", std::clamp(spot.spill, 0.0f, 1.0f));
    SetFloat(s, "u_SpotFalloff", std::max(spot.falloff, 0.0f));
    SetFloat(s, "u_ShadowNormalBias", std::max(spot.shadowNormalBias, 0.0f));
    if (int loc = s.Location("u_ShadowMap"); loc >= 0) {
        glActiveTexture(GLenum(GL_TEXTURE0 + ShadowPass::kUnit));
        glBindTexture(GL_TEXTURE_2D, ctx.shadow->Texture());
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(loc, ShadowPass::kUnit);
    }
    SetFloat(s, "u_ShadowOn", ctx.shadow->On() ? 1.0f : 0.0f);
    if (int loc = s.Location("u_ShadowMatrix"); loc >= 0)
        glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(ctx.shadow->Matrix()));
    if (int loc = s.Location("u_ShadowTexel"); loc >= 0)
        glUniform2f(loc, 1.0f / ShadowPass::kSize, 1.0f / ShadowPass::kSize);
    Vec3 pos[kMaxPointLights], col[kMaxPointLights];
    float range[kMaxPointLights];
    for (int i = 0; i < kMaxPointLights; ++i) {
        const bool on = size_t(i) < points.size();
        pos[i] = on ? points[size_t(i)]->position : Vec3(0.0f);
        col[i] = on ? SrgbToLinear(points[size_t(i)]->color) * points[size_t(i)]->intensity : Vec3(0.0f);
        range[i] = on ? std::max(points[size_t(i)]->range, 1e-3f) : 1.0f;
    }
    if (int loc = s.Location("u_PointPos[0]"); loc >= 0) glUniform3fv(loc, kMaxPointLights, &pos[0].x);
    if (int loc = s.Location("u_PointColour[0]"); loc >= 0) glUniform3fv(loc, kMaxPointLights, &col[0].x);
    if (int loc = s.Location("u_PointRange[0]"); loc >= 0) glUniform1fv(loc, kMaxPointLights, range);
    if (int loc = s.Location("u_PointCount"); loc >= 0)
        glUniform1i(loc, int(std::min(points.size(), size_t(kMaxPointLights))));
    SetVec(s, "u_FogColour", SrgbToLinear(lighting.fogColor));
    SetFloat(s, "u_FogDensity", std::max(lighting.fogDensity, 0.0f));
}

void ViewPass::Draw(RenderImage& target, const ViewCamera& camera, float aspect, std::span<const DrawItem> items,
                    const Lighting& lighting, const Context& ctx, glm::ivec2 screen)
{
    using namespace detail;
    FrameStats& stats = *ctx.stats;
    ++m_viewStamp;
    const Mat4 view = camera.View();
    const Mat4 viewProj = camera.Projection(aspect) * view;
    const auto planes = FrustumPlanes(viewProj);

    // The flashlight's shadow map first (it has a framebuffer of its own); with the shortcuts a
    // map drawn from the same light matrix and the same casters in the same places is kept.
    ctx.shadow->Prepare(camera, aspect, items, lighting.flashlight, ctx.shortcuts, stats);

    const int w = target.Width(), h = target.Height();
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(camera.clearColor.x, camera.clearColor.y, camera.clearColor.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // see Mesh.h: clockwise seen from the front in our left-handed frame

    // The point lights that reach nearest the camera, of those whose reach touches the view (each
    // one costs every lit pixel of the items it reaches).
    std::vector<const PointLight*> points;
    for (const PointLight& p : lighting.pointLights) {
        if (p.range <= 0.0f || p.intensity <= 0.0f) continue;
        bool reaches = true;
        for (const Vec4& pl : planes) reaches = reaches && glm::dot(Vec3(pl), p.position) + pl.w >= -p.range;
        if (reaches) points.push_back(&p);
    }
    std::sort(points.begin(), points.end(), [&](const PointLight* a, const PointLight* b) {
        return glm::distance(a->position, camera.position) - a->range < glm::distance(b->position, camera.position) - b->range;
    });
    if (points.size() > size_t(kMaxPointLights)) points.resize(kMaxPointLights);

    // The view's blocks, once.
    FillBuffer(m_viewBlock, glm::value_ptr(viewProj), sizeof(Mat4));
    glBindBufferBase(GL_UNIFORM_BUFFER, ShaderCache::kViewBinding, m_viewBlock);
    FillLights(camera, lighting, aspect, *ctx.shadow);

    struct Visible {
        const DrawItem* item;
        const Shader* shader;
        float depth;   // view-space z of the item's origin (blended: far to near)
        float nearest; // distance from the camera to the item's world box (opaque: near to far)
        int lights[kMaxPointLights];
        int lightCount;
        int first, count; // the indices drawn
        size_t lightsAt;  // its block in the item lights buffer
    };
    std::vector<Visible> opaque, blended, depthOnly;
    std::vector<Run> runs;
    const auto fallback = Shader::Fallback(ShaderKind::Surface);
    for (const DrawItem& item : items) {
        if (!item.color && !item.depth) continue;
        // Parts one by one: each gets the lights of its own box; neighbours lit alike are drawn
        // together below.
        if (item.mesh && (LayerBit(item.layer) & camera.cullingMask)) VisibleRuns(planes, item, runs, false);
        else runs.clear();
        if (runs.empty()) {
            if (item.color) ++stats.culled;
            continue;
        }
        const Shader* shader = item.material ? item.material->GetShader().get() : fallback.get();
        if (shader->Kind() != ShaderKind::Surface) {
            ctx.log->Write(LogLevel::Error, "Renderer: material with the " + shader->Name() +
                                                " shader is not a surface shader; drawn with the fallback");
            shader = fallback.get();
        }
        for (const Run& run : runs) {
            Visible v{&item, shader, (view * item.model[3]).z, 0.0f, {}, 0, run.first, run.count, 0};
            Vec3 centre, extent;
            WorldBox(item.model, run.bmin, run.bmax, centre, extent);
            v.nearest = glm::length(glm::max(glm::abs(camera.position - centre) - extent, Vec3(0.0f)));
            if (!item.color) {
                if (!depthOnly.empty() && depthOnly.back().item == &item &&
                    depthOnly.back().first + depthOnly.back().count == v.first) {
                    depthOnly.back().count += v.count;
                    depthOnly.back().nearest = std::min(depthOnly.back().nearest, v.nearest);
                } else {
                    depthOnly.push_back(v);
                }
                continue;
            }
            if (!ctx.shortcuts) {
                for (size_t i = 0; i < points.size(); ++i) v.lights[v.lightCount++] = int(i);
            } else {
                // The lights whose range touches the box: the others add nothing to its pixels
                // (a light fades to 0 at its range). Usually a few; a box that more than
                // kMaxItemLights reach keeps them all (a part is not cut further, and the picture
                // must not lose a light), and is not joined with its neighbours below.
                int n = 0;
                for (size_t i = 0; i < points.size(); ++i) {
                    const PointLight& p = *points[i];
                    const float d = glm::length(glm::max(glm::abs(p.position - centre) - extent, Vec3(0.0f)));
                    if (d < p.range) v.lights[n++] = int(i);
                }
                v.lightCount = n;
            }
            const bool isBlended = item.material && item.material->blend != BlendMode::Opaque;
            std::vector<Visible>& list = isBlended ? blended : opaque;
            if (!list.empty()) {
                // The next part of the same item joins the run before it when the lights of both
                // together are still few enough.
                Visible& last = list.back();
                if (last.item == &item && last.first + last.count == v.first) {
                    int both[2 * kMaxPointLights];
                    const int n = int(std::set_union(last.lights, last.lights + last.lightCount, v.lights,
                                                     v.lights + v.lightCount, both) -
                                      both);
                    if (n <= (ctx.shortcuts ? kMaxItemLights : kMaxPointLights)) {
                        std::copy(both, both + n, last.lights);
                        last.lightCount = n;
                        last.count += v.count;
                        last.nearest = std::min(last.nearest, v.nearest);
                        continue;
                    }
                }
            }
            list.push_back(v);
        }
    }
    if (ctx.shortcuts) {
        // Near to far: what a near wall hides is rejected by the depth test before it is shaded.
        std::stable_sort(opaque.begin(), opaque.end(), [](const Visible& a, const Visible& b) {
            return a.nearest < b.nearest;
        });
    } else {
        // Grouped by shader then material (fewer state changes).
        std::sort(opaque.begin(), opaque.end(), [](const Visible& a, const Visible& b) {
            if (a.shader != b.shader) return a.shader < b.shader;
            return a.item->material < b.item->material;
        });
    }
    std::sort(blended.begin(), blended.end(), [](const Visible& a, const Visible& b) { return a.depth > b.depth; });

    // Each run's point lights, one block each, in one buffer for the view.
    const size_t align = size_t(m_blockAlignment);
    const size_t stride = (sizeof(ItemLightsBlock) + align - 1) / align * align;
    m_itemLights.assign(stride * std::max<size_t>(opaque.size() + blended.size(), 1), 0);
    size_t at = 0;
    for (std::vector<Visible>* list : {&opaque, &blended})
        for (Visible& v : *list) {
            ItemLightsBlock b{};
            b.count[0] = v.lightCount;
            for (int i = 0; i < v.lightCount; ++i) {
                const PointLight& p = *points[size_t(v.lights[i])];
                b.pointPos[i] = Vec4(p.position, std::max(p.range, 1e-3f));
                b.pointColour[i] = Vec4(SrgbToLinear(p.color) * p.intensity, 0.0f);
            }
            std::memcpy(m_itemLights.data() + at, &b, sizeof b);
            v.lightsAt = at;
            at += stride;
        }
    glBindBuffer(GL_UNIFORM_BUFFER, m_itemLightsBlock);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(m_itemLights.size()), m_itemLights.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    if (ctx.depthPrepass && ctx.shortcuts) {
        // Depth first, then each pixel is shaded once (by the surface that stays in front).
        std::stable_sort(depthOnly.begin(), depthOnly.end(), [](const Visible& a, const Visible& b) {
            return a.nearest < b.nearest;
        });
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        const Shader* bound = nullptr;
        // The static geometry only (merged across looks, a few calls): the walls, floors and
        // furniture that hide most of what is behind them; the moving items are drawn as usual.
        for (const Visible& v : depthOnly) {
            if (v.shader->OwnVertexStage()) continue;
            const Shader& d = ctx.depth->For(*v.item);
            if (bound != &d) {
                bound = &d;
                glUseProgram(d.Program());
                if (int loc = d.Location("u_ViewProj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
            }
            ApplyCull(v.item->material ? v.item->material->cull : CullMode::Back);
            DepthShaders::Draw(d, *v.item, v.first, v.count);
            ++stats.depthDrawCalls;
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    const Shader* bound = nullptr;
    const Material* applied = nullptr;
    bool first = true;
    auto draw = [&](const Visible& v) {
        const Material* mat = v.item->material && v.item->material->GetShader().get() == v.shader ? v.item->material : nullptr;
        // The object's own number of point lights compiled in: no pixel pays for a loop over the
        // view's lights (a software rasterizer runs every branch of it).
        const Shader* program =
            ctx.shortcuts && ctx.shaders ? &ctx.shaders->PointLightVariant(*v.shader, v.lightCount) : v.shader;
        Shader& s = const_cast<Shader&>(*program);
        if (bound != program) {
            glUseProgram(s.Program());
            bound = program;
            first = true;
        }
        ApplyView(s, viewProj, camera, lighting, points, aspect, ctx);
        if (first || applied != mat) {
            ApplyParams(s, mat, *ctx.white);
            ApplyState(mat ? mat : v.item->material);
            applied = mat;
            first = false;
        }
        if (int loc = s.Location("u_Model"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(v.item->model));
        if (int loc = s.Location("u_NormalMatrix"); loc >= 0) {
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(v.item->model)));
            glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(nm));
        }
        glBindBufferRange(GL_UNIFORM_BUFFER, ShaderCache::kItemLightsBinding, m_itemLightsBlock, GLintptr(v.lightsAt),
                          GLsizeiptr(sizeof(ItemLightsBlock)));
        if (v.item->joints && v.item->jointCount > 0)
            if (int loc = s.Location("u_Joints[0]"); loc >= 0)
                glUniformMatrix4fv(loc, std::min(v.item->jointCount, kMaxSkinJoints), GL_FALSE,
                                   glm::value_ptr(v.item->joints[0]));
        glBindVertexArray(v.item->mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, v.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(size_t(v.first) * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.itemLights += v.lightCount;
        stats.triangles += v.count / 3;
    };
    for (const Visible& v : opaque) draw(v);
    for (const Visible& v : blended) draw(v);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    CheckGl("Renderer::RenderView");
    target.SetDrawn(true);
}

} // namespace dr

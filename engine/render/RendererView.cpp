// The 3D pass: culled, lit draws of a view into an image, and presenting it.
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>

#include "engine/render/RenderScale.h"

namespace dr {

namespace {

// Planes (normal.xyz, offset.w) of the view volume; a point p is inside when dot(n, p) + w >= 0
// for all six.
std::array<Vec4, 6> FrustumPlanes(const Mat4& m)
{
    auto row = [&](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    std::array<Vec4, 6> p = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                             row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    for (Vec4& plane : p) plane /= std::max(glm::length(Vec3(plane)), 1e-12f);
    return p;
}

bool BoxVisible(const std::array<Vec4, 6>& planes, const Mat4& model, const Vec3& bmin, const Vec3& bmax)
{
    const Vec3 localCentre = (bmin + bmax) * 0.5f;
    const Vec3 localExtent = (bmax - bmin) * 0.5f;
    const Vec3 centre = Vec3(model * Vec4(localCentre, 1.0f));
    const glm::mat3 m(model);
    // World-space half extents of the transformed box's bounding box.
    const Vec3 extent = glm::abs(m[0]) * localExtent.x + glm::abs(m[1]) * localExtent.y + glm::abs(m[2]) * localExtent.z;
    for (const Vec4& pl : planes) {
        const Vec3 n(pl);
        if (glm::dot(n, centre) + pl.w + glm::dot(glm::abs(n), extent) < 0.0f) return false;
    }
    return true;
}

// The world-space box around a local box moved by `model`.
void WorldBox(const Mat4& model, const Vec3& bmin, const Vec3& bmax, Vec3& centre, Vec3& extent)
{
    const Vec3 localExtent = (bmax - bmin) * 0.5f;
    centre = Vec3(model * Vec4((bmin + bmax) * 0.5f, 1.0f));
    const glm::mat3 m(model);
    extent = glm::abs(m[0]) * localExtent.x + glm::abs(m[1]) * localExtent.y + glm::abs(m[2]) * localExtent.z;
}

// What of an item a view sees: the whole mesh, or runs of neighbouring visible parts, each
// with its index range and bounds (model space).
struct Run {
    int first, count;
    Vec3 bmin, bmax;
};
void VisibleRuns(const std::array<Vec4, 6>& planes, const DrawItem& item, std::vector<Run>& out, bool merge = true)
{
    out.clear();
    if (!item.parts || item.partCount <= 0) {
        const Vec3 bmin = item.ownBounds ? item.boundsMin : item.mesh->BoundsMin();
        const Vec3 bmax = item.ownBounds ? item.boundsMax : item.mesh->BoundsMax();
        if (BoxVisible(planes, item.model, bmin, bmax)) out.push_back({0, item.mesh->IndexCount(), bmin, bmax});
        return;
    }
    for (int i = 0; i < item.partCount; ++i) {
        const DrawPart& p = item.parts[i];
        if (p.indexCount <= 0 || !BoxVisible(planes, item.model, p.boundsMin, p.boundsMax)) continue;
        if (merge && !out.empty() && out.back().first + out.back().count == p.firstIndex) {
            out.back().count += p.indexCount;
            out.back().bmin = glm::min(out.back().bmin, p.boundsMin);
            out.back().bmax = glm::max(out.back().bmax, p.boundsMax);
        } else {
            out.push_back({p.firstIndex, p.indexCount, p.boundsMin, p.boundsMax});
        }
    }
}

} // namespace

void Renderer::DrawView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting)
{
    if (const RenderImage* image = RenderView(camera, items, lighting)) PresentView(camera, *image);
}

RenderImage* Renderer::RenderView(const ViewCamera& camera, std::span<const DrawItem> items, const Lighting& lighting)
{
    Impl& m = *m_impl;
    m.FlushUi(); // keep painter's order with UI drawn before this view
    const glm::ivec4 px = m.ViewportPixels(camera);
    if (px.z < 1 || px.w < 1) return nullptr;
    // Drawn at the render scale; PresentView stretches the image over the viewport.
    const int w = std::max(1, int(std::lround(float(px.z) * m.renderScale)));
    const int h = std::max(1, int(std::lround(float(px.w) * m.renderScale)));
    RenderImage* target = m.ImageFor(w, h, 0);
    if (!target) return nullptr;
    ++m.stats.views;
    ++m.viewStamp;

    glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    glViewport(0, 0, w, h);
    glDepthMask(GL_TRUE);
    glClearColor(camera.clearColor.x, camera.clearColor.y, camera.clearColor.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // see Mesh.h: clockwise seen from the front in our left-handed frame

    // The viewport's shape, whatever the scale: the picture is the same, only coarser.
    const float aspect = float(px.z) / float(px.w);
    const Mat4 view = camera.View();
    const Mat4 viewProj = camera.Projection(aspect) * view;
    const auto planes = FrustumPlanes(viewProj);

    // The flashlight's shadow map: the depth of every opaque surface item in its cone (in the
    // camera's layers), seen from the light. The cone reaches as far as the spill does, up to
    // 65 degrees off the axis; the spill beyond that is not shadowed. With the shortcuts on, a
    // map drawn from the same light matrix and the same casters in the same places is kept.
    m.shadowOn = false;
    const SpotLight& spot = lighting.flashlight;
    if (m.shadowFbo && m.depth && !m.depth->IsFallback() && spot.enabled && spot.castShadows && spot.intensity > 0.0f &&
        spot.range > 0.0f && glm::length(spot.direction) > 0.0f) {
        const float outer = std::clamp(spot.outerAngle, 0.1f, 89.0f);
        ViewCamera eye;
        eye.position = spot.position;
        eye.rotation = LookRotation(SafeNormalize(spot.direction),
                                    std::abs(SafeNormalize(spot.direction).y) > 0.99f ? kForward : kUp);
        eye.fieldOfView = 2.0f * std::clamp(Impl::SpillAngle(outer, camera.fieldOfView, aspect), outer + 3.0f, 65.0f);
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
        auto keyFloats = [&](const float* f, size_t n) {
            for (size_t i = 0; i < n; ++i) key.push_back(std::bit_cast<uint32_t>(f[i]));
        };
        keyFloats(glm::value_ptr(lightViewProj), 16);
        for (const DrawItem& item : items) {
            if (!item.mesh || !item.depth || !(LayerBit(item.layer) & camera.cullingMask)) continue;
            if (item.material && (item.material->blend != BlendMode::Opaque ||
                                  item.material->GetShader()->Kind() != ShaderKind::Surface))
                continue;
            VisibleRuns(lightPlanes, item, runs);
            for (const Run& r : runs) {
                casters.push_back({&item, r.first, r.count});
                key.push_back(uint32_t(r.first));
                key.push_back(uint32_t(r.count));
            }
            if (runs.empty()) continue;
            key.push_back(uint32_t(item.mesh->Serial()));
            key.push_back(uint32_t(item.mesh->Serial() >> 32));
            keyFloats(glm::value_ptr(item.model), 16);
            if (item.joints && item.jointCount > 0)
                keyFloats(glm::value_ptr(item.joints[0]), size_t(std::min(item.jointCount, kMaxSkinJoints)) * 16);
        }
        if (m.shortcuts && key == m.shadowKey) {
            ++m.stats.shadowMapsReused;
        } else {
            ++m.stats.shadowMapsDrawn;
            m.shadowKey = m.shortcuts ? std::move(key) : std::vector<uint32_t>{};
            Impl::FillBuffer(m.shadowViewUbo, glm::value_ptr(lightViewProj), sizeof(Mat4));
            glBindBufferBase(GL_UNIFORM_BUFFER, Impl::kViewBinding, m.shadowViewUbo);
            glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
            glViewport(0, 0, Impl::kShadowSize, Impl::kShadowSize);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(2.0f, 4.0f);
            glDisable(GL_CULL_FACE); // single-sided walls must block the light from either side
            glDisable(GL_BLEND);
            // Skinned items cast the shadow of their pose: the same depth pass through the
            // skinned vertex stage.
            const Shader* bound = nullptr;
            for (const Caster& c : casters) {
                const DrawItem* item = c.item;
                const Shader& d = m.DepthShaderFor(*item);
                if (bound != &d) {
                    bound = &d;
                    glUseProgram(d.Program());
                    if (int loc = d.Location("u_ViewProj"); loc >= 0)
                        glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(lightViewProj));
                }
                m.DrawDepth(d, *item, c.first, c.count);
                ++m.stats.shadowDrawCalls;
            }
            glBindVertexArray(0);
            glDisable(GL_POLYGON_OFFSET_FILL);
            glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
            glViewport(0, 0, w, h);
        }
        // Clip space -> the map's [0, 1] texture and depth range is done in lit.frag.
        m.shadowMatrix = lightViewProj;
        m.shadowOn = true;
    }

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
    Impl::FillBuffer(m.viewUbo, glm::value_ptr(viewProj), sizeof(Mat4));
    glBindBufferBase(GL_UNIFORM_BUFFER, Impl::kViewBinding, m.viewUbo);
    m.FillLights(camera, lighting, aspect);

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
            if (item.color) ++m.stats.culled;
            continue;
        }
        const Shader* shader = item.material ? item.material->GetShader().get() : fallback.get();
        if (shader->Kind() != ShaderKind::Surface) {
            m.LogOnce(LogLevel::Error, "Renderer: material with the " + shader->Name() +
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
            if (!m.shortcuts) {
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
                // together are still few enough: a light that does not reach a part adds nothing
                // to its pixels (it fades to 0 at its range).
                Visible& last = list.back();
                if (last.item == &item && last.first + last.count == v.first) {
                    int both[2 * kMaxPointLights];
                    const int n = int(std::set_union(last.lights, last.lights + last.lightCount, v.lights,
                                                     v.lights + v.lightCount, both) - both);
                    if (n <= (m.shortcuts ? kMaxItemLights : kMaxPointLights)) {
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
    if (m.shortcuts) {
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
    const size_t stride = (sizeof(Impl::ItemLightsBlock) + size_t(m.uboAlignment) - 1) / size_t(m.uboAlignment) *
                          size_t(m.uboAlignment);
    m.itemLights.assign(stride * std::max<size_t>(opaque.size() + blended.size(), 1), 0);
    size_t at = 0;
    for (std::vector<Visible>* list : {&opaque, &blended})
        for (Visible& v : *list) {
            Impl::ItemLightsBlock b{};
            b.count[0] = v.lightCount;
            for (int i = 0; i < v.lightCount; ++i) {
                const PointLight& p = *points[size_t(v.lights[i])];
                b.pointPos[i] = Vec4(p.position, std::max(p.range, 1e-3f));
                b.pointColour[i] = Vec4(SrgbToLinear(p.color) * p.intensity, 0.0f);
            }
            std::memcpy(m.itemLights.data() + at, &b, sizeof b);
            v.lightsAt = at;
            at += stride;
        }
    glBindBuffer(GL_UNIFORM_BUFFER, m.itemLightsUbo);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(m.itemLights.size()), m.itemLights.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    if (m.depthPrepass && m.shortcuts) {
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
            const Shader& d = m.DepthShaderFor(*v.item);
            if (bound != &d) {
                bound = &d;
                glUseProgram(d.Program());
                if (int loc = d.Location("u_ViewProj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
            }
            const CullMode cull = v.item->material ? v.item->material->cull : CullMode::Back;
            if (cull == CullMode::Off) glDisable(GL_CULL_FACE);
            else {
                glEnable(GL_CULL_FACE);
                glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
            }
            m.DrawDepth(d, *v.item, v.first, v.count);
            ++m.stats.depthDrawCalls;
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    const Shader* bound = nullptr;
    const Material* applied = nullptr;
    bool first = true;
    auto draw = [&](const Visible& v) {
        Shader& s = const_cast<Shader&>(*v.shader);
        const Material* mat = v.item->material && v.item->material->GetShader().get() == v.shader ? v.item->material : nullptr;
        if (bound != v.shader) {
            glUseProgram(s.Program());
            bound = v.shader;
            first = true;
        }
        m.ApplyView(s, viewProj, camera, lighting, points, aspect);
        if (first || applied != mat) {
            m.ApplyParams(s, mat);
            Impl::ApplyState(mat ? mat : v.item->material);
            applied = mat;
            first = false;
        }
        if (int loc = s.Location("u_Model"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(v.item->model));
        if (int loc = s.Location("u_NormalMatrix"); loc >= 0) {
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(v.item->model)));
            glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(nm));
        }
        glBindBufferRange(GL_UNIFORM_BUFFER, Impl::kItemLightsBinding, m.itemLightsUbo, GLintptr(v.lightsAt),
                          GLsizeiptr(sizeof(Impl::ItemLightsBlock)));
        if (v.item->joints && v.item->jointCount > 0)
            if (int loc = s.Location("u_Joints[0]"); loc >= 0)
                glUniformMatrix4fv(loc, std::min(v.item->jointCount, kMaxSkinJoints), GL_FALSE,
                                   glm::value_ptr(v.item->joints[0]));
        glBindVertexArray(v.item->mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, v.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(size_t(v.first) * sizeof(uint32_t)));
        ++m.stats.drawCalls;
        m.stats.itemLights += v.lightCount;
        m.stats.triangles += v.count / 3;
    };
    for (const Visible& v : opaque) draw(v);
    for (const Visible& v : blended) draw(v);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m.Screen().x, m.Screen().y);
    detail::CheckGl("Renderer::RenderView");
    target->SetDrawn(true);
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
    m.FlushUi();
    const glm::ivec4 px = m.ViewportPixels(camera);
    if (px.z < 1 || px.w < 1) return;
    const Material* post = camera.postMaterial.get();
    const std::shared_ptr<Shader> shader = m.PostShaderOf(post);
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
    m_impl->shadowKey.clear();
}

bool Renderer::ShadingShortcuts() const { return m_impl->shortcuts; }

} // namespace dr

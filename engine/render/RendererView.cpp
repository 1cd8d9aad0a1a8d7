// The 3D pass: culled, lit draws of a view into an image, and presenting it.
#include "engine/render/Renderer.h"

#include "engine/render/RendererImpl.h"

#include <algorithm>
#include <cmath>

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
    const int w = px.z, h = px.w;
    if (w < 1 || h < 1) return nullptr;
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

    const float aspect = float(w) / float(h);
    const Mat4 view = camera.View();
    const Mat4 viewProj = camera.Projection(aspect) * view;
    const auto planes = FrustumPlanes(viewProj);

    // The flashlight's shadow map: the depth of every opaque surface item in its cone (in the
    // camera's layers), seen from the light. The cone reaches as far as the spill does, up to
    // 65 degrees off the axis; the spill beyond that is not shadowed.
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
        glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
        glViewport(0, 0, Impl::kShadowSize, Impl::kShadowSize);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glDisable(GL_CULL_FACE); // single-sided walls must block the light from either side
        glDisable(GL_BLEND);
        // Skinned items cast the shadow of their pose: the same depth pass through the skinned
        // vertex stage.
        const Shader* skinnedDepth = m.depthSkinned.get();
        const Shader* bound = nullptr;
        auto use = [&](const Shader& d) {
            if (bound == &d) return;
            bound = &d;
            glUseProgram(d.Program());
            if (int loc = d.Location("u_ViewProj"); loc >= 0)
                glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        };
        for (const DrawItem& item : items) {
            if (!item.mesh || !(LayerBit(item.layer) & camera.cullingMask)) continue;
            if (item.material && (item.material->blend != BlendMode::Opaque ||
                                  item.material->GetShader()->Kind() != ShaderKind::Surface))
                continue;
            if (!BoxVisible(lightPlanes, item.model, item.ownBounds ? item.boundsMin : item.mesh->BoundsMin(),
                            item.ownBounds ? item.boundsMax : item.mesh->BoundsMax()))
                continue;
            const bool skinned = item.joints && item.jointCount > 0;
            const Shader& d = skinned && skinnedDepth && !skinnedDepth->IsFallback() ? *skinnedDepth : *m.depth;
            use(d);
            if (int loc = d.Location("u_Model"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(item.model));
            if (skinned)
                if (int loc = d.Location("u_Joints[0]"); loc >= 0)
                    glUniformMatrix4fv(loc, std::min(item.jointCount, kMaxSkinJoints), GL_FALSE,
                                       glm::value_ptr(item.joints[0]));
            glBindVertexArray(item.mesh->VertexArray());
            glDrawElements(GL_TRIANGLES, item.mesh->IndexCount(), GL_UNSIGNED_INT, nullptr);
            ++m.stats.shadowDrawCalls;
        }
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Clip space -> the map's [0, 1] texture and depth range is done in lit.frag.
        m.shadowMatrix = lightViewProj;
        m.shadowOn = true;
        glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
        glViewport(0, 0, w, h);
    }

    // The point lights that reach nearest the camera, of those whose reach touches the view (each
    // one costs every lit pixel of the view).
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

    struct Visible {
        const DrawItem* item;
        const Shader* shader;
        float depth;
    };
    std::vector<Visible> opaque, blended;
    const auto fallback = Shader::Fallback(ShaderKind::Surface);
    for (const DrawItem& item : items) {
        if (!item.mesh || !(LayerBit(item.layer) & camera.cullingMask) ||
            !BoxVisible(planes, item.model, item.ownBounds ? item.boundsMin : item.mesh->BoundsMin(),
                        item.ownBounds ? item.boundsMax : item.mesh->BoundsMax())) {
            ++m.stats.culled;
            continue;
        }
        const Shader* shader = item.material ? item.material->GetShader().get() : fallback.get();
        if (shader->Kind() != ShaderKind::Surface) {
            m.LogOnce(LogLevel::Error, "Renderer: material with the " + shader->Name() +
                                           " shader is not a surface shader; drawn with the fallback");
            shader = fallback.get();
        }
        const float depth = (view * item.model[3]).z;
        const bool isBlended = item.material && item.material->blend != BlendMode::Opaque;
        (isBlended ? blended : opaque).push_back({&item, shader, depth});
    }
    // Opaque: grouped by shader then material (fewer state changes). Blended: far to near.
    std::sort(opaque.begin(), opaque.end(), [](const Visible& a, const Visible& b) {
        if (a.shader != b.shader) return a.shader < b.shader;
        return a.item->material < b.item->material;
    });
    std::sort(blended.begin(), blended.end(), [](const Visible& a, const Visible& b) { return a.depth > b.depth; });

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
        if (v.item->joints && v.item->jointCount > 0)
            if (int loc = s.Location("u_Joints[0]"); loc >= 0)
                glUniformMatrix4fv(loc, std::min(v.item->jointCount, kMaxSkinJoints), GL_FALSE,
                                   glm::value_ptr(v.item->joints[0]));
        glBindVertexArray(v.item->mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, v.item->mesh->IndexCount(), GL_UNSIGNED_INT, nullptr);
        ++m.stats.drawCalls;
        m.stats.triangles += v.item->mesh->IndexCount() / 3;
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

} // namespace dr

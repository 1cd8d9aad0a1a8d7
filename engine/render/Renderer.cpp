#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <set>
#include <unordered_map>

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/RenderContext.h"
#include "engine/render/detail/Gl.h"

namespace dr {

namespace {

struct UiVertex {
    Vec2 position; // pixels, bottom-left origin
    Vec2 uv;
    Vec4 colour;
    Vec4 fill; // x: 1 = radial, y: amount, zw: position inside the rectangle 0..1
};

const char* KindFolderVertex(ShaderKind kind)
{
    switch (kind) {
    case ShaderKind::Surface: return "surface.vert";
    case ShaderKind::Post: return "post.vert";
    case ShaderKind::Ui: return "ui.vert";
    }
    return "surface.vert";
}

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

struct Renderer::Impl {
    RenderContext* context = nullptr;
    RendererOptions options;
    std::map<std::pair<int, std::string>, std::shared_ptr<Shader>> shaders;
    std::shared_ptr<Shader> lit, copy, ui;
    std::shared_ptr<Texture> white;
    std::unique_ptr<Font> font;
    std::unordered_map<int, std::shared_ptr<Texture>> fontTextures;
    // View images by (width, height, slot): slot 0 a camera's render, slot 1 its hooks' scratch.
    struct PooledImage {
        std::unique_ptr<RenderImage> image;
        int slot = 0;
        uint64_t lastUse = 0;
    };
    uint64_t imageUses = 0;
    std::vector<PooledImage> images;
    Renderer* self = nullptr;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0;
    std::vector<UiVertex> uiBatch;
    std::shared_ptr<Texture> uiBatchTexture;
    float time = 0.0f;
    uint64_t viewStamp = 0;
    FrameStats stats;
    std::string pendingScreenshot;
    std::set<std::string> loggedOnce;

    void LogOnce(LogLevel level, const std::string& msg)
    {
        if (loggedOnce.insert(msg).second) Log::Write(level, msg);
    }

    ~Impl()
    {
        images.clear();
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        if (uiVao) glDeleteVertexArrays(1, &uiVao);
        if (uiVbo) glDeleteBuffers(1, &uiVbo);
    }

    glm::ivec2 Screen() const { return glm::max(context->Size(), glm::ivec2(1)); }

    std::shared_ptr<Shader> Load(const std::string& name, ShaderKind kind)
    {
        const auto key = std::make_pair(int(kind), name);
        if (auto it = shaders.find(key); it != shaders.end()) return it->second;
        namespace fs = std::filesystem;
        const fs::path dir(options.shaderDir);
        fs::path vert = dir / (name + ".vert");
        // A shader without its own vertex stage uses its kind's shared one.
        if (!fs::exists(vert)) vert = dir / KindFolderVertex(kind);
        auto shader = Shader::FromFiles(name, vert.string(), (dir / (name + ".frag")).string(), kind);
        shaders.emplace(key, shader);
        return shader;
    }

    // The offscreen image for a view of this size: reused while the size stays the same. A few are
    // kept so split screens and picture-in-picture cameras do not reallocate every frame.
    RenderImage* ImageFor(int w, int h, int slot)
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

    // A full-viewport post pass: `sourceTexture` through the shader into the bound framebuffer.
    void PostPass(const Shader& shader, const Material* material, GLuint sourceTexture, int w, int h)
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(shader.Program());
        ApplyParams(shader, material, sourceTexture);
        SetFloat(shader, "_Time", time);
        if (int loc = shader.Location("_ScreenSize"); loc >= 0) glUniform2f(loc, float(w), float(h));
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        glUseProgram(0);
        glDepthMask(GL_TRUE);
    }

    // The shader a post material draws with; the copy shader (logged once) for a material of
    // another kind, and for none.
    std::shared_ptr<Shader> PostShaderOf(const Material*& material)
    {
        if (!material) return copy;
        std::shared_ptr<Shader> shader = material->GetShader();
        if (shader->Kind() != ShaderKind::Post) {
            LogOnce(LogLevel::Error, "Renderer: post material shader '" + shader->Name() +
                                         "' is not a post shader; copying the image instead");
            material = nullptr;
            return copy;
        }
        return shader;
    }

    // The camera's viewport in screen pixels: x0, y0, width, height.
    glm::ivec4 ViewportPixels(const ViewCamera& camera) const
    {
        const glm::ivec2 screen = Screen();
        const Vec4 vp = glm::clamp(camera.viewport, Vec4(0.0f), Vec4(1.0f));
        const int x0 = int(std::lround(vp.x * float(screen.x))), y0 = int(std::lround(vp.y * float(screen.y)));
        const int x1 = std::min(screen.x, int(std::lround((vp.x + vp.z) * float(screen.x))));
        const int y1 = std::min(screen.y, int(std::lround((vp.y + vp.w) * float(screen.y))));
        return {x0, y0, x1 - x0, y1 - y0};
    }

    static void SetVec(const Shader& s, const char* name, const Vec3& v)
    {
        if (int loc = s.Location(name); loc >= 0) glUniform3fv(loc, 1, glm::value_ptr(v));
    }
    static void SetFloat(const Shader& s, const char* name, float v)
    {
        if (int loc = s.Location(name); loc >= 0) glUniform1f(loc, v);
    }

    // Uniforms of a whole view, set once per shader per view.
    void ApplyView(Shader& s, const Mat4& viewProj, const ViewCamera& cam, const Lighting& lighting,
                   const std::vector<const PointLight*>& points)
    {
        if (s.viewStamp == viewStamp) return;
        s.viewStamp = viewStamp;
        if (int loc = s.Location("u_ViewProj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
        SetVec(s, "u_CameraPos", cam.position);
        SetFloat(s, "_Time", time);
        SetVec(s, "u_Ambient", Vec3(lighting.ambient));
        const SpotLight& spot = lighting.flashlight;
        const Vec3 dir = SafeNormalize(spot.direction);
        const bool spotOn = spot.enabled && spot.range > 0.0f && spot.intensity > 0.0f && glm::length(dir) > 0.0f;
        const float outer = std::clamp(spot.outerAngle, 0.1f, 89.0f);
        const float inner = std::clamp(spot.innerAngle, 0.0f, outer - 0.05f);
        SetVec(s, "u_SpotPos", spot.position);
        SetVec(s, "u_SpotDir", dir);
        SetVec(s, "u_SpotColour", spotOn ? Vec3(spot.colour) * spot.intensity : Vec3(0.0f));
        SetFloat(s, "u_SpotRange", std::max(spot.range, 1e-3f));
        SetFloat(s, "u_SpotCosInner", std::cos(glm::radians(inner)));
        SetFloat(s, "u_SpotCosOuter", std::cos(glm::radians(outer)));
        Vec3 pos[kMaxPointLights], col[kMaxPointLights];
        float range[kMaxPointLights];
        for (int i = 0; i < kMaxPointLights; ++i) {
            const bool on = size_t(i) < points.size();
            pos[i] = on ? points[size_t(i)]->position : Vec3(0.0f);
            col[i] = on ? Vec3(points[size_t(i)]->colour) * points[size_t(i)]->intensity : Vec3(0.0f);
            range[i] = on ? std::max(points[size_t(i)]->range, 1e-3f) : 1.0f;
        }
        if (int loc = s.Location("u_PointPos[0]"); loc >= 0) glUniform3fv(loc, kMaxPointLights, &pos[0].x);
        if (int loc = s.Location("u_PointColour[0]"); loc >= 0) glUniform3fv(loc, kMaxPointLights, &col[0].x);
        if (int loc = s.Location("u_PointRange[0]"); loc >= 0) glUniform1fv(loc, kMaxPointLights, range);
        SetVec(s, "u_FogColour", Vec3(lighting.fogColour));
        SetFloat(s, "u_FogDensity", std::max(lighting.fogDensity, 0.0f));
    }

    // Parameters and textures of a material (or the shader's defaults when there is none).
    // `mainTex` overrides the _MainTex slot (the post pass's source image).
    void ApplyParams(const Shader& s, const Material* m, GLuint mainTex = 0)
    {
        for (const ShaderParam& p : s.Params()) {
            if (p.type == ShaderParamType::Texture) {
                GLuint handle = white->Handle();
                if (mainTex && p.name == "_MainTex") handle = mainTex;
                else if (m)
                    if (auto tex = m->GetTexture(p.name)) handle = tex->Handle();
                glActiveTexture(GLenum(GL_TEXTURE0 + p.textureUnit));
                glBindTexture(GL_TEXTURE_2D, handle);
                continue;
            }
            Vec4 v = p.defaultValue;
            if (m)
                if (auto it = m->Values().find(p.name); it != m->Values().end()) v = it->second;
            switch (p.type) {
            case ShaderParamType::Float: glUniform1f(p.location, v.x); break;
            case ShaderParamType::Vec2: glUniform2f(p.location, v.x, v.y); break;
            case ShaderParamType::Vec3: glUniform3f(p.location, v.x, v.y, v.z); break;
            case ShaderParamType::Vec4: glUniform4f(p.location, v.x, v.y, v.z, v.w); break;
            case ShaderParamType::Texture: break;
            }
        }
        glActiveTexture(GL_TEXTURE0);
    }

    static void ApplyState(const Material* m)
    {
        const CullMode cull = m ? m->cull : CullMode::Back;
        if (cull == CullMode::Off) glDisable(GL_CULL_FACE);
        else {
            glEnable(GL_CULL_FACE);
            glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
        }
        const BlendMode blend = m ? m->blend : BlendMode::Opaque;
        if (blend == BlendMode::Opaque) glDisable(GL_BLEND);
        else {
            glEnable(GL_BLEND);
            if (blend == BlendMode::Alpha) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        }
        glDepthMask(!m || m->depthWrite ? GL_TRUE : GL_FALSE);
    }

    std::shared_ptr<Texture> FontTexture(int atlasIndex)
    {
        if (auto it = fontTextures.find(atlasIndex); it != fontTextures.end()) return it->second;
        const Font::AtlasView view = font->Atlas(atlasIndex);
        std::shared_ptr<Texture> tex;
        if (view.image) tex = Texture::Create(*view.image, {TextureFilter::Linear, TextureWrap::Clamp, false});
        fontTextures.emplace(atlasIndex, tex);
        return tex;
    }

    void PushQuad(const Rect& r, const Vec2& uv0, const Vec2& uv1, const Color& colour, float radial, float amount,
                  bool mirror)
    {
        // Corners: bottom-left, bottom-right, top-right, top-left (local 0..1 for the radial fill).
        const Vec2 p[4] = {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Top()}, {r.x, r.Top()}};
        const Vec2 t[4] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
        const Vec2 l[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i : {0, 1, 2, 0, 2, 3}) {
            const Vec2 local = mirror ? Vec2(1.0f - l[i].x, l[i].y) : l[i];
            uiBatch.push_back({p[i], t[i], colour, Vec4(radial, amount, local.x, local.y)});
        }
    }

    void UseUiTexture(const std::shared_ptr<Texture>& tex)
    {
        const std::shared_ptr<Texture>& want = tex ? tex : white;
        if (uiBatchTexture != want) {
            FlushUi();
            uiBatchTexture = want;
        }
    }

    void FlushUi()
    {
        if (uiBatch.empty()) return;
        const glm::ivec2 screen = Screen();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, screen.x, screen.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui->Program());
        const Mat4 proj = glm::ortho(0.0f, float(screen.x), 0.0f, float(screen.y), -1.0f, 1.0f);
        if (int loc = ui->Location("u_Proj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(proj));
        Material none(ui);
        none.SetTexture(uiBatchTexture);
        ApplyParams(*ui, &none);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiBatch.size() * sizeof(UiVertex)), uiBatch.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(uiBatch.size()));
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        uiBatch.clear();
        ++stats.uiBatches;
        detail::CheckGl("Renderer UI");
    }
};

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
    m.self = r.get();
    m.context = &context;
    m.options = options;
    m.white = Texture::Create(Bitmap::Filled(1, 1, Color(1.0f)), {TextureFilter::Nearest, TextureWrap::Repeat, false});
    m.lit = m.Load("lit", ShaderKind::Surface);
    m.copy = m.Load("copy", ShaderKind::Post);
    m.ui = m.Load("ui", ShaderKind::Ui);

    m.font = Font::Load(options.fontPath);
    if (!m.font) {
        const std::string bundled = std::string(DR_ASSETS_DIR) + "/fonts/DejaVuSans.ttf";
        if (std::filesystem::exists(bundled)) m.font = Font::Load(bundled);
    }
    if (!m.font) Log::Warning("Renderer: no font could be loaded; text will not be drawn");

    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, colour)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, fill)));
    glBindVertexArray(0);
    detail::CheckGl("Renderer::Create");
    return r;
}

std::shared_ptr<Shader> Renderer::LoadShader(const std::string& name, ShaderKind kind) { return m_impl->Load(name, kind); }

std::shared_ptr<Material> Renderer::CreateMaterial(const std::string& shaderName, ShaderKind kind)
{
    return std::make_shared<Material>(m_impl->Load(shaderName, kind));
}

const std::shared_ptr<Texture>& Renderer::WhiteTexture() const { return m_impl->white; }

void Renderer::BeginFrame(float timeSeconds)
{
    Impl& m = *m_impl;
    m.time = timeSeconds;
    m.stats = {};
    m.uiBatch.clear();
    const glm::ivec2 screen = m.Screen();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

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
    glClearColor(camera.clearColour.x, camera.clearColour.y, camera.clearColour.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // see Mesh.h: clockwise seen from the front in our left-handed frame

    const Mat4 view = camera.View();
    const Mat4 viewProj = camera.Projection(float(w) / float(h)) * view;
    const auto planes = FrustumPlanes(viewProj);

    // The point lights that reach nearest the camera.
    std::vector<const PointLight*> points;
    for (const PointLight& p : lighting.pointLights)
        if (p.range > 0.0f && p.intensity > 0.0f) points.push_back(&p);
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
            !BoxVisible(planes, item.model, item.mesh->BoundsMin(), item.mesh->BoundsMax())) {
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
        m.ApplyView(s, viewProj, camera, lighting, points);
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
        glBindVertexArray(v.item->mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, v.item->mesh->IndexCount(), GL_UNSIGNED_INT, nullptr);
        ++m.stats.drawCalls;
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
    m.PostPass(*shader, post, image.ColourTexture(), px.z, px.w);
    const glm::ivec2 screen = m.Screen();
    glViewport(0, 0, screen.x, screen.y);
    detail::CheckGl("Renderer::PresentView");
}

void Renderer::Blit(const RenderImage& source, RenderImage& destination, const Material* material)
{
    Impl& m = *m_impl;
    if (&source == &destination) {
        m.LogOnce(LogLevel::Error, "Renderer: cannot blit an image into itself; draw into the destination image");
        return;
    }
    m.FlushUi();
    const std::shared_ptr<Shader> shader = m.PostShaderOf(material);
    glBindFramebuffer(GL_FRAMEBUFFER, destination.Framebuffer());
    glViewport(0, 0, destination.Width(), destination.Height());
    m.PostPass(*shader, material, source.ColourTexture(), destination.Width(), destination.Height());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const glm::ivec2 screen = m.Screen();
    glViewport(0, 0, screen.x, screen.y);
    destination.SetDrawn(true);
    detail::CheckGl("Renderer::Blit");
}

void Renderer::EndFrame()
{
    m_impl->FlushUi();
    if (!m_impl->pendingScreenshot.empty()) {
        const std::string path = std::move(m_impl->pendingScreenshot);
        m_impl->pendingScreenshot.clear();
        if (SaveScreenshot(path)) Log::Info("Renderer: screenshot saved to '" + path + "'");
    }
}

void Renderer::DrawRect(const UiRect& r)
{
    Impl& m = *m_impl;
    Rect rect = r.rect;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || r.colour.w <= 0.0f) return;
    const float amount = Clamp01(r.fillAmount);
    if (r.fill != FillMethod::None && amount <= 0.0f) return;
    Vec2 uv0 = r.uvMin, uv1 = r.uvMax;
    // Linear fills just draw the filled part, with the picture cut to match.
    if (r.fill == FillMethod::Horizontal) {
        const float cut = rect.width * amount, ucut = (uv1.x - uv0.x) * amount;
        if (r.fillReversed) {
            rect.x = rect.Right() - cut;
            uv0.x = uv1.x - ucut;
        } else {
            uv1.x = uv0.x + ucut;
        }
        rect.width = cut;
    } else if (r.fill == FillMethod::Vertical) {
        const float cut = rect.height * amount, vcut = (uv1.y - uv0.y) * amount;
        if (r.fillReversed) {
            rect.y = rect.Top() - cut;
            uv0.y = uv1.y - vcut;
        } else {
            uv1.y = uv0.y + vcut;
        }
        rect.height = cut;
    }
    m.UseUiTexture(r.texture);
    const bool radial = r.fill == FillMethod::Radial && amount < 1.0f;
    m.PushQuad(rect, uv0, uv1, r.colour, radial ? 1.0f : 0.0f, amount, r.fillReversed);
}

void Renderer::DrawText(std::string_view utf8, const Rect& rect, const TextStyle& style)
{
    Impl& m = *m_impl;
    if (!m.font) {
        m.LogOnce(LogLevel::Warning, "Renderer: DrawText without a font; text is not drawn");
        return;
    }
    if (utf8.empty() || style.colour.w <= 0.0f) return;
    std::vector<GlyphQuad> quads;
    const int atlas = m.font->Layout(utf8, rect, style, quads);
    if (quads.empty()) return;
    auto tex = m.FontTexture(atlas);
    if (!tex) return;
    m.UseUiTexture(tex);
    for (const GlyphQuad& g : quads) m.PushQuad(g.rect, g.uvMin, g.uvMax, style.colour, 0.0f, 1.0f, false);
}

Vec2 Renderer::MeasureText(std::string_view utf8, float size, float maxWidth, float lineSpacing)
{
    if (!m_impl->font) return Vec2(0.0f);
    return m_impl->font->Measure(utf8, size, maxWidth, lineSpacing);
}

bool Renderer::HasFont() const { return m_impl->font != nullptr; }

Bitmap Renderer::ReadPixels()
{
    m_impl->FlushUi();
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

glm::ivec2 Renderer::ScreenSize() const { return m_impl->Screen(); }

const FrameStats& Renderer::Stats() const { return m_impl->stats; }

} // namespace dr

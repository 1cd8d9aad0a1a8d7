#pragma once
// Private to engine/render: the GL state behind Renderer, shared by its frame, 3D pass and UI
// batching sources.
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
#include "engine/data/Assets.h"
#include "engine/render/Font.h"
#include "engine/render/RenderContext.h"
#include "engine/render/detail/Gl.h"

namespace dr {

namespace render_detail {

struct UiVertex {
    Vec2 position; // pixels, bottom-left origin
    Vec2 uv;
    Vec4 color;
    Vec4 fill; // x: 1 = radial, y: amount, zw: position inside the rectangle 0..1
};

inline const char* KindFolderVertex(ShaderKind kind)
{
    switch (kind) {
    case ShaderKind::Surface: return "surface.vert";
    case ShaderKind::Post: return "post.vert";
    case ShaderKind::Ui: return "ui.vert";
    }
    return "surface.vert";
}

} // namespace render_detail

using render_detail::KindFolderVertex;
using render_detail::UiVertex;

struct Renderer::Impl {
    RenderContext* context = nullptr;
    RendererOptions options;
    std::map<std::pair<int, std::string>, std::shared_ptr<Shader>> shaders;
    std::shared_ptr<Shader> lit, copy, ui;
    // The surface fallback, held for the renderer's life: the fallback's own slot only remembers
    // it weakly, so without a holder each view built (compiled and linked) it afresh.
    std::shared_ptr<Shader> surfaceFallback;
    std::shared_ptr<Texture> white;
    // One face per font asset named by a text, loaded when first drawn; a face that cannot be
    // loaded is remembered as missing (said once) and the UI face stands in for it.
    struct Face {
        std::unique_ptr<Font> font;
        std::unordered_map<int, std::shared_ptr<Texture>> textures;
    };
    Face uiFace;
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;
    Face* FaceFor(std::string_view name);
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
    float brightness = 1.0f; // the final curve of PresentView (SetBrightness)
    float renderScale = 1.0f; // SetRenderScale
    RenderScaleGovernor governor;
    bool shortcuts = true;    // SetShadingShortcuts
    // Uniform blocks: binding 0 "View" (the camera's, and the flashlight's for its shadow pass),
    // binding 1 "Lights" (lit.frag). Filled once per view.
    static constexpr GLuint kViewBinding = 0, kLightsBinding = 1, kItemLightsBinding = 2;
    GLuint viewUbo = 0, shadowViewUbo = 0, lightsUbo = 0, itemLightsUbo = 0;
    GLint uboAlignment = 256; // GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT
    // "ItemLights" (lit.frag, std140): one per drawn run, at a multiple of uboAlignment.
    struct ItemLightsBlock {
        int count[4];
        Vec4 pointPos[kMaxPointLights], pointColour[kMaxPointLights];
    };
    std::vector<uint8_t> itemLights;
    // What the shadow map holds: the light's matrix and every caster drawn into it (mesh serial,
    // model matrix, joints), compared with the next view's to keep the map when nothing moved.
    std::vector<uint32_t> shadowKey;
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
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        GLuint ubos[4] = {viewUbo, shadowViewUbo, lightsUbo, itemLightsUbo};
        for (GLuint u : ubos)
            if (u) glDeleteBuffers(1, &u);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
        if (uiVao) glDeleteVertexArrays(1, &uiVao);
        if (uiVbo) glDeleteBuffers(1, &uiVbo);
    }

    glm::ivec2 Screen() const { return glm::max(context->Size(), glm::ivec2(1)); }

    // `vertexStage` (a file in the shader folder) replaces the shader's own or its kind's shared
    // vertex stage when given.
    std::shared_ptr<Shader> Load(const std::string& name, ShaderKind kind, const std::string& vertexStage = {})
    {
        const auto key = std::make_pair(int(kind), vertexStage.empty() ? name : name + "+" + vertexStage);
        if (auto it = shaders.find(key); it != shaders.end()) return it->second;
        namespace fs = std::filesystem;
        // Names come from data (a MeshRenderer's material): they stay inside the shader folder.
        const std::string dir =
            options.shaderDir.empty() ? (fs::path(Assets::Root()) / "shaders").string() : options.shaderDir;
        std::string frag, vert, error;
        const bool found = options.shaderDir.empty() ? Assets::ResolveAsset(AssetKind::Shader, name, frag, error)
                                                     : Assets::ResolveIn(dir, name + ".frag", frag, error);
        std::shared_ptr<Shader> shader;
        if (!found) {
            Log::Error("Renderer: " + error + "; using the fallback shader");
            shader = Shader::Fallback(kind);
        } else {
            // A shader without its own vertex stage uses its kind's shared one.
            std::string ignored;
            if (!vertexStage.empty()) vert = (fs::path(dir) / vertexStage).string();
            else if (!Assets::ResolveIn(dir, name + ".vert", vert, ignored) || !fs::is_regular_file(vert))
                vert = (fs::path(dir) / KindFolderVertex(kind)).string();
            shader = Shader::FromFiles(vertexStage.empty() ? name : name + "+" + vertexStage, vert, frag, kind);
            if (vertexStage.empty() && fs::path(vert).filename() != KindFolderVertex(kind))
                shader->SetOwnVertexStage(true);
        }
        BindBlocks(*shader);
        shaders.emplace(key, shader);
        return shader;
    }

    // Points the shader's uniform blocks (where it has them) at the renderer's bindings.
    static void BindBlocks(const Shader& shader)
    {
        if (!shader.Program()) return;
        const GLuint view = glGetUniformBlockIndex(shader.Program(), "View");
        if (view != GL_INVALID_INDEX) glUniformBlockBinding(shader.Program(), view, kViewBinding);
        const GLuint lights = glGetUniformBlockIndex(shader.Program(), "Lights");
        if (lights != GL_INVALID_INDEX) glUniformBlockBinding(shader.Program(), lights, kLightsBinding);
        const GLuint items = glGetUniformBlockIndex(shader.Program(), "ItemLights");
        if (items != GL_INVALID_INDEX) glUniformBlockBinding(shader.Program(), items, kItemLightsBinding);
    }

    static void FillBuffer(GLuint buffer, const void* data, size_t bytes)
    {
        glBindBuffer(GL_UNIFORM_BUFFER, buffer);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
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
    // `brightness` feeds _Brightness where the shader has it (the copy shader's final curve);
    // passes between images keep 1 so the curve is applied once, on the way to the screen.
    void PostPass(const Shader& shader, const Material* material, GLuint sourceTexture, int w, int h,
                  float brightness = 1.0f)
    {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(shader.Program());
        ApplyParams(shader, material, sourceTexture);
        SetFloat(shader, "_Time", time);
        if (int loc = shader.Location("_ScreenSize"); loc >= 0) glUniform2f(loc, float(w), float(h));
        SetFloat(shader, "_Brightness", brightness);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.postPasses;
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

    // The flashlight's shadow map: a depth texture compared in lit.frag (unit kShadowUnit).
    static constexpr int kShadowUnit = 8;
    static constexpr int kShadowSize = 1024;
    GLuint shadowFbo = 0, shadowTex = 0;
    Mat4 shadowMatrix{1.0f};
    bool shadowOn = false;
    std::shared_ptr<Shader> depth, depthSkinned; // the shadow pass, for plain and skinned meshes
    bool depthPrepass = true; // with the shortcuts: a view's opaque items drawn into depth first

    // The depth-only shader an item is drawn with (shadow map, depth pre-pass).
    const Shader& DepthShaderFor(const DrawItem& item) const
    {
        const bool skinned = item.joints && item.jointCount > 0;
        return skinned && depthSkinned && !depthSkinned->IsFallback() ? *depthSkinned : *depth;
    }
    // Draws an item's depth with `d` (bound): its model matrix and pose; `count` indices from
    // `first` (-1: all).
    static void DrawDepth(const Shader& d, const DrawItem& item, int first = 0, int count = -1)
    {
        if (int loc = d.Location("u_Model"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(item.model));
        if (item.joints && item.jointCount > 0)
            if (int loc = d.Location("u_Joints[0]"); loc >= 0)
                glUniformMatrix4fv(loc, std::min(item.jointCount, kMaxSkinJoints), GL_FALSE, glm::value_ptr(item.joints[0]));
        glBindVertexArray(item.mesh->VertexArray());
        glDrawElements(GL_TRIANGLES, count < 0 ? item.mesh->IndexCount() : count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(first) * sizeof(uint32_t)));
    }

    void CreateShadowMap()
    {
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Renderer: the shadow map framebuffer is incomplete; the flashlight casts no shadows");
            glDeleteFramebuffers(1, &shadowFbo);
            shadowFbo = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // The angle (degrees from the axis) where the flashlight's spill fades out in a view of this
    // aspect and vertical field of view: most of the way to the view's side edges, so a wide
    // screen is not lit in its middle only.
    static float SpillAngle(float outer, float fovDegrees, float aspect)
    {
        const float halfWidth = glm::degrees(std::atan(std::tan(glm::radians(fovDegrees) * 0.5f) * aspect));
        return std::clamp(std::max(outer * 1.8f, halfWidth * 0.9f), outer + 1.0f, 85.0f);
    }

    // The "Lights" block (lit.frag's layout, std140), once per view.
    struct LightsBlock {
        Vec4 cameraPos, ambient, spotPos, spotDir, spotColour, spotCone, spotMore, fogColour;
        Mat4 shadowMatrix;
    };
    uint64_t lightsStamp = 0;
    void FillLights(const ViewCamera& cam, const Lighting& lighting, float aspect)
    {
        if (lightsStamp == viewStamp) return;
        lightsStamp = viewStamp;
        LightsBlock b{};
        b.cameraPos = Vec4(cam.position, 1.0f);
        b.ambient = Vec4(SrgbToLinear(lighting.ambient), 0.0f);
        const SpotLight& spot = lighting.flashlight;
        const Vec3 dir = SafeNormalize(spot.direction);
        const bool spotOn = spot.enabled && spot.range > 0.0f && spot.intensity > 0.0f && glm::length(dir) > 0.0f;
        const float outer = std::clamp(spot.outerAngle, 0.1f, 89.0f);
        const float inner = std::clamp(spot.innerAngle, 0.0f, outer - 0.05f);
        b.spotPos = Vec4(spot.position, 1.0f);
        b.spotDir = Vec4(dir, 0.0f);
        b.spotColour = Vec4(spotOn ? SrgbToLinear(spot.color) * spot.intensity : Vec3(0.0f), 0.0f);
        b.spotCone = Vec4(std::max(spot.range, 1e-3f), std::cos(glm::radians(inner)), std::cos(glm::radians(outer)),
                          std::cos(glm::radians(SpillAngle(outer, cam.fieldOfView, aspect))));
        b.spotMore = Vec4(std::clamp(spot.spill, 0.0f, 1.0f), shadowOn ? 1.0f : 0.0f, std::max(lighting.fogDensity, 0.0f), 0.0f);
        b.fogColour = Vec4(SrgbToLinear(lighting.fogColor), 0.0f);
        b.shadowMatrix = shadowMatrix;
        FillBuffer(lightsUbo, &b, sizeof b);
        glBindBufferBase(GL_UNIFORM_BUFFER, kLightsBinding, lightsUbo);
    }

    // Uniforms of a whole view, set once per shader per view: the plain uniforms of shaders
    // written without the blocks (a designer's own shader, the fallback); the blocks' shaders
    // have none of these names, so for them this only binds the shadow map.
    void ApplyView(Shader& s, const Mat4& viewProj, const ViewCamera& cam, const Lighting& lighting,
                   const std::vector<const PointLight*>& points, float aspect)
    {
        if (s.viewStamp == viewStamp) return;
        s.viewStamp = viewStamp;
        if (int loc = s.Location("u_ViewProj"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
        SetVec(s, "u_CameraPos", cam.position);
        SetFloat(s, "_Time", time);
        SetVec(s, "u_Ambient", SrgbToLinear(lighting.ambient));
        const SpotLight& spot = lighting.flashlight;
        const Vec3 dir = SafeNormalize(spot.direction);
        const bool spotOn = spot.enabled && spot.range > 0.0f && spot.intensity > 0.0f && glm::length(dir) > 0.0f;
        const float outer = std::clamp(spot.outerAngle, 0.1f, 89.0f);
        const float inner = std::clamp(spot.innerAngle, 0.0f, outer - 0.05f);
        SetVec(s, "u_SpotPos", spot.position);
        SetVec(s, "u_SpotDir", dir);
        SetVec(s, "u_SpotColour", spotOn ? SrgbToLinear(spot.color) * spot.intensity : Vec3(0.0f));
        SetFloat(s, "u_SpotRange", std::max(spot.range, 1e-3f));
        SetFloat(s, "u_SpotCosInner", std::cos(glm::radians(inner)));
        SetFloat(s, "u_SpotCosOuter", std::cos(glm::radians(outer)));
        SetFloat(s, "u_SpotCosSpill", std::cos(glm::radians(SpillAngle(outer, cam.fieldOfView, aspect))));
        SetFloat(s, "u_SpotSpill", std::clamp(spot.spill, 0.0f, 1.0f));
        if (int loc = s.Location("u_ShadowMap"); loc >= 0) {
            glActiveTexture(GLenum(GL_TEXTURE0 + kShadowUnit));
            glBindTexture(GL_TEXTURE_2D, shadowTex);
            glActiveTexture(GL_TEXTURE0);
            glUniform1i(loc, kShadowUnit);
        }
        SetFloat(s, "u_ShadowOn", shadowOn ? 1.0f : 0.0f);
        if (int loc = s.Location("u_ShadowMatrix"); loc >= 0) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        if (int loc = s.Location("u_ShadowTexel"); loc >= 0) glUniform2f(loc, 1.0f / kShadowSize, 1.0f / kShadowSize);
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

    // UI batching (RendererUi.cpp).
    std::shared_ptr<Texture> FontTexture(Face& face, int atlasIndex);
    void PushQuad(const Rect& r, const Vec2& uv0, const Vec2& uv1, const Color& color, float radial, float amount,
                  bool mirror);
    void UseUiTexture(const std::shared_ptr<Texture>& tex);
    void FlushUi();
};

} // namespace dr

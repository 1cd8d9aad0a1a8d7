#pragma once
// GPU programs from GLSL 330 core sources (usually a NAME.vert + NAME.frag pair in
// assets/shaders). A program that does not compile or link logs the compiler's messages via
// dr::Log and is replaced by a fallback of the same kind, so a bad shader shows as magenta (or as
// a plain copy for post passes) instead of stopping the game.
//
// Conventions every shader of a kind follows (the renderer sets these uniforms):
//   Surface (3D meshes): attributes 0 position, 1 normal, 2 uv; uniforms u_Model (mat4),
//     u_NormalMatrix (mat3), u_ViewProj (mat4), u_CameraPos, and the lighting block documented
//     in assets/shaders/lit.frag; optional _MainTex sampler and _Time (seconds).
//   Post (full-screen passes): no attributes (a full-screen triangle from gl_VertexID); uniforms
//     _MainTex (the camera's image), _ScreenSize (vec2, pixels), _Time (seconds).
//   Ui: attributes 0 position (pixels), 2 uv, 3 color, 4 fill; uniforms u_Proj, _MainTex.
// Material parameters: every float/vec2/vec3/vec4 uniform whose name starts with '_' (except
// _Time and _ScreenSize) is a parameter; its GLSL initializer (`uniform float _Hardness = 0.5;`)
// is the default used when a material does not set it. Every sampler2D is a texture slot.
// Under an OpenGL ES 3 context the same sources are compiled as GLSL ES 3.00: the version line
// is swapped for "#version 300 es" with highp default precisions, and uniform initializers
// (which ES lacks) are set on the linked program instead, so parameter defaults hold on both.
// Shaders must keep to what both dialects accept (no implicit int-to-float conversions).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

enum class ShaderKind { Surface, Post, Ui };

enum class ShaderParamType { Float, Vec2, Vec3, Vec4, Texture };

struct ShaderParam {
    std::string name;
    ShaderParamType type = ShaderParamType::Float;
    Vec4 defaultValue{0.0f}; // from the GLSL initializer; unused components are 0
    int location = -1;
    int textureUnit = -1; // for Texture params
};

class Shader {
public:
    // Compiles and links; on failure logs "Shader 'name': <stage> ... <compiler log>" and returns
    // the fallback for `kind` (IsFallback() true). Never returns nullptr.
    static std::shared_ptr<Shader> FromSource(const std::string& name, const std::string& vertexSource,
                                              const std::string& fragmentSource, ShaderKind kind);
    // Reads both files first; a missing file is logged and gives the fallback too.
    // `fragmentDefines` (lines such as "#define POINT_LIGHTS 2") go right after the fragment
    // stage's version line.
    static std::shared_ptr<Shader> FromFiles(const std::string& name, const std::string& vertexPath,
                                             const std::string& fragmentPath, ShaderKind kind,
                                             const std::string& fragmentDefines = {});
    // The built-in fallback of a kind (shared, made on first use).
    static std::shared_ptr<Shader> Fallback(ShaderKind kind);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const std::string& Name() const { return m_name; }
    ShaderKind Kind() const { return m_kind; }
    bool IsFallback() const { return m_fallback; }
    // True when the shader has a vertex stage of its own (not its kind's shared one): it may
    // place vertices elsewhere, so its items are not drawn into depth with the shared stage.
    bool OwnVertexStage() const { return m_ownVertexStage; }
    void SetOwnVertexStage(bool own) { m_ownVertexStage = own; }
    // True when the fragment stage can be compiled for a fixed number of point lights (it reads
    // POINT_LIGHTS, see assets/shaders/lit.frag): the renderer then draws an object through the
    // variant for its own lights (ShaderCache::PointLightVariant).
    bool HasPointLightVariants() const { return m_pointLightVariants; }
    // Material parameters and texture slots found in the program.
    const std::vector<ShaderParam>& Params() const { return m_params; }
    const ShaderParam* FindParam(const std::string& name) const;
    // Uniform location, -1 when the program has no such (active) uniform. Cached.
    int Location(const std::string& uniformName) const;
    // GL program name; for the renderer's own use.
    uint32_t Program() const { return m_program; }

    // Frame/view counter the renderer uses to set per-view uniforms once per shader.
    uint64_t viewStamp = 0;

private:
    Shader() = default;
    struct Cache;
    std::string m_name;
    ShaderKind m_kind = ShaderKind::Surface;
    bool m_fallback = false;
    bool m_ownVertexStage = false;
    bool m_pointLightVariants = false;
    uint32_t m_program = 0;
    std::vector<ShaderParam> m_params;
    std::unique_ptr<Cache> m_cache;
};

} // namespace dr

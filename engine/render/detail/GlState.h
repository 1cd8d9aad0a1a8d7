#pragma once
// Private to engine/render: the small GL steps every pass of the renderer shares (a shader's
// material parameters and textures, a material's cull/blend/depth-write state, a uniform
// buffer's contents) and a log that says each message once.
#include <cstddef>
#include <set>
#include <string>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/Gl.h"

namespace dr::detail {

// Messages said once per renderer (a material drawn every frame with the wrong kind of shader).
class OnceLog {
public:
    void Write(LogLevel level, const std::string& msg)
    {
        if (m_said.insert(msg).second) Log::Write(level, msg);
    }

private:
    std::set<std::string> m_said;
};

inline void SetVec(const Shader& s, const char* name, const Vec3& v)
{
    if (int loc = s.Location(name); loc >= 0) glUniform3fv(loc, 1, glm::value_ptr(v));
}
inline void SetFloat(const Shader& s, const char* name, float v)
{
    if (int loc = s.Location(name); loc >= 0) glUniform1f(loc, v);
}

inline void FillBuffer(GLuint buffer, const void* data, size_t bytes)
{
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Parameters and textures of a material (or the shader's defaults when there is none) on the
// bound program `s`; an empty texture slot samples `white`. `mainTex` overrides the _MainTex
// slot (the post pass's source image).
inline void ApplyParams(const Shader& s, const Material* m, const Texture& white, GLuint mainTex = 0)
{
    for (const ShaderParam& p : s.Params()) {
        if (p.type == ShaderParamType::Texture) {
            GLuint handle = white.Handle();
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

// Face culling as a material asks (back faces for none).
inline void ApplyCull(CullMode cull)
{
    if (cull == CullMode::Off) glDisable(GL_CULL_FACE);
    else {
        glEnable(GL_CULL_FACE);
        glCullFace(cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
}

// Culling, blending and depth writes as a material asks (an opaque, back-culled surface for none).
inline void ApplyState(const Material* m)
{
    ApplyCull(m ? m->cull : CullMode::Back);
    const BlendMode blend = m ? m->blend : BlendMode::Opaque;
    if (blend == BlendMode::Opaque) glDisable(GL_BLEND);
    else {
        glEnable(GL_BLEND);
        if (blend == BlendMode::Alpha) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    }
    glDepthMask(!m || m->depthWrite ? GL_TRUE : GL_FALSE);
}

} // namespace dr::detail

#include "engine/render/Shader.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/detail/Gl.h"

namespace dr {

struct Shader::Cache {
    std::mutex mutex;
    std::unordered_map<std::string, int> locations;
};

namespace {

const char* kSurfaceVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
uniform mat4 u_Model;
uniform mat4 u_ViewProj;
void main() { gl_Position = u_ViewProj * u_Model * vec4(a_Position, 1.0); }
)";

// Magenta is impossible to miss in a dark game: it says "this material's shader is broken".
const char* kSurfaceFragment = R"(#version 330 core
out vec4 o_Colour;
void main() { o_Colour = vec4(1.0, 0.0, 1.0, 1.0); }
)";

const char* kPostVertex = R"(#version 330 core
out vec2 v_Uv;
void main()
{
    // One triangle covering the screen: (-1,-1), (3,-1), (-1,3).
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_Uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kPostFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D _MainTex;
out vec4 o_Colour;
void main() { o_Colour = vec4(texture(_MainTex, v_Uv).rgb, 1.0); }
)";

const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 a_Position;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Colour;
uniform mat4 u_Proj;
out vec2 v_Uv;
out vec4 v_Colour;
void main()
{
    v_Uv = a_Uv;
    v_Colour = a_Colour;
    gl_Position = u_Proj * vec4(a_Position, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(#version 330 core
in vec2 v_Uv;
in vec4 v_Colour;
uniform sampler2D _MainTex;
out vec4 o_Colour;
void main() { o_Colour = v_Colour * texture(_MainTex, v_Uv); }
)";

const char* KindName(ShaderKind kind)
{
    switch (kind) {
    case ShaderKind::Surface: return "surface";
    case ShaderKind::Post: return "post";
    case ShaderKind::Ui: return "ui";
    }
    return "?";
}

std::string TrimmedLog(std::string log)
{
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ' || log.back() == '\0')) log.pop_back();
    return log.empty() ? "(no compiler message)" : log;
}

GLuint Compile(GLenum stage, const std::string& source, const std::string& name, std::string& error)
{
    GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = "Shader '" + name + "': " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " stage does not compile: " + TrimmedLog(log);
    glDeleteShader(s);
    return 0;
}

// Builds the program; 0 with `error` set when it cannot.
GLuint Build(const std::string& name, const std::string& vs, const std::string& fs, std::string& error)
{
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    error = "Shader '" + name + "': does not link: " + TrimmedLog(log);
    glDeleteProgram(p);
    return 0;
}

bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool IsBuiltIn(const std::string& name) { return name == "_Time" || name == "_ScreenSize"; }

} // namespace

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& vertexSource,
                                           const std::string& fragmentSource, ShaderKind kind)
{
    std::string error;
    const GLuint program = Build(name, vertexSource, fragmentSource, error);
    if (!program) {
        Log::Error(error + " (using the " + KindName(kind) + " fallback)");
        return Fallback(kind);
    }
    std::shared_ptr<Shader> shader(new Shader());
    shader->m_name = name;
    shader->m_kind = kind;
    shader->m_program = program;
    shader->m_cache = std::make_unique<Cache>();

    // Reflect the parameters and give each sampler its own texture unit.
    glUseProgram(program);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof buf, &len, &size, &type, buf);
        std::string uname(buf, size_t(len));
        if (uname.empty() || uname[0] != '_' || size != 1 || IsBuiltIn(uname)) continue;
        if (uname.find('[') != std::string::npos || uname.find('.') != std::string::npos) continue;
        ShaderParam param;
        param.name = uname;
        param.location = glGetUniformLocation(program, uname.c_str());
        switch (type) {
        case GL_FLOAT: param.type = ShaderParamType::Float; break;
        case GL_FLOAT_VEC2: param.type = ShaderParamType::Vec2; break;
        case GL_FLOAT_VEC3: param.type = ShaderParamType::Vec3; break;
        case GL_FLOAT_VEC4: param.type = ShaderParamType::Vec4; break;
        case GL_SAMPLER_2D: param.type = ShaderParamType::Texture; break;
        default: continue; // ints, matrices, other samplers: not material parameters
        }
        if (param.type == ShaderParamType::Texture) {
            param.textureUnit = nextUnit++;
            glUniform1i(param.location, param.textureUnit);
        } else {
            float v[4] = {0, 0, 0, 0};
            glGetUniformfv(program, param.location, v);
            param.defaultValue = Vec4(v[0], v[1], v[2], v[3]);
            if (param.type == ShaderParamType::Float) param.defaultValue = Vec4(v[0], 0, 0, 0);
            if (param.type == ShaderParamType::Vec2) param.defaultValue = Vec4(v[0], v[1], 0, 0);
            if (param.type == ShaderParamType::Vec3) param.defaultValue = Vec4(v[0], v[1], v[2], 0);
        }
        shader->m_params.push_back(std::move(param));
    }
    glUseProgram(0);
    detail::CheckGl("Shader::FromSource");
    return shader;
}

std::shared_ptr<Shader> Shader::FromFiles(const std::string& name, const std::string& vertexPath,
                                          const std::string& fragmentPath, ShaderKind kind)
{
    std::string vs, fs;
    if (!ReadFile(vertexPath, vs)) {
        Log::Error("Shader '" + name + "': cannot read '" + vertexPath + "' (using the " + KindName(kind) +
                   " fallback)");
        return Fallback(kind);
    }
    if (!ReadFile(fragmentPath, fs)) {
        Log::Error("Shader '" + name + "': cannot read '" + fragmentPath + "' (using the " + KindName(kind) +
                   " fallback)");
        return Fallback(kind);
    }
    return FromSource(name, vs, fs, kind);
}

std::shared_ptr<Shader> Shader::Fallback(ShaderKind kind)
{
    struct Slot {
        std::weak_ptr<Shader> shader;
        uint64_t generation = 0;
    };
    static std::mutex mutex;
    static Slot slots[3];
    std::lock_guard lock(mutex);
    Slot& slot = slots[int(kind)];
    if (auto existing = slot.shader.lock(); existing && slot.generation == detail::ContextGeneration())
        return existing;
    const char* vs = kind == ShaderKind::Surface ? kSurfaceVertex : kind == ShaderKind::Post ? kPostVertex : kUiVertex;
    const char* fs = kind == ShaderKind::Surface ? kSurfaceFragment
                     : kind == ShaderKind::Post  ? kPostFragment
                                                 : kUiFragment;
    std::string error;
    const std::string name = std::string("fallback-") + KindName(kind);
    std::shared_ptr<Shader> shader(new Shader());
    shader->m_name = name;
    shader->m_kind = kind;
    shader->m_fallback = true;
    shader->m_cache = std::make_unique<Cache>();
    shader->m_program = Build(name, vs, fs, error);
    if (!shader->m_program) Log::Error(error + " (the built-in fallback itself: nothing of this kind will draw)");
    if (shader->m_program) {
        glUseProgram(shader->m_program);
        const GLint tex = glGetUniformLocation(shader->m_program, "_MainTex");
        if (tex >= 0) {
            glUniform1i(tex, 0);
            ShaderParam param;
            param.name = "_MainTex";
            param.type = ShaderParamType::Texture;
            param.location = tex;
            param.textureUnit = 0;
            shader->m_params.push_back(param);
        }
        glUseProgram(0);
    }
    slot.shader = shader;
    slot.generation = detail::ContextGeneration();
    return shader;
}

Shader::~Shader()
{
    if (m_program) glDeleteProgram(m_program);
}

const ShaderParam* Shader::FindParam(const std::string& name) const
{
    for (const auto& p : m_params)
        if (p.name == name) return &p;
    return nullptr;
}

int Shader::Location(const std::string& uniformName) const
{
    if (!m_program) return -1;
    std::lock_guard lock(m_cache->mutex);
    auto it = m_cache->locations.find(uniformName);
    if (it != m_cache->locations.end()) return it->second;
    const int loc = glGetUniformLocation(m_program, uniformName.c_str());
    m_cache->locations.emplace(uniformName, loc);
    return loc;
}

} // namespace dr

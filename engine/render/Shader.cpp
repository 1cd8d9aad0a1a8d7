/*
 * Turns GLSL text into linked programs and lists the uniforms a material may set. FromFiles reads
 * the two stages and passes them to FromSource, which builds the program and then reflects its
 * parameters, sampler units and defaults. A failed read, compile or link is logged and ends in
 * Fallback, which builds small embedded sources instead. Under OpenGL ES the sources are rewritten
 * first, and the initializers taken out are carried along to be set on the program and to complete
 * the parameter list. GL calls run throughout, so a context must be current.
 */
#include "engine/render/Shader.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TextFile.h"
#include "engine/render/detail/Gl.h"

namespace dr {

// Locations already asked for, -1 answers included. Location is const yet fills this map, hence
// the mutex.
struct Shader::Cache {
    std::mutex mutex;
    std::unordered_map<std::string, int> locations;
};

namespace {

// Reads the position alone, so it needs neither normals nor uvs from the mesh, and takes its
// transforms from the two uniforms.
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

// Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2). The part inside the screen therefore has
// uvs from 0 to 1, and no vertex buffer is needed.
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

// Alpha is forced to 1, whatever the source image holds there.
const char* kPostFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D _MainTex;
out vec4 o_Colour;
void main() { o_Colour = vec4(texture(_MainTex, v_Uv).rgb, 1.0); }
)";

// Attribute numbers follow the Ui layout, where 1 is skipped; attribute 4 (fill) is not read, so
// the fallback draws without it.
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

// Used in log messages and in the fallbacks' names; the "?" covers a value outside the enum.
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

// Returns a shader object the caller must delete, or 0 with `error` set and the object already
// deleted.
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
    // A driver may report a length of 0; one byte keeps the buffer non-empty.
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetShaderInfoLog(s, len, nullptr, log.data());
    error = "Shader '" + name + "': " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " stage does not compile: " + TrimmedLog(log);
    glDeleteShader(s);
    return 0;
}

// A uniform's GLSL initializer, taken out of the source for OpenGL ES (which has none) and set
// on the linked program instead, so its value is the parameter's default either way.
struct UniformDefault {
    std::string name;
    int components = 1; // float 1, vecN N
    std::string value;  // the initializer's text: "0.5", "vec3(0.1, 0.2, 0.3)", "vec4(1.0)"
};

// Our shaders are written in GLSL 330 core; an OpenGL ES 3 context compiles GLSL ES 3.00, which
// differs in the version line, needs default precisions and has no uniform initializers. The
// version line is replaced (a #line keeps the compiler's line numbers those of the file) and the
// initializers are moved out into `defaults`.
std::string ForEs(const std::string& source, std::vector<UniformDefault>& defaults)
{
    std::string out;
    std::istringstream in(source);
    std::string line;
    int number = 0;
    bool versioned = false;
    while (std::getline(in, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        if (!versioned && first != std::string::npos && line.compare(first, 8, "#version") == 0) {
            out += "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n#line " +
                   std::to_string(number + 1) + "\n";
            versioned = true;
            continue;
        }
        // "uniform <type> <name> = <value>;" on one line.
        std::istringstream words(line);
        std::string kw, type, name;
        words >> kw >> type >> name;
        // The semicolon is searched from the equals sign on, so the text between the two is the
        // initializer. With no equals sign the line is copied unchanged below.
        const size_t eq = line.find('=');
        const size_t semi = line.find(';', eq == std::string::npos ? 0 : eq);
        int components = type == "float" ? 1 : type == "vec2" ? 2 : type == "vec3" ? 3 : type == "vec4" ? 4 : 0;
        if (kw == "uniform" && components > 0 && eq != std::string::npos && semi != std::string::npos) {
            // Without spaces, as in "_Hardness=0.5;", the word read as the name includes the
            // value; cutting at '=' leaves "_Hardness".
            name = name.substr(0, name.find('='));
            defaults.push_back({name, components, line.substr(eq + 1, semi - eq - 1)});
            // "uniform float _Hardness = 0.5;" becomes "uniform float _Hardness ;" and " 0.5" is
            // kept as the value. One line goes out for each one in, so the numbering holds.
            out += line.substr(0, eq) + line.substr(semi) + "\n";
            continue;
        }
        out += line + "\n";
    }
    // A source with no version line gets the header in front, and numbering starts again at 1.
    return versioned ? out : "#version 300 es\nprecision highp float;\nprecision highp int;\n#line 1\n" + out;
}

// The numbers of an initializer ("vec3(0.1, 0.2, 0.3)", a single one filling every component);
// false when it is not made of plain numbers.
bool ParseDefault(const UniformDefault& d, float out[4])
{
    // For "vec3(0.1, 0.2, 0.3)" the text between the first '(' and the last ')' is split at the
    // commas; "0.5" has no parentheses and is taken whole.
    std::string text = d.value;
    const size_t open = text.find('(');
    if (open != std::string::npos) {
        const size_t close = text.rfind(')');
        if (close == std::string::npos || close < open) return false;
        text = text.substr(open + 1, close - open - 1);
    }
    std::vector<float> numbers;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        char* end = nullptr;
        const float v = std::strtof(item.c_str(), &end);
        // strtof did not advance, so the item does not begin with a number, as with a constant's
        // name.
        if (end == item.c_str()) return false;
        while (*end == ' ' || *end == '\t' || *end == 'f' || *end == 'F') ++end;
        // Spaces and an f suffix may follow the number. In "2.0 * 3.0" the '*' is left over, so
        // the expression is refused.
        if (*end != '\0') return false;
        numbers.push_back(v);
    }
    // "vec4(1.0)" gives one number, repeated four times; "vec3(1.0, 2.0)" gives two for three
    // components and fails the next check.
    if (numbers.size() == 1) numbers.resize(size_t(d.components), numbers[0]);
    if (numbers.size() != size_t(d.components)) return false;
    for (int i = 0; i < d.components; ++i) out[i] = numbers[size_t(i)];
    return true;
}

// Builds the program; 0 with `error` set when it cannot.
GLuint Build(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource,
             std::string& error, std::vector<UniformDefault>* moved = nullptr)
{
    // On desktop GL the sources compile as they are and `defaults` stays empty, since the driver
    // applies the initializers itself.
    const bool es = !epoxy_is_desktop_gl();
    std::vector<UniformDefault> local;
    std::vector<UniformDefault>& defaults = moved ? *moved : local;
    // Both stages append to the same list, the vertex stage first; a uniform initialized in both
    // is set twice below and ends with the fragment stage's value.
    const std::string vs = es ? ForEs(vertexSource, defaults) : vertexSource;
    const std::string fs = es ? ForEs(fragmentSource, defaults) : fragmentSource;
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        // The vertex stage has compiled by now and would leak without this.
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A linked program keeps its own executable, so the stage objects can be detached and deleted
    // whether or not the link succeeded.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = GL_FALSE;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) {
        // glUniform calls act on the program in use, so it must be bound before the defaults are
        // set.
        glUseProgram(p);
        for (const UniformDefault& d : defaults) {
            const GLint loc = glGetUniformLocation(p, d.name.c_str());
            float v[4] = {0, 0, 0, 0};
            // The linker dropped this uniform as unused; there is nothing to set.
            if (loc < 0) continue;
            if (!ParseDefault(d, v)) {
                Log::Warning("Shader '" + name + "': the default of " + d.name + " (" + d.value +
                             ") is not plain numbers; it starts at 0 under OpenGL ES");
                continue;
            }
            if (d.components == 1) glUniform1fv(loc, 1, v);
            else if (d.components == 2) glUniform2fv(loc, 1, v);
            else if (d.components == 3) glUniform3fv(loc, 1, v);
            else glUniform4fv(loc, 1, v);
        }
        glUseProgram(0);
        return p;
    }
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::string log(size_t(std::max(len, 1)), '\0');
    glGetProgramInfoLog(p, len, nullptr, log.data());
    error = "Shader '" + name + "': does not link: " + TrimmedLog(log);
    glDeleteProgram(p);
    return 0;
}

// Every stage through the same checked read: a FIFO, device or folder where a shader should be
// is refused at once instead of blocking the renderer's start.
bool ReadFile(const std::string& path, std::string& out, std::string& why)
{
    // `why` is worded to follow "it" in the messages of FromFiles.
    return ReadRegularFile(path, kMaxDataFileBytes, out, why);
}

// The renderer sets these two itself, so they are kept out of the material parameters despite
// their leading underscore.
bool IsBuiltIn(const std::string& name) { return name == "_Time" || name == "_ScreenSize"; }

} // namespace

std::shared_ptr<Shader> Shader::FromSource(const std::string& name, const std::string& vertexSource,
                                           const std::string& fragmentSource, ShaderKind kind)
{
    std::string error;
    std::vector<UniformDefault> moved; // initializers taken out for OpenGL ES
    const GLuint program = Build(name, vertexSource, fragmentSource, error, &moved);
    if (!program) {
        Log::Error(error + " (using the " + KindName(kind) + " fallback)");
        return Fallback(kind);
    }
    // The constructor is private, which std::make_shared cannot reach.
    std::shared_ptr<Shader> shader(new Shader());
    shader->m_name = name;
    shader->m_kind = kind;
    shader->m_program = program;
    shader->m_cache = std::make_unique<Cache>();
    // A plain text search: the word counts anywhere in the source, including in a define that
    // FromFiles inserted.
    shader->m_pointLightVariants = fragmentSource.find("POINT_LIGHTS") != std::string::npos;

    // Reflect the parameters and give each sampler its own texture unit.
    glUseProgram(program);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // Units are handed out from 0 in the order GL lists the samplers, so code binding textures
    // must use textureUnit, not the order of declaration.
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char buf[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof buf, &len, &size, &type, buf);
        std::string uname(buf, size_t(len));
        if (uname.empty() || uname[0] != '_' || size != 1 || IsBuiltIn(uname)) continue;
        // A one-element array has size 1 but is listed as "_Name[0]", and a struct member as
        // "_Name.field"; both get past the check above and are dropped here.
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
        // This continues the loop over the uniforms, so no parameter is added.
        default: continue; // ints, matrices, other samplers: not material parameters
        }
        if (param.type == ShaderParamType::Texture) {
            param.textureUnit = nextUnit++;
            // The unit is stored in the program, so setting it once is enough for later draws.
            glUniform1i(param.location, param.textureUnit);
        } else {
            float v[4] = {0, 0, 0, 0};
            // Reads what the program holds after linking: the GLSL initializer on desktop, the
            // value Build set under OpenGL ES, or 0 where there was none.
            glGetUniformfv(program, param.location, v);
            param.defaultValue = Vec4(v[0], v[1], v[2], v[3]);
            if (param.type == ShaderParamType::Float) param.defaultValue = Vec4(v[0], 0, 0, 0);
            if (param.type == ShaderParamType::Vec2) param.defaultValue = Vec4(v[0], v[1], 0, 0);
            if (param.type == ShaderParamType::Vec3) param.defaultValue = Vec4(v[0], v[1], v[2], 0);
        }
        shader->m_params.push_back(std::move(param));
    }
    // Desktop GLSL keeps a parameter with an initializer even when the shader does not use it;
    // one whose initializer was moved out for OpenGL ES is then inactive, so it is listed from
    // its initializer (location -1: setting it does nothing, as for an unused uniform).
    for (const UniformDefault& d : moved) {
        // FindParam skips parameters reflected above, and also a name initialized in both stages
        // once its first entry is listed.
        if (d.name.empty() || d.name[0] != '_' || IsBuiltIn(d.name) || shader->FindParam(d.name)) continue;
        float v[4] = {0, 0, 0, 0};
        if (!ParseDefault(d, v)) continue;
        ShaderParam param;
        param.name = d.name;
        param.type = d.components == 1 ? ShaderParamType::Float : d.components == 2 ? ShaderParamType::Vec2
                   : d.components == 3 ? ShaderParamType::Vec3 : ShaderParamType::Vec4;
        param.defaultValue = Vec4(v[0], d.components > 1 ? v[1] : 0.f, d.components > 2 ? v[2] : 0.f,
                                  d.components > 3 ? v[3] : 0.f);
        shader->m_params.push_back(std::move(param));
    }
    glUseProgram(0);
    detail::CheckGl("Shader::FromSource");
    return shader;
}

std::shared_ptr<Shader> Shader::FromFiles(const std::string& name, const std::string& vertexPath,
                                          const std::string& fragmentPath, ShaderKind kind,
                                          const std::string& fragmentDefines)
{
    std::string vs, fs, why;
    if (!ReadFile(vertexPath, vs, why)) {
        Log::Error("Shader '" + name + "': cannot read '" + vertexPath + "': it " + why + " (using the " +
                   KindName(kind) + " fallback)");
        return Fallback(kind);
    }
    if (!ReadFile(fragmentPath, fs, why)) {
        Log::Error("Shader '" + name + "': cannot read '" + fragmentPath + "': it " + why + " (using the " +
                   KindName(kind) + " fallback)");
        return Fallback(kind);
    }
    if (!fragmentDefines.empty()) {
        // After the version line, which must stay first; a #line keeps the file's line numbers.
        const size_t end = fs.find('\n'), first = fs.find_first_not_of(" \t");
        const bool versioned = end != std::string::npos && first < end && fs.compare(first, 8, "#version") == 0;
        if (versioned) fs.insert(end + 1, fragmentDefines + "\n#line 2\n");
        else fs = fragmentDefines + "\n#line 1\n" + fs;
    }
    return FromSource(name, vs, fs, kind);
}

std::shared_ptr<Shader> Shader::Fallback(ShaderKind kind)
{
    // Holds the fallback weakly, so it lives only as long as some user keeps it, and notes the
    // context generation it was made in.
    struct Slot {
        std::weak_ptr<Shader> shader;
        uint64_t generation = 0;
    };
    static std::mutex mutex;
    // Indexed by the enum's value; another ShaderKind needs another slot.
    static Slot slots[3];
    std::lock_guard lock(mutex);
    Slot& slot = slots[int(kind)];
    // A program name means nothing in a later context, so a living shader of another generation is
    // replaced too.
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
    // Calls Build directly: FromSource would answer a failure by calling Fallback again, which
    // would lock the mutex this thread already holds.
    shader->m_program = Build(name, vs, fs, error);
    if (!shader->m_program) Log::Error(error + " (the built-in fallback itself: nothing of this kind will draw)");
    if (shader->m_program) {
        glUseProgram(shader->m_program);
        // The post and UI fallbacks sample _MainTex and the surface one does not. Reflection is
        // bypassed here, so the parameter is added by hand on unit 0.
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
    // Stored even when the program is 0, so a failed build is not retried while someone still
    // holds the shader.
    slot.shader = shader;
    slot.generation = detail::ContextGeneration();
    return shader;
}

Shader::~Shader()
{
    // The program is 0 for a fallback that did not build.
    if (m_program) glDeleteProgram(m_program);
}

// The pointer leads into m_params, which is not changed once the shader has been handed out, so it
// is good for the shader's lifetime.
const ShaderParam* Shader::FindParam(const std::string& name) const
{
    for (const auto& p : m_params)
        if (p.name == name) return &p;
    return nullptr;
}

int Shader::Location(const std::string& uniformName) const
{
    // Without a program every uniform counts as absent.
    if (!m_program) return -1;
    std::lock_guard lock(m_cache->mutex);
    auto it = m_cache->locations.find(uniformName);
    if (it != m_cache->locations.end()) return it->second;
    const int loc = glGetUniformLocation(m_program, uniformName.c_str());
    // A miss is stored as well, so asking for a uniform the program lacks costs one GL query; the
    // program is not relinked, so answers stay valid.
    m_cache->locations.emplace(uniformName, loc);
    return loc;
}

} // namespace dr

/*
 * Finds shaders by name, builds each combination of kind, name, vertex stage and defines once, and
 * returns the same object afterwards. Load remembers how a plain shader was made, so that
 * PointLightVariant can later build it again with a fixed light count. Both go through Build,
 * which picks the files and connects the uniform blocks.
 */
#include "engine/render/ShaderCache.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/Lighting.h"
#include "engine/render/detail/Gl.h"

namespace dr {

namespace {

// File name of the vertex stage a kind shares; a value outside the enum gets the surface one.
const char* KindVertexStage(ShaderKind kind)
{
    switch (kind) {
    case ShaderKind::Surface: return "surface.vert";
    case ShaderKind::Post: return "post.vert";
    case ShaderKind::Ui: return "ui.vert";
    }
    return "surface.vert";
}

// Points the shader's uniform blocks (where it has them) at the renderer's bindings.
void BindBlocks(const Shader& shader)
{
    if (!shader.Program()) return;
    const struct {
        const char* name;
        unsigned binding;
    } blocks[] = {{"View", ShaderCache::kViewBinding},
                  {"Lights", ShaderCache::kLightsBinding},
                  {"ItemLights", ShaderCache::kItemLightsBinding}};
    // A block the program does not use has no index and is skipped.
    for (const auto& b : blocks) {
        const GLuint index = glGetUniformBlockIndex(shader.Program(), b.name);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(shader.Program(), index, b.binding);
    }
}

} // namespace

std::shared_ptr<Shader> ShaderCache::Load(const std::string& name, ShaderKind kind, const std::string& vertexStage,
                                          const std::string& defines)
{
    // Without defines "lit" is its own key; with a define it becomes "lit|#define ...". The kind
    // is part of the key, so one name can serve two kinds.
    const auto key =
        std::make_pair(int(kind), (vertexStage.empty() ? name : name + "+" + vertexStage) + (defines.empty() ? "" : "|" + defines));
    if (auto it = m_shaders.find(key); it != m_shaders.end()) return it->second;
    const Source source{name, kind, vertexStage};
    std::shared_ptr<Shader> shader = Build(source, defines);
    // A fallback is shared by many names, so its address could not tell which source to rebuild.
    if (!shader->IsFallback() && defines.empty()) m_sources.emplace(shader.get(), source);
    m_shaders.emplace(key, shader);
    return shader;
}

const Shader& ShaderCache::PointLightVariant(const Shader& base, int pointLights)
{
    if (!base.HasPointLightVariants()) return base;
    auto source = m_sources.find(&base);
    if (source == m_sources.end()) return base;
    // A negative count becomes 0 and a large one kMaxPointLights, so this also bounds the variants
    // per shader.
    pointLights = std::clamp(pointLights, 0, kMaxPointLights);
    // Creates an empty entry on first use. A variant that fails is kept as the fallback, so it is
    // not compiled again at every draw.
    auto& variant = m_variants[{&base, pointLights}];
    if (!variant) {
        variant = Build(source->second, "#define POINT_LIGHTS " + std::to_string(pointLights));
        if (!variant->IsFallback()) variant->SetOwnVertexStage(base.OwnVertexStage());
    }
    return *variant;
}

std::shared_ptr<Shader> ShaderCache::Build(const Source& source, const std::string& defines)
{
    const std::string& name = source.name;
    const std::string& vertexStage = source.vertexStage;
    const ShaderKind kind = source.kind;
    namespace fs = std::filesystem;
    // Names come from data (a MeshRenderer's material): they stay inside the shader folder.
    const std::string dir = m_shaderDir.empty() ? (fs::path(Assets::Root()) / "shaders").string() : m_shaderDir;
    std::string frag, vert, error;
    const bool found = m_shaderDir.empty() ? Assets::ResolveAsset(AssetKind::Shader, name, frag, error)
                                           : Assets::ResolveIn(dir, name + ".frag", frag, error);
    std::shared_ptr<Shader> shader;
    if (!found) {
        Log::Error("Renderer: " + error + "; using the fallback shader");
        shader = Shader::Fallback(kind);
    } else {
        // A shader without its own vertex stage uses its kind's shared one.
        std::string ignored;
        // An explicitly named stage wins, then NAME.vert if that file exists, then the kind's
        // shared stage.
        if (!vertexStage.empty()) vert = (fs::path(dir) / vertexStage).string();
        else if (!Assets::ResolveIn(dir, name + ".vert", vert, ignored) || !fs::is_regular_file(vert))
            vert = (fs::path(dir) / KindVertexStage(kind)).string();
        shader = Shader::FromFiles(vertexStage.empty() ? name : name + "+" + vertexStage, vert, frag, kind, defines);
        // Only a stage found as NAME.vert sets the flag, not one named by the caller.
        if (vertexStage.empty() && fs::path(vert).filename() != KindVertexStage(kind)) shader->SetOwnVertexStage(true);
    }
    BindBlocks(*shader);
    return shader;
}

} // namespace dr

#pragma once
// Private to engine/render: the renderer's shaders by name and kind. NAME.frag comes from the
// shader folder (the assets' shaders/, or a folder of the renderer's options), with its own
// NAME.vert, its kind's shared vertex stage (surface.vert, post.vert, ui.vert) or a vertex stage
// the caller names (skinned.vert); each pair is compiled once. A shader that cannot be found or
// compiled is the kind's fallback, logged once when loaded. Every shader's uniform blocks are
// bound to the renderer's block bindings below.
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/Shader.h"

namespace dr {

class ShaderCache {
public:
    // The uniform block bindings every shader's blocks are pointed at (see assets/shaders/lit.frag).
    static constexpr unsigned kViewBinding = 0;       // "View": the view's matrix
    static constexpr unsigned kLightsBinding = 1;     // "Lights": camera, ambient, flashlight, fog
    static constexpr unsigned kItemLightsBinding = 2; // "ItemLights": a drawn object's point lights

    // `shaderDir` empty: the assets' shaders/ folder, where names are resolved as assets (kept
    // inside the folder); else NAME.frag inside that folder.
    explicit ShaderCache(std::string shaderDir = {}) : m_shaderDir(std::move(shaderDir)) {}

    // Needs the GL context current. `vertexStage` (a file in the shader folder) replaces the
    // shader's own or its kind's shared vertex stage when given; `defines` (lines such as
    // "#define STRAIGHT 1") are compiled in at the top of the fragment stage.
    std::shared_ptr<Shader> Load(const std::string& name, ShaderKind kind, const std::string& vertexStage = {},
                                 const std::string& defines = {});
    // `base` (loaded here) compiled for exactly `pointLights` point lights (0..kMaxPointLights):
    // the same picture without a loop over lights the object does not have. `base` itself when
    // it has no such variants (Shader::HasPointLightVariants) or did not come from this cache.
    const Shader& PointLightVariant(const Shader& base, int pointLights);

private:
    struct Source {
        std::string name;
        ShaderKind kind;
        std::string vertexStage;
    };
    std::shared_ptr<Shader> Build(const Source& source, const std::string& defines);

    std::string m_shaderDir;
    std::map<std::pair<int, std::string>, std::shared_ptr<Shader>> m_shaders;
    std::map<const Shader*, Source> m_sources; // what each shader loaded here was made from
    std::map<std::pair<const Shader*, int>, std::shared_ptr<Shader>> m_variants;
};

} // namespace dr

/*
 * Stores a material's shader, values and textures by name, and resolves lookups. The constructor
 * goes through SetShader, so both ways of giving a shader replace null with the fallback.
 */
#include "engine/render/Material.h"

#include "engine/core/Log.h"

namespace dr {

Material::Material(std::shared_ptr<Shader> shader) { SetShader(std::move(shader)); }

void Material::SetShader(std::shared_ptr<Shader> shader)
{
    if (!shader) {
        Log::Error("Material: no shader given (using the surface fallback)");
        shader = Shader::Fallback(ShaderKind::Surface);
    }
    m_shader = std::move(shader);
}

Vec4 Material::GetVector(const std::string& name, const Vec4& fallback) const
{
    if (auto it = m_values.find(name); it != m_values.end()) return it->second;
    // A texture parameter is passed over because it has no vector default, so the caller's
    // fallback is returned.
    if (m_shader)
        if (const ShaderParam* p = m_shader->FindParam(name); p && p->type != ShaderParamType::Texture)
            return p->defaultValue;
    return fallback;
}

void Material::SetTexture(const std::string& slot, std::shared_ptr<Texture> texture)
{
    if (texture) m_textures[slot] = std::move(texture);
    else m_textures.erase(slot);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& slot) const
{
    auto it = m_textures.find(slot);
    return it == m_textures.end() ? nullptr : it->second;
}

} // namespace dr

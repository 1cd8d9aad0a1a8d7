#pragma once
// A shader plus the values of its named parameters ("_Color", "_LineWidth", ...) and textures
// ("_MainTex"), and how it is drawn (culling, blending). Plain data: set values any time; the
// renderer applies them when it draws. Parameters the shader does not have are kept but unused;
// parameters the material does not set take the shader's GLSL defaults.
#include <map>
#include <memory>
#include <string>

#include "engine/math/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace dr {

enum class CullMode { Back, Front, Off };
enum class BlendMode { Opaque, Alpha, Additive };

class Material {
public:
    // A null shader gets the surface fallback (magenta) with a logged error.
    explicit Material(std::shared_ptr<Shader> shader);

    const std::shared_ptr<Shader>& GetShader() const { return m_shader; }
    void SetShader(std::shared_ptr<Shader> shader);

    void SetFloat(const std::string& name, float value) { m_values[name] = Vec4(value, 0.0f, 0.0f, 0.0f); }
    void SetVector(const std::string& name, const Vec4& value) { m_values[name] = value; }
    void SetColor(const std::string& name, const Color& value) { m_values[name] = value; }
    // The value set here, else the shader's default, else `fallback`.
    float GetFloat(const std::string& name, float fallback = 0.0f) const { return GetVector(name, Vec4(fallback)).x; }
    Vec4 GetVector(const std::string& name, const Vec4& fallback = Vec4(0.0f)) const;
    bool Has(const std::string& name) const { return m_values.count(name) != 0; }
    const std::map<std::string, Vec4>& Values() const { return m_values; }

    // Texture for a sampler slot; "_MainTex" is the main one. Null clears the slot (white is used).
    void SetTexture(const std::string& slot, std::shared_ptr<Texture> texture);
    void SetTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
    std::shared_ptr<Texture> GetTexture(const std::string& slot = "_MainTex") const;
    const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return m_textures; }

    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Opaque; // non-opaque items draw after opaque ones, far to near
    bool depthWrite = true;

private:
    std::shared_ptr<Shader> m_shader;
    std::map<std::string, Vec4> m_values;
    std::map<std::string, std::shared_ptr<Texture>> m_textures;
};

} // namespace dr

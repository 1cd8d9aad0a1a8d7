/*
 * Redraws a camera's picture through a post material. The base creates the material on demand, has
 * the subclass write its uniforms through SetParameters, and only then blits, because the blit
 * draws with whatever the material holds.
 */
#include "engine/scene/ViewEffects.h"

#include "engine/render/Material.h"
#include "engine/render/RenderImage.h"
#include "engine/render/Renderer.h"

namespace dr {

void PostEffect::OnAfterRender(RenderImage& source, RenderImage& destination) {
    if (shader.empty()) return;
    // Lives only in this component: nothing lists it in the scene and nothing saves it.
    if (!m_material) m_material = source.GetRenderer().CreateMaterial(shader, ShaderKind::Post);
    SetParameters(*m_material);
    destination.Blit(source, m_material.get());
}

// The shader name is read only while m_material is null, so a changed name takes effect after a
// disable.
void PostEffect::OnDisable() { m_material.reset(); }

void FilmGrainEffect::SetParameters(Material& material) const {
    material.SetFloat("_Grain", grain);
    material.SetColor("_Tint", tint);
    material.SetFloat("_Saturation", saturation);
    material.SetFloat("_Flicker", flicker);
}

void VignetteEffect::SetParameters(Material& material) const {
    material.SetColor("_Tint", tint);
    material.SetFloat("_Radius", radius);
    material.SetFloat("_Softness", softness);
    material.SetFloat("_Pulse", pulse);
}

} // namespace dr

/*
 * Redraws the camera's picture from source to destination through one material, made on first use,
 * refilled from the fields before each blit and dropped on disable.
 */
#include "engine/scene/ScanlinesEffect.h"

#include "engine/render/Material.h"
#include "engine/render/RenderImage.h"
#include "engine/render/Renderer.h"

namespace dr {

Material& ScanlinesEffect::EffectMaterial(Renderer& renderer) {
    // A changed `shader` name takes effect only once OnDisable has dropped the current material.
    if (!m_material) {
        // Lives only in this component: nothing lists it in the scene and nothing saves it.
        m_material = renderer.CreateMaterial(shader, ShaderKind::Post);
        ++m_materialsMade;
    }
    return *m_material;
}

void ScanlinesEffect::OnAfterRender(RenderImage& source, RenderImage& destination) {
    // Leaving the destination undrawn lets the next hook receive the same source.
    if (shader.empty()) return;
    Renderer& renderer = source.GetRenderer();
    EffectMaterial(renderer).SetFloat("_LineWidth", lineWidth);
    EffectMaterial(renderer).SetFloat("_Hardness", hardness);
    EffectMaterial(renderer).SetFloat("_Speed", displacementSpeed);
    destination.Blit(source, &EffectMaterial(renderer));
}

void ScanlinesEffect::OnDisable() { m_material.reset(); }

} // namespace dr

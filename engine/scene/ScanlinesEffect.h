#pragma once
// A camcorder look on a camera: after the camera on this object has rendered, its picture is
// redrawn through `shader` with moving scan lines over it (assets/shaders/scanlines.frag). The UI
// is drawn later, over the effect, and stays clean.
//
// The component makes its material from `shader` the first time it draws and owns it; each
// frame it draws it feeds "_LineWidth", "_Hardness" and "_Speed" from the fields, so a change
// shows on the next frame. Disabling it throws the material away; drawing again makes a new one.
// With no shader named nothing is drawn and the camera's picture passes through unchanged.
#include <memory>
#include <string>

#include "engine/core/Component.h"

namespace dr {

class Material;
class Renderer;

class ScanlinesEffect : public Component {
public:
    std::string shader;             // a Post shader's name, "scanlines"; empty: no effect
    float lineWidth = 2.f;          // "_LineWidth": pixels of one dark line (and of the gap after it)
    float hardness = 0.9f;          // "_Hardness": 0 soft bands .. 1 hard-edged lines
    float displacementSpeed = 0.1f; // "_Speed": line periods per second the lines roll down

    // The material, made from `shader` with `renderer` when there is none yet.
    Material& EffectMaterial(Renderer& renderer);
    // The material made so far (null before the first drawn frame and after a disable).
    const std::shared_ptr<Material>& CurrentMaterial() const { return m_material; }
    // How many materials this component has made; each disable and re-enable costs one more.
    int MaterialsMade() const { return m_materialsMade; }

    void OnAfterRender(RenderImage& source, RenderImage& destination) override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> m_material;
    int m_materialsMade = 0;
};

} // namespace dr

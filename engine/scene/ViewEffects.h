#pragma once
// Looks of the views the player sees through other eyes than their own: after the camera on the
// object has rendered, its picture is redrawn through a post shader (the same after-render hook
// as ScanlinesEffect).
//
//   FilmGrainEffect (assets/shaders/filmgrain.frag): a cheap surveillance camera's feed, its
//     colours washed into a tint, moving grain over it and a faint brightness flicker.
//   VignetteEffect (assets/shaders/vignette.frag): a tinted picture whose edges fall into
//     darkness, slowly breathing in and out.
//
// Each component makes its material from `shader` the first time it draws and owns it, feeds it
// its fields every drawn frame (a change shows on the next frame), and throws it away when it is
// disabled. With no shader named the camera's picture passes through unchanged.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class Material;

// What the two effects share: the material's life and the blit.
class PostEffect : public Component {
public:
    std::string shader; // a Post shader's name; empty: no effect

    // The material made so far (null before the first drawn frame and after a disable).
    const std::shared_ptr<Material>& CurrentMaterial() const { return m_material; }

    void OnAfterRender(RenderImage& source, RenderImage& destination) override;
    void OnDisable() override;

protected:
    virtual void SetParameters(Material& material) const = 0;

private:
    std::shared_ptr<Material> m_material;
};

class FilmGrainEffect : public PostEffect {
public:
    FilmGrainEffect() { shader = "filmgrain"; }
    float grain = 0.18f;                     // "_Grain": noise amplitude, 0 (none) .. 1 (as bright as the picture)
    Color tint{0.62f, 0.86f, 0.7f, 1.f};      // "_Tint": the colour the grey picture is washed into
    float saturation = 0.15f;                // "_Saturation": 0 grey .. 1 the camera's own colours
    float flicker = 0.06f;                   // "_Flicker": brightness wobble, fraction of the picture

protected:
    void SetParameters(Material& material) const override;
};

class VignetteEffect : public PostEffect {
public:
    VignetteEffect() { shader = "vignette"; }
    Color tint{1.f, 0.22f, 0.16f, 1.f}; // "_Tint": multiplies the picture
    float radius = 0.55f;                // "_Radius": distance from the centre (half the short side = 1) where darkening starts
    float softness = 0.6f;               // "_Softness": how far past the radius the picture reaches black
    float pulse = 0.08f;                 // "_Pulse": how much the radius breathes, a heartbeat a second

protected:
    void SetParameters(Material& material) const override;
};

} // namespace dr

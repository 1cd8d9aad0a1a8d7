#pragma once
// A light on a scene object. The renderer lights each view with one spot light (the flashlight)
// and up to four point lights (the nearest ones), over a very dark ambient term:
//   Spot:  shines along its object's forward axis (+Z) from the object's position. Put it on the
//          camera's object, or on a child of it, and it points where the camera looks; that one
//          is the camera's flashlight. A camera without one (a security camera, the enemy's
//          eyes) sees by the main camera's flashlight, else by the first live spot light in
//          scene order.
//   Point: shines all round from the object's position.
// Switching the component off (SetEnabled(false)) switches the light off.
// A spot light's look (the flashlight's) is its data below: the beam's core and soft edge, the
// spill around it, the range curve, the colour and the shadow's biases. Each field's default is
// the look the game had before the field existed; a scene file's values are checked when it loads
// (CheckContent), so a value out of its range refuses the file with the field named.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Lighting.h"

namespace dr {

class Light : public Component {
public:
    // Numbered as designers know them from other tools; 1 (directional) is not supported and is
    // ignored with a logged warning.
    enum class Type { Spot = 0, Point = 2 };
    Type type = Type::Spot;
    float range = 10.f;     // scene units the light reaches, > 0
    float spotAngle = 60.f; // spot only: full cone angle in degrees, 1..178; the beam fades over
                            // its outer third
    float intensity = 1.f;  // multiplies the color; 0 = off
    Color color{1.f, 0.95f, 0.85f, 1.f}; // sRGB; the default is a torch's warm white
    // Where the light sits relative to its object, in the object's own axes (scene units): a
    // torch held low and to the right of the eyes shows the shadows it casts.
    Vec3 offset{0.f};

    // --- a spot light's look (ignored by point lights) ---------------------------------------
    // The share of the cone's half angle lit at full strength, 0..1; the beam fades from there
    // to the cone's edge along a soft S-curve.
    float beamCore = 2.f / 3.f;
    // The faint light around the beam, as a share of its brightness, 0..1 (0: none).
    float spill = 0.05f;
    // Where the spill has faded out: at least spillWidth times the cone's half angle (>= 1, at
    // most 10), and spillToViewEdge of the way to the view's side edges (0..1).
    float spillWidth = 1.8f;
    float spillToViewEdge = 0.9f;
    // The range curve: brightness 1 / (1 + falloff (d/range)^2) at distance d, faded to 0 at
    // the range; 0..100 (0: even up to where the range fades it).
    float falloff = 8.f;
    bool castShadows = true;
    // Shadow acne against light leaking: how far a lit point moves off its surface before its
    // shadow is looked up (scene units, 0..1), and how far the shadow map's depth is pushed back
    // per unit of slope and in depth steps (0..64 each).
    float shadowNormalBias = 0.02f;
    float shadowSlopeBias = 2.f;
    float shadowDepthBias = 4.f;

    // Where the light shines from: its object's position moved by the offset.
    Vec3 WorldPosition() const;
    // The renderer's spot light for this light where its object stands now (a Spot light).
    SpotLight ToSpot() const;
    // Every designer-set value of `other` (a copy of its light on another object).
    void CopySettings(const Light& other);
    // "" when every field is in its range, else the first one that is not, named (see above).
    static std::string CheckContent(const Light& light);
};

} // namespace dr

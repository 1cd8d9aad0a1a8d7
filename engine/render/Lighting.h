#pragma once
// Lights for a dark scene: a very low ambient term, the player's flashlight (a spot light that
// usually sits on the camera), a few dim point lights, and fog that fades to black with distance.
// Surfaces are lit in linear light and the result is encoded for an sRGB screen, with a soft
// shoulder so a close wall in the beam stays short of white (see assets/shaders/lit.frag).
// Colors here are sRGB values, as a designer picks them; the renderer decodes them. Brightness:
// the light color times intensity; a surface facing a light at distance d gets
// 1 / (1 + k (d/range)^2) of it, smoothly reaching 0 at the range (k: the spot light's falloff,
// 8 for point lights).
#include <vector>

#include "engine/math/Math.h"

namespace dr {

struct ViewCamera;

struct SpotLight {
    bool enabled = true;
    Vec3 position{0.0f};
    Vec3 direction = kForward; // need not be normalised; a zero vector disables the light
    Color color{1.0f, 0.95f, 0.85f, 1.0f};
    float intensity = 1.6f;
    float range = 14.0f;       // scene units, > 0
    float innerAngle = 20.0f;  // degrees from the axis where the beam starts to fade, 0..89
    float outerAngle = 30.0f;  // degrees from the axis where it is gone, innerAngle..89
    // The faint light around the beam (a real torch's spill): this share of the beam's
    // brightness, fading out towards the edges of the view, 0..1.
    float spill = 0.05f;
    // Where the spill has faded out: at least spillWidth times outerAngle from the axis (>= 1),
    // and spillToViewEdge of the way to the view's side edges (0..1), at most 85 degrees.
    float spillWidth = 1.8f;
    float spillToViewEdge = 0.9f;
    // The range curve: k in 1 / (1 + k (d/range)^2), >= 0 (0: full strength up to the window).
    float falloff = 8.0f;
    bool castShadows = true;   // a shadow map from the light's position along its cone
    // Keeping a surface from shadowing itself (acne): a lit point is moved this far along its
    // surface's normal before it is looked up in the map (scene units, >= 0), and the map's depth
    // is pushed back by shadowSlopeBias per unit of depth slope plus shadowDepthBias of the depth
    // buffer's smallest steps (>= 0; glPolygonOffset's factor and units).
    float shadowNormalBias = 0.02f;
    float shadowSlopeBias = 2.0f;
    float shadowDepthBias = 4.0f;
};

struct PointLight {
    Vec3 position{0.0f};
    Color color{1.0f, 0.6f, 0.3f, 1.0f};
    float intensity = 0.5f;
    float range = 5.0f; // scene units, > 0
};

inline constexpr int kMaxPointLights = 8; // per view; the ones nearest the camera are used
// Per drawn item (with the renderer's shading shortcuts on) it is lit by the view's point lights
// whose range touches its bounds; neighbouring parts of a static batch are drawn together while
// the lights of all of them are at most this many.
inline constexpr int kMaxItemLights = 4;

struct Lighting {
    // Light that reaches everything (sRGB; 0.06 is about 0.005 in linear light): a mid-grey wall
    // shows at about 6 of 255, dark with its shape still there.
    Color ambient{0.06f, 0.06f, 0.07f, 1.0f};
    SpotLight flashlight;
    std::vector<PointLight> pointLights;
    Color fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Squared-exponential fog: visibility exp(-(density * distance)^2). 0 = no fog; 0.06 leaves
    // about 70% at 10 units and 24% at 20.
    float fogDensity = 0.06f;

    // A flashlight held at the camera (with an optional offset in camera space, scene units)
    // pointing where the camera looks. Keeps this light's color, intensity, range and cone.
    void AttachFlashlight(const ViewCamera& camera, const Vec3& offset = Vec3(0.0f));
};

// An sRGB color value (0..1) as linear light.
float SrgbToLinear(float c);
Vec3 SrgbToLinear(const Color& c);

} // namespace dr

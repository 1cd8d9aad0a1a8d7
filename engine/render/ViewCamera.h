#pragma once
// What a 3D view sees: a camera in our world frame (Y up, +Z forward, +X right, left-handed; the
// camera looks along its own +Z with its +Y up). The conversion to OpenGL's clip space happens in
// View()/Projection() below; nothing outside engine/render needs to know about it.
#include <cstdint>
#include <memory>

#include "engine/math/Math.h"

namespace dr {

class Material;

// Render layers: a DrawItem is on one layer 0..31; a camera draws the layers whose bit is set in
// its culling mask.
inline constexpr uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

struct ViewCamera {
    Vec3 position{0.0f};
    Quat rotation = kIdentity;
    float fieldOfView = 60.0f; // vertical, degrees, clamped to 1..179
    float nearPlane = 0.05f;   // scene units, > 0
    float farPlane = 100.0f;   // scene units, > nearPlane
    // Part of the screen drawn into: x, y, width, height as fractions 0..1 of the screen, origin
    // bottom-left. (0,0,1,1) is the whole screen.
    Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
    uint32_t cullingMask = kAllLayers;
    Color clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    // The after-render hook: a Post-kind material that turns the camera's image (bound as
    // _MainTex) into what lands on the screen. Null = plain copy.
    std::shared_ptr<Material> postMaterial;

    Vec3 Forward() const { return rotation * kForward; }
    Vec3 Right() const { return rotation * kRight; }
    Vec3 Up() const { return rotation * kUp; }
    // World -> camera space (camera at the origin looking along +Z).
    Mat4 View() const;
    // Camera space -> OpenGL clip space for a width/height aspect ratio (> 0).
    Mat4 Projection(float aspect) const;
};

// Where a world point lands on a screen of `screenSize` pixels through `camera` (its viewport
// taken into account): x, y in pixels with the origin bottom-left, z = distance in front of the
// camera along its forward axis (scene units; <= 0 means behind it, and x/y are meaningless).
Vec3 WorldToScreen(const ViewCamera& camera, const Vec3& world, const glm::ivec2& screenSize);

} // namespace dr

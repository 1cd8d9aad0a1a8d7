#include "engine/render/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Lighting.h"

namespace dr {

Mat4 ViewCamera::View() const
{
    // Inverse of translate * rotate. Camera space keeps our left-handed axes (looking along +Z).
    const Quat r = glm::normalize(rotation);
    return glm::mat4_cast(glm::conjugate(r)) * glm::translate(Mat4(1.0f), -position);
}

Mat4 ViewCamera::Projection(float aspect) const
{
    // The left-handed perspective maps +Z (in front) into GL's -1..1 depth range, and keeps +X to
    // the right and +Y up on screen: no mirroring and no axis flips needed elsewhere.
    const float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
    const float n = std::max(nearPlane, 1e-4f);
    const float f = std::max(farPlane, n * 1.001f);
    return glm::perspectiveLH_NO(fov, std::max(aspect, 1e-4f), n, f);
}

Vec3 WorldToScreen(const ViewCamera& camera, const Vec3& world, const glm::ivec2& screenSize)
{
    const Vec4 viewPos = camera.View() * Vec4(world, 1.0f);
    const Vec2 vpOrigin = Vec2(camera.viewport.x, camera.viewport.y) * Vec2(screenSize);
    const Vec2 vpSize = glm::max(Vec2(camera.viewport.z, camera.viewport.w) * Vec2(screenSize), Vec2(1.0f));
    const Vec4 clip = camera.Projection(vpSize.x / vpSize.y) * viewPos;
    if (clip.w <= 1e-6f) return {0.0f, 0.0f, viewPos.z};
    const Vec2 ndc = Vec2(clip) / clip.w;
    const Vec2 px = vpOrigin + (ndc * 0.5f + 0.5f) * vpSize;
    return {px.x, px.y, viewPos.z};
}

void Lighting::AttachFlashlight(const ViewCamera& camera, const Vec3& offset)
{
    flashlight.position = camera.position + camera.rotation * offset;
    flashlight.direction = camera.Forward();
}

float SrgbToLinear(float c)
{
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Vec3 SrgbToLinear(const Color& c) { return {SrgbToLinear(c.x), SrgbToLinear(c.y), SrgbToLinear(c.z)}; }

} // namespace dr

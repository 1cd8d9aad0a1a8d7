#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineServices.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace dr {

Camera* Camera::Main(const Scene& scene) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    scene.Walk([&](Object& o) {
        if (tagged) return false;
        if (!o.ActiveInHierarchy()) return false;
        for (Camera* c : o.GetComponents<Camera>()) {
            if (!c->IsLive()) continue;
            if (!first) first = c;
            if (o.CompareTag("MainCamera")) {
                tagged = c;
                return false;
            }
        }
        return true;
    });
    return tagged ? tagged : first;
}

ViewCamera Camera::View() const {
    ViewCamera v;
    const Object& o = GetObject();
    v.position = o.Position();
    v.rotation = o.Rotation();
    v.fieldOfView = fieldOfView;
    v.nearPlane = nearClipPlane;
    v.farPlane = farClipPlane;
    v.viewport = viewport;
    v.cullingMask = cullingMask;
    v.clearColor = clearColor;
    return v;
}

Rect Camera::PixelRect() const {
    const Vec2 screen = GetScene().Services().ScreenSize();
    const Vec4 vp = glm::clamp(viewport, Vec4(0.f), Vec4(1.f));
    const float x0 = std::round(vp.x * screen.x), y0 = std::round(vp.y * screen.y);
    const float x1 = std::min(screen.x, std::round((vp.x + vp.z) * screen.x));
    const float y1 = std::min(screen.y, std::round((vp.y + vp.w) * screen.y));
    return {x0, y0, std::max(x1 - x0, 0.f), std::max(y1 - y0, 0.f)};
}

Ray Camera::ScreenPointToRay(Vec2 screenPixel) const {
    const ViewCamera v = View();
    const Rect px = PixelRect();
    const Vec2 size = glm::max(Vec2(px.width, px.height), Vec2(1.f));
    // Normalised device coordinates -1..1 across the viewport, then through the inverse
    // projection to camera space (which keeps our axes: +Z ahead, +X right, +Y up).
    const Vec2 ndc = (screenPixel - Vec2(px.x, px.y)) / size * 2.f - 1.f;
    const Mat4 invProj = glm::inverse(v.Projection(size.x / size.y));
    Vec4 nearPoint = invProj * Vec4(ndc, -1.f, 1.f);
    Vec4 farPoint = invProj * Vec4(ndc, 1.f, 1.f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    const Quat r = glm::normalize(v.rotation);
    Ray ray;
    ray.origin = v.position + r * Vec3(nearPoint);
    ray.direction = SafeNormalize(r * (Vec3(farPoint) - Vec3(nearPoint)));
    if (glm::length(ray.direction) == 0.f) ray.direction = r * kForward;
    return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec2 screen = GetScene().Services().ScreenSize();
    return WorldToScreen(View(), world, glm::ivec2(int(screen.x), int(screen.y)));
}

} // namespace dr

#include "engine/scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/EngineServices.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace dr {

namespace {

// The scene's cameras, in the order they were created.
class CameraList : public SceneSystem {
public:
    explicit CameraList(Scene&) {}
    std::vector<Camera*> cameras;
};

// The chain from a root down to `o`.
void Chain(const Object* o, std::vector<const Object*>& out) {
    out.clear();
    for (; o; o = o->Parent()) out.push_back(o);
    std::reverse(out.begin(), out.end());
}

// Whether camera a comes before camera b in depth-first scene order (an object before its
// children, siblings by their index, cameras on one object by their place on it).
bool BeforeInScene(const Camera* a, const Camera* b) {
    const Object* oa = &a->GetObject();
    const Object* ob = &b->GetObject();
    if (oa == ob) {
        for (const auto& c : oa->Components()) {
            if (c.get() == a) return true;
            if (c.get() == b) return false;
        }
        return false;
    }
    std::vector<const Object*> ca, cb;
    Chain(oa, ca);
    Chain(ob, cb);
    size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
    if (i == ca.size()) return true;  // a's object is an ancestor of b's
    if (i == cb.size()) return false; // ... or the other way round
    return ca[i]->SiblingIndex() < cb[i]->SiblingIndex();
}

} // namespace

void Camera::OnCreate() { GetScene().System<CameraList>().cameras.push_back(this); }

void Camera::OnDestroy() {
    if (auto* list = GetScene().FindSystem<CameraList>()) std::erase(list->cameras, this);
}

Camera* Camera::Main(const Scene& scene) {
    const CameraList* list = scene.FindSystem<CameraList>();
    if (!list) return nullptr;
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (Camera* c : list->cameras) {
        // Live means enabled on an object active in hierarchy, so no inactive ancestor hides it.
        if (!c->IsLive()) continue;
        if (!first || BeforeInScene(c, first)) first = c;
        if (c->GetObject().CompareTag("MainCamera") && (!tagged || BeforeInScene(c, tagged))) tagged = c;
    }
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

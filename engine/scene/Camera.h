#pragma once
// A camera on a scene object: it looks along its object's forward axis (+Z) with the object's up
// (+Y) from the object's world position. Every enabled camera on an object active in hierarchy
// draws, lowest `depth` first, each into its viewport; after a camera has drawn, the components
// on its object get OnAfterRender(source, destination) (post effects, see RenderImage.h).
//
// The main camera (Camera::Main): the first live camera tagged "MainCamera" in scene order, else
// the first live camera. The interaction ray and screen-space markers go through it. The scene
// keeps a list of its cameras (each joins at its creation and leaves at its destruction), so
// finding the main one looks at the cameras only, never the whole scene.
//
// Everything here is plain maths and works headless; only drawing needs a renderer
// (RenderSystem.h).
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/ui/UiDraw.h"
#include "engine/render/ViewCamera.h"

namespace dr {

class Scene;

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction = kForward; // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.f;    // vertical, degrees, 1..179
    float nearClipPlane = 0.05f; // scene units, > 0
    float farClipPlane = 100.f;  // scene units, > nearClipPlane
    uint32_t cullingMask = kAllLayers; // bit n set: objects on layer n are drawn
    Color clearColor{0.f, 0.f, 0.f, 1.f};
    float depth = 0.f; // draw order: lower first, later cameras draw over earlier ones
    // Part of the screen drawn into: x, y, width, height as fractions 0..1 of the screen, origin
    // bottom-left. (0, 0, 1, 1) is the whole screen.
    Vec4 viewport{0.f, 0.f, 1.f, 1.f};

    // The camera the player sees through (see the top of this file); nullptr when none is live.
    static Camera* Main(const Scene& scene);

    void OnCreate() override;
    void OnDestroy() override;

    // The ray from the camera through a screen point (pixels, origin bottom-left, +Y up), on the
    // engine's current screen size. The origin lies on the near plane.
    Ray ScreenPointToRay(Vec2 screenPixel) const;
    // Where a world point lands on the screen: x, y in pixels (origin bottom-left), z the
    // distance in front of the camera (scene units; <= 0 means behind it).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The camera's viewport in pixels on the engine's screen (origin bottom-left).
    Rect PixelRect() const;
    // What the renderer needs to draw this camera's view now.
    ViewCamera View() const;
};

} // namespace dr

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
#include "engine/core/Component.h"
#include "engine/math/Math.h"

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
    Color color{1.f, 0.95f, 0.85f, 1.f};
    // Where the light sits relative to its object, in the object's own axes (scene units): a
    // torch held low and to the right of the eyes shows the shadows it casts.
    Vec3 offset{0.f};
};

} // namespace dr

#pragma once
// The light every view of the scene shares: the ambient term and the fog (see
// engine/render/Lighting.h). Put one on any object of a level; while it is live the renderer uses
// its values instead of RenderSystem::Environment()'s. With several, the first in scene order wins.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class SceneLighting : public Component {
public:
    Color ambient{0.06f, 0.06f, 0.07f, 1.f}; // sRGB; light that reaches everything
    Color fogColor{0.f, 0.f, 0.f, 1.f};       // sRGB; what the distance fades to
    float fogDensity = 0.06f;                 // visibility exp(-(density * distance)^2); 0 = none
};

} // namespace dr

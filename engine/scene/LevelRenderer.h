#pragma once
// Shows the level that a LevelGeometry on the same object built: on creation it adds child
// objects "Floor", "Walls" and "Ceiling" whose MeshRenderers carry the plan's meshes.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class LevelRenderer : public Component {
public:
    std::string material = "lit";
    Color floorColor{0.32f, 0.30f, 0.28f, 1.f};
    Color wallColor{0.55f, 0.53f, 0.48f, 1.f};
    Color ceilingColor{0.25f, 0.25f, 0.26f, 1.f};

    void OnCreate() override;
};

} // namespace dr

#pragma once
// Draws a mesh with a material on its object. Switching the component off hides the mesh
// while the object and its other components stay active.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class MeshRenderer : public Component {
public:
    std::string mesh;     // asset name of the mesh, or a built-in ("cube", "quad")
    std::string material; // asset name of the material; empty: the default lit material
    Color color{1.f};
};

} // namespace dr

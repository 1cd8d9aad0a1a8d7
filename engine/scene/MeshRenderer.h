#pragma once
// Draws a mesh with a material on its object. Switching the component off hides the mesh
// while the object and its other components stay active.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

struct MeshData;

class MeshRenderer : public Component {
public:
    // A built-in shape ("cube", "quad", "plane") or nothing when meshData is given.
    std::string mesh;
    // Shader/material name ("lit", "unlit"); empty: the default lit material.
    std::string material;
    Color color{1.f};
    // Geometry made at run time (the level's floor, walls and ceiling); wins over `mesh`.
    std::shared_ptr<const MeshData> meshData;
};

} // namespace dr

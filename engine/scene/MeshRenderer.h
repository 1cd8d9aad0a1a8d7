#pragma once
// Draws a mesh with a material on its object (drawing: RenderSystem.h). Switching the component
// off hides the mesh while the object and its other components stay active.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

struct MeshData;

class MeshRenderer : public Component {
public:
    // A built-in shape, centred on the object: "cube" 1x1x1, "quad" 1x1 facing -Z, "plane"
    // 10x10 facing +Y (scene units). Nothing when meshData is given.
    std::string mesh;
    // Shader name ("lit", "unlit", or any NAME.frag in assets/shaders, and nothing outside that
    // folder); empty: "lit".
    std::string material;
    // The material's _Color; alpha below 1 draws it blended.
    Color color{1.f};
    // A texture set in assets/textures ("plaster": plaster_albedo.png, and plaster_normal.png and
    // plaster_rough.png where they exist); empty: plain color. A scene naming no such set is
    // refused as it loads.
    std::string textures;
    // A picture from assets/sprites ("picture1": sprites/picture1.png) as the colour texture, the
    // whole picture once over each face of the mesh; wins over `textures`. Empty: none.
    std::string sprite;
    // Repeats of the textures per uv unit (built-in shapes span 0..1 per face; level geometry
    // has one uv unit per scene unit).
    Vec2 uvScale{1.f, 1.f};
    // Geometry made at run time (the level's floor, walls and ceiling); wins over `mesh`. Its
    // triangles may be listed either way round: each is drawn facing along its normals.
    std::shared_ptr<const MeshData> meshData;
    // Set on renderers that never move and never change while shown (level geometry, fixed
    // props): the renderer draws all static renderers of the same look on a layer as one mesh
    // (see RenderSystem.h). Moving one still works, at the cost of merging its batch again.
    bool isStatic = false;
};

} // namespace dr

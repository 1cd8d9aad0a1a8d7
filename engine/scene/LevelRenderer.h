#pragma once
// Shows the level that a LevelGeometry on the same object built: on creation it adds child
// objects "Floor", "Walls", "Ceiling" and "DoorFrames" whose MeshRenderers carry the plan's meshes, each with
// one material: a texture set (assets/textures, see tools/make_textures.py) tinted by a color.
// Level uvs run one unit per scene unit; the uv scales say how many pictures a unit holds (the
// wall picture spans 3 units, floor to ceiling of a standard storey). Every prop object the level
// made gets a static ModelRenderer of its model.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace dr {

class LevelRenderer : public Component {
public:
    std::string material = "lit";
    Color floorColor{1.f, 1.f, 1.f, 1.f};
    Color wallColor{1.f, 1.f, 1.f, 1.f};
    Color ceilingColor{1.f, 1.f, 1.f, 1.f};
    Color doorFrameColor{1.f, 1.f, 1.f, 1.f};
    std::string floorTextures = "tiles";     // empty: plain color
    std::string wallTextures = "plaster";
    std::string ceilingTextures = "concrete";
    std::string doorFrameTextures = "wood";
    Vec2 floorUvScale{0.5f, 0.5f};
    Vec2 wallUvScale{1.f / 3.f, 1.f / 3.f};
    Vec2 ceilingUvScale{0.5f, 0.5f};
    Vec2 doorFrameUvScale{0.5f, 0.5f};

    void OnCreate() override;
};

} // namespace dr

/*
 * Turns the level on the same object into things the renderer can draw, once, at creation. Each
 * surface's mesh is copied into a MeshData on a new child object, then each prop object still
 * alive gets a ModelRenderer. The LevelGeometry must already be loaded by then: otherwise a
 * warning is logged, nothing is added and no later step here tries again.
 */
#include "engine/scene/LevelRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/level/LevelGeometry.h"
#include "engine/render/Mesh.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/ModelRenderer.h"

namespace dr {

void LevelRenderer::OnCreate() {
    auto* level = GetComponent<LevelGeometry>();
    if (!level || !level->IsLoaded()) {
        Log::Warning("LevelRenderer: '" + GetObject().Path() + "' has no loaded level to show");
        return;
    }
    auto add = [&](const char* name, const LevelMesh& src, const Color& color, const std::string& textures,
                   const Vec2& uvScale) {
        auto data = std::make_shared<MeshData>();
        data->positions = src.positions;
        data->normals = src.normals;
        data->uvs = src.uvs;
        data->indices = src.indices;
        Object* o = GetScene().CreateObject(name, &GetObject());
        auto* r = o->AddComponent<MeshRenderer>();
        r->meshData = std::move(data);
        r->material = material;
        r->color = color;
        r->isStatic = true;
        r->textures = textures;
        r->uvScale = uvScale;
    };
    add("Floor", level->FloorMesh(), floorColor, floorTextures, floorUvScale);
    add("Walls", level->WallMesh(), wallColor, wallTextures, wallUvScale);
    add("Ceiling", level->CeilingMesh(), ceilingColor, ceilingTextures, ceilingUvScale);
    // A level without doors gets no DoorFrames child; the three surfaces above are added without
    // such a check.
    if (!level->DoorFrameMesh().indices.empty())
        add("DoorFrames", level->DoorFrameMesh(), doorFrameColor, doorFrameTextures, doorFrameUvScale);
    for (const LevelPropObject& prop : level->Props()) {
        // Null when the prop's object is gone; that prop is skipped.
        Object* o = prop.object.Get();
        if (!o) continue;
        auto* r = o->AddComponent<ModelRenderer>();
        r->model.path = prop.prop->model;
        r->model.model = prop.model;
        r->isStatic = true;
    }
}

} // namespace dr

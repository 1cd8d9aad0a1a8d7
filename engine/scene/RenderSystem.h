#pragma once
// Step 6 of the frame: the open scene drawn through the renderer.
//
// Only runs where the program made a renderer (a window, or a --screenshot run): AttachRenderer
// hooks it into the engine's frame. Headless runs without one never touch the GPU; Camera and
// Light stay plain data there.
//
// One frame (Draw):
//   1. Meshes: every enabled MeshRenderer on an object active in hierarchy, with its object's
//      world transform and render layer. Built-in shapes: "cube" 1x1x1, "quad" 1x1 in the XY
//      plane facing -Z, "plane" 10x10 in the XZ plane facing +Y (scene units, centred on the
//      object). Run-time geometry (meshData) is uploaded once per MeshData and its triangles are
//      turned to face along their normals, whichever way round they were listed. Materials:
//      MeshRenderer::material names the shader ("lit" when empty), color is _Color, textures
//      the texture set (albedo, normal and roughness maps) and uvScale _MainTex_ST; a color
//      with alpha below 1 is drawn blended. Renderers alike in all of these share a material.
//      Every enabled ModelRenderer adds its model's primitives (base colour and emission from
//      the file; skinned ones posed by its joints); the opaque primitives of an unskinned one
//      marked isStatic are batched like static MeshRenderers.
//      Static batching: enabled MeshRenderers marked isStatic whose material is opaque and
//      whose transform does not mirror are merged, per layer and per material (renderers whose
//      materials hold the same shader, values, textures and draw state share one) and per cell
//      of a 12-unit grid over the floor plan (each triangle goes to the cell of its centre, so a
//      camera leaves out the cells it does not see), into world-space meshes drawn in one call
//      each. A batch is merged again whenever one of its members changes (moves, hides, changes
//      its look); the picture is the same as drawing each alone.
//   2. Cameras: every live Camera by depth (then scene order) renders what its culling mask
//      lets through, lit by its flashlight (see Light.h), the scene's point lights and the
//      environment below. Then each live component on the camera's object, in order, gets
//      OnAfterRender(source, destination); a hook that draws into the destination hands its
//      result to the next hook as the source; what is left goes into the camera's viewport.
//   Designer overlay (while EngineServices::GetDebugDraw() is on): every live component's
//      OnDebugDraw fills it, and it is drawn over the main camera's view (see DebugDraw.h).
//   3. User interface, over everything, in scene order (later on top): for every object active
//      in hierarchy with a live RectTransform, its live Image (color, fill, sprite from
//      assets/sprites/<sprite>.png; a scene naming no such file is refused as it loads, a name set
//      by code that names none is drawn in plain color) and then its live
//      Text (vertically centred in the rectangle).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/render/Lighting.h"
#include "engine/render/Mesh.h"

namespace dr {

class EngineServices;
class Renderer;
class Mesh;
class Material;
class Texture;
class MeshRenderer;
class ModelRenderer;
class Model;
struct MeshData;
struct DrawItem;

// Draw counts of the last frame, for tests and debug overlays.
struct RenderCounts {
    int cameras = 0;
    int meshes = 0;   // mesh renderers handed to the cameras (before culling)
    int uiImages = 0;
    int uiTexts = 0;
};

class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;
    int Order() const override { return 100; }

    // Draws the scene's frame: BeginFrame, cameras, user interface, EndFrame. The caller presents.
    void Draw(Renderer& renderer);
    // Releases the GPU meshes, materials and sprites (the scene is closing).
    void OnClose() override;

    // Loading ahead (SceneManager's asynchronous load, before the scene opens): lists the texture
    // sets and sprites the scene's renderers, level renderers and images name, active or not,
    // each once, in scene order, and returns how many; Preload(i, upload) then loads the i-th
    // into this system's caches where `upload` (a renderer draws the frames), so the first draw
    // finds them. A name the assets do not have is logged as its first draw would.
    size_t ListPreloads();
    void Preload(size_t index, bool upload);
    // What ListPreloads listed, in order: "textures:NAME" or "sprite:NAME".
    std::vector<std::string> PreloadNames() const;

    // Ambient light and fog of this scene's views, unless a live SceneLighting says otherwise;
    // the flashlight and point lights come from Light components each frame. Defaults: very
    // dark ambient, black fog (see Lighting.h).
    Lighting& Environment() { return m_environment; }
    const RenderCounts& Counts() const { return m_counts; }
    // Static batching (above) on or off; on by default. Off draws every renderer alone.
    void SetStaticBatching(bool on) { m_batchStatic = on; }
    bool StaticBatching() const { return m_batchStatic; }

private:
    const Mesh* MeshFor(const MeshRenderer& r);
    const Material* MaterialFor(Renderer& renderer, const MeshRenderer& r);
    std::shared_ptr<Texture> Sprite(const std::string& name);
    // A ModelRenderer's draw items: its model's primitives, uploaded once per model.
    // Static opaque primitives go to `statics` instead (null: batching is off).
    struct StaticMember;
    void AppendModel(Renderer& renderer, const ModelRenderer& r, int layer, std::vector<DrawItem>& items,
                     std::vector<StaticMember>* statics);
    struct TextureSet {
        std::shared_ptr<Texture> albedo, normal, rough; // null where the set has no such map
    };
    const TextureSet& Textures(const std::string& name);

    Scene& m_scene;
    Lighting m_environment;
    RenderCounts m_counts;
    uint64_t m_frame = 0;
    bool m_warnedLightType = false;
    struct GeometryEntry {
        std::weak_ptr<const MeshData> data;
        std::shared_ptr<Mesh> mesh; // null when the data could not be uploaded (logged once)
    };
    struct MaterialEntry {
        std::shared_ptr<Material> material;
        std::string shader;
        uint64_t lastUse = 0;
    };
    // Static batching: what the batches were merged from, and the merged meshes.
    struct StaticMember {
        const Component* renderer = nullptr; // a MeshRenderer, or a ModelRenderer with `part`
        int part = -1;                  // the ModelRenderer's primitive; -1 for a MeshRenderer
        const Mesh* geometry = nullptr; // what it would draw alone
        const Material* material = nullptr;
        std::string look;               // the material's content (MaterialLook)
        Mat4 model{1.f};
        int layer = 0;
        bool operator==(const StaticMember&) const = default;
    };
    struct StaticBatch {
        std::shared_ptr<Mesh> mesh;
        const Material* material = nullptr;
        int layer = 0;
        std::vector<std::pair<const Component*, int>> members; // (renderer, part)
        bool depth = false; // a color batch that draws its own depth (its shader places vertices itself)
        std::vector<DrawPart> parts; // its cells of the floor plan
    };
    void DrawStatic(std::vector<StaticMember>& members, std::vector<DrawItem>& items);
    // The CPU data a member draws, as it would draw alone; false for none.
    static bool StaticGeometry(const StaticMember& m, MeshData& out);
    bool m_batchStatic = true;
    std::vector<StaticMember> m_staticMembers;
    std::vector<StaticBatch> m_staticBatches;
    std::vector<StaticBatch> m_depthBatches; // the same geometry for the depth passes, across looks

    std::unordered_map<std::string, std::shared_ptr<Mesh>> m_shapes;
    std::unordered_map<const MeshData*, GeometryEntry> m_geometry;
    std::unordered_map<std::string, MaterialEntry> m_materials; // by shader, color, uv scale and textures
    std::unordered_map<std::string, TextureSet> m_textureSets;
    std::unordered_map<std::string, std::shared_ptr<Texture>> m_sprites;
    struct ModelEntry {
        std::weak_ptr<const Model> model;
        std::vector<std::shared_ptr<Mesh>> meshes;        // per primitive; null when not uploadable
        std::vector<std::shared_ptr<Material>> materials; // per primitive
        // Per primitive and sprite ("3|picture1"): the primitive's material with a renderer's
        // sprite as its colour texture.
        std::unordered_map<std::string, std::shared_ptr<Material>> spriteMaterials;
        uint64_t lastUse = 0;
    };
    std::unordered_map<const Model*, ModelEntry> m_models;
    struct PreloadEntry {
        bool sprite = false; // else a texture set
        std::string name;
    };
    std::vector<PreloadEntry> m_preloads;
};

// From now on each engine frame ends step 6 by drawing the open scene with `renderer` (through
// EngineServices::onRender; a hook already set there runs first). Call it once per engine. The
// renderer must outlive the engine's scenes: close them (SceneManager::CloseAll) before destroying it.
void AttachRenderer(EngineServices& engine, Renderer& renderer);

} // namespace dr

/*
 * Turns the scene's components into one picture per frame and keeps the GPU data this takes. Draw
 * walks the scene once to gather draw items, static members, cameras and lights, has DrawStatic
 * merge the static members into batches, then renders each camera through its hooks and lays the
 * overlay and the user interface on top. Meshes, materials and textures come from caches filled on
 * first use, which hand out plain pointers, so entries are dropped after the frame has ended or in
 * OnClose. ListPreloads and Preload fill the texture caches ahead of the first frame, and
 * AttachRenderer hooks Draw into the engine.
 */
#include "engine/scene/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/DebugDraw.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/LevelRenderer.h"
#include "engine/scene/ModelRenderer.h"
#include "engine/scene/SceneLighting.h"
#include "engine/ui/Ui.h"

namespace dr {

namespace {

// Turns every triangle to face along its corners' normals (the renderer's front face is
// clockwise seen from the front, see Mesh.h); data without normals gets them from its winding.
MeshData Oriented(const MeshData& in) {
    MeshData out = in;
    if (out.normals.size() != out.positions.size()) {
        out.normals.clear();
        return out; // Mesh::Create computes them from the winding
    }
    // One or two indices left over at the end form no triangle and stay as they are, and a
    // triangle with an index past the positions is skipped before anything is read through it.
    for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
        const uint32_t a = out.indices[t], b = out.indices[t + 1], c = out.indices[t + 2];
        if (a >= out.positions.size() || b >= out.positions.size() || c >= out.positions.size()) continue;
        const Vec3 face = glm::cross(out.positions[b] - out.positions[a], out.positions[c] - out.positions[a]);
        // The sum needs no division, as just the sign of the dot product counts. Corners (0,0,0),
        // (1,0,0), (0,1,0) give the face (0,0,1); with three normals of (0,0,-1) the dot product
        // is -3, so the last two corners swap and the face becomes (0,0,-1).
        const Vec3 normal = out.normals[a] + out.normals[b] + out.normals[c];
        if (glm::dot(face, normal) < 0.f) std::swap(out.indices[t + 1], out.indices[t + 2]);
    }
    return out;
}

FillMethod ToFill(Image::FillMethod m) {
    switch (m) {
    case Image::FillMethod::Horizontal: return FillMethod::Horizontal;
    case Image::FillMethod::Vertical: return FillMethod::Vertical;
    case Image::FillMethod::Radial: return FillMethod::Radial;
    default: return FillMethod::None;
    }
}

// A button that cannot be pressed, and everything drawn on it, is shown greyed out, so a player
// sees before tapping that it will do nothing.
bool OnDisabledButton(const Object& o) {
    // The nearest live button decides, starting with the object itself; buttons further up are not
    // asked. A button that is not live is passed over and the search goes on above it.
    for (const Object* p = &o; p; p = p->Parent())
        if (auto* b = p->GetComponent<Button>(); b && b->IsLive()) return !b->interactable;
    return false;
}
Color Greyed(const Color& c) {
    // Mixes 70% of the plain average into the colour, then darkens it and thins its alpha. Opaque
    // red (1,0,0,1) has the grey 0.333, mixes to (0.533,0.233,0.233) and ends as about
    // (0.293,0.128,0.128) with alpha 0.8.
    const float grey = (c.x + c.y + c.z) / 3.f;
    return Color(glm::mix(Vec3(c), Vec3(grey), 0.7f) * 0.55f, c.w * 0.8f);
}

TextAlign ToAlign(Text::Align a) {
    switch (a) {
    case Text::Align::Centre: return TextAlign::Centre;
    case Text::Align::Right: return TextAlign::Right;
    default: return TextAlign::Left;
    }
}

TextVAlign ToVerticalAlign(Text::VerticalAlign a) {
    switch (a) {
    case Text::VerticalAlign::Top: return TextVAlign::Top;
    case Text::VerticalAlign::Bottom: return TextVAlign::Bottom;
    default: return TextVAlign::Middle;
    }
}

// The first live spot light on `o` or below it, in scene order.
const Light* SpotUnder(const Object& o) {
    // An inactive object ends the search for its whole subtree. An object's own lights come before
    // its children's, and the first child subtree that has a spot light wins.
    if (!o.ActiveInHierarchy()) return nullptr;
    for (const Light* l : o.GetComponents<Light>())
        if (l->IsLive() && l->type == Light::Type::Spot) return l;
    for (const auto& child : o.Children())
        if (const Light* l = SpotUnder(*child)) return l;
    return nullptr;
}

// Everything a material holds that shows in the picture, as text: materials with equal looks
// draw the same, so their renderers may share a batch.
std::string MaterialLook(const Material& m) {
    // The text serves as a batch key in DrawStatic, so whatever changes the picture has to be in
    // it: a setting left out would let two different looks merge. Shaders and textures are told
    // apart by address, so the same picture held in two texture objects counts as two looks.
    std::string look;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%p|%d|%d|%d", static_cast<const void*>(m.GetShader().get()), int(m.cull),
                  int(m.blend), int(m.depthWrite));
    look += buf;
    for (const auto& [name, v] : m.Values()) {
        // Nine significant digits tell any two different float values apart, so values that merely
        // round alike do not merge.
        std::snprintf(buf, sizeof buf, "|%.9g,%.9g,%.9g,%.9g", v.x, v.y, v.z, v.w);
        look += "|" + name + buf;
    }
    for (const auto& [slot, tex] : m.Textures()) {
        std::snprintf(buf, sizeof buf, "=%p", static_cast<const void*>(tex.get()));
        look += "|" + slot + buf;
    }
    return look;
}

// The CPU data of a renderer's geometry, oriented as MeshFor uploads it; false for none.
bool GeometryOf(const MeshRenderer& r, MeshData& out) {
    // The sources are tried in the order MeshFor uses, geometry set by code before a built-in
    // name, so a batched renderer shows the same shape as one drawn alone.
    if (r.meshData) out = Oriented(*r.meshData);
    else if (r.mesh == "cube") out = MeshData::Box(Vec3(1.f));
    else if (r.mesh == "quad") out = MeshData::Quad(Vec2(1.f));
    else if (r.mesh == "plane") out = MeshData::Plane(Vec2(10.f));
    else return false;
    // Normals are needed here, before merging, because the batch's mesh is built from many
    // members' data joined together. Data that reports a problem gives false and DrawStatic leaves
    // the member out of its batches.
    if (out.normals.size() != out.positions.size()) out.ComputeNormals();
    return out.Problem().empty();
}

// Static batches are cut along a grid of the floor plan, cells this wide (scene units) centred
// on the origin, so a batch is about a room's size and the cameras leave out the ones they do
// not see.
constexpr float kBatchCell = 8.f;
int BatchCell(float x) { return int(std::floor(x / kBatchCell + 0.5f)); }

// Adds the triangles of `world` (in world space) to the cell meshes they fall in; `cells` is
// keyed by the cell's column and row. A mesh no wider than a cell (a piece of furniture) goes
// whole to the cell of its middle; a bigger one (the level's floor, walls and ceiling) is cut,
// each triangle going to the cell of its own centre.
void AppendByCell(const MeshData& world, std::map<std::pair<int, int>, MeshData>& cells) {
    // The bounds start inside out, so the first vertex replaces both ends.
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const Vec3& p : world.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // With no vertices the bounds are still inside out; they would pass the width test below and
    // open an empty cell at the origin.
    if (world.positions.empty()) return;
    // Height is left out of the test: a cell is a column of unlimited height, so a tall, narrow
    // mesh still goes in whole.
    if (hi.x - lo.x <= kBatchCell && hi.z - lo.z <= kBatchCell) {
        const Vec3 mid = (lo + hi) * 0.5f;
        cells[{BatchCell(mid.x), BatchCell(mid.z)}].Append(world);
        return;
    }
    // A vertex used by triangles of several cells is copied into each of them, since every cell
    // mesh has its own numbering. If a quad's triangles 0,1,2 and 0,2,3 fall in two cells, both
    // cells get the indices 0,1,2, and corners 0 and 2 are stored twice.
    std::map<std::pair<int, int>, std::vector<uint32_t>> remaps; // per cell: vertex -> its index there (~0u: none)
    const bool withNormals = world.normals.size() == world.positions.size();
    const bool withUvs = world.uvs.size() == world.positions.size();
    for (size_t t = 0; t + 2 < world.indices.size(); t += 3) {
        const uint32_t corner[3] = {world.indices[t], world.indices[t + 1], world.indices[t + 2]};
        const Vec3 centre = (world.positions[corner[0]] + world.positions[corner[1]] + world.positions[corner[2]]) / 3.f;
        const std::pair<int, int> cell{BatchCell(centre.x), BatchCell(centre.z)};
        MeshData& out = cells[cell];
        std::vector<uint32_t>& remap = remaps[cell];
        // The table is sized to the whole source mesh when the cell gets its first triangle, so it
        // can be looked up by source index directly.
        if (remap.empty()) remap.assign(world.positions.size(), ~0u);
        for (uint32_t c : corner) {
            if (remap[c] == ~0u) {
                remap[c] = uint32_t(out.positions.size());
                out.positions.push_back(world.positions[c]);
                // Normals and uvs are copied just when the source has one per vertex, which keeps
                // these arrays in step with the cell's positions.
                if (withNormals) out.normals.push_back(world.normals[c]);
                if (withUvs) out.uvs.push_back(world.uvs[c]);
            }
            out.indices.push_back(remap[c]);
        }
    }
}

} // namespace

RenderSystem::RenderSystem(Scene& scene) : m_scene(scene) {}

RenderSystem::~RenderSystem() = default;

// The batches and the member list must go together: with the list left behind, an unchanged set of
// members would compare equal in DrawStatic and the emptied batches would not be built again.
void RenderSystem::OnClose() {
    m_staticBatches.clear();
    m_depthBatches.clear();
    m_staticMembers.clear();
    m_shapes.clear();
    m_geometry.clear();
    m_materials.clear();
    m_sprites.clear();
    m_models.clear();
    m_textureSets.clear();
}

// A renderer's sprite goes on the primitives of the named material, or on all of them.
static bool PrimitiveTakesSprite(const Model& model, size_t primitive, const std::string& materialName) {
    // An empty name takes in primitives without a material too. With a name given, a primitive
    // whose material index is negative or past the model's list does not match.
    if (materialName.empty()) return true;
    const int m = model.primitives[primitive].material;
    return m >= 0 && size_t(m) < model.materials.size() && model.materials[size_t(m)].name == materialName;
}

// Uploads a model once for all renderers that show it, then adds one entry per primitive, to
// `statics` where it can be merged and otherwise to `items`. A null `statics` turns merging off.
// One model may be split between the two lists, since the choice is made for each primitive.
void RenderSystem::AppendModel(Renderer& renderer, const ModelRenderer& r, int layer, std::vector<DrawItem>& items,
                               std::vector<StaticMember>* statics) {
    const std::shared_ptr<const Model>& model = r.model.model;
    if (!model) return;
    ModelEntry& e = m_models[model.get()];
    // The cache is keyed by the model's address, which a later model may get once the first is
    // freed. The weak pointer tells them apart: it no longer locks to the model asked for, and the
    // entry is filled afresh.
    if (e.model.lock() != model) {
        // New, or another model at a freed address: upload it.
        e = ModelEntry();
        e.model = model;
        for (const ModelPrimitive& p : model->primitives) {
            // One mesh and one material are pushed per primitive, even when the upload gives a
            // null mesh, so the index in these lists is also the index in the model's primitives.
            // The loop below depends on that.
            const std::string name = model->path + "#" + std::to_string(e.meshes.size());
            const bool skinned = !p.joints.empty();
            e.meshes.push_back(skinned ? Mesh::CreateSkinned(p.mesh, p.joints, p.weights, name) : Mesh::Create(p.mesh, name));
            auto mat = skinned ? renderer.CreateSkinnedMaterial("lit") : renderer.CreateMaterial("lit");
            // A primitive without a valid material index keeps the values the new material came
            // with.
            if (p.material >= 0 && size_t(p.material) < model->materials.size()) {
                const ModelMaterial& mm = model->materials[size_t(p.material)];
                mat->SetColor("_Color", mm.baseColor);
                mat->SetVector("_Emission", Vec4(mm.emission, 0.f));
                // See-through colours blend and leave the depth buffer alone, so that what lies
                // behind them is not cut away.
                if (mm.baseColor.w < 1.f) {
                    mat->blend = BlendMode::Alpha;
                    mat->depthWrite = false;
                }
            }
            e.materials.push_back(std::move(mat));
        }
    }
    e.lastUse = m_frame;
    const Mat4 world = r.ModelToWorld();
    const bool skinned = model->Skinned() && !r.Joints().empty();
    // A mirrored transform has a negative determinant: a scale of 2 gives 8, a scale of -1 gives
    // -1. Mirroring turns the triangles' winding round, and a merged mesh has one winding rule for
    // all its members, so such a model is drawn alone.
    const bool batch = statics && r.isStatic && !model->Skinned() && glm::determinant(glm::mat3(world)) > 0.f;
    for (size_t i = 0; i < e.meshes.size(); ++i) {
        if (!e.meshes[i]) continue;
        const Material* material = e.materials[i].get();
        if (!r.sprite.empty() && PrimitiveTakesSprite(*model, i, r.spriteMaterial)) {
            // The key joins primitive and sprite, as in "2|picture1", so renderers of one model
            // with the same picture share a material and those with other pictures get their own.
            std::shared_ptr<Material>& textured = e.spriteMaterials[std::to_string(i) + "|" + r.sprite];
            if (!textured) {
                textured = model->primitives[i].joints.empty() ? renderer.CreateMaterial("lit")
                                                               : renderer.CreateSkinnedMaterial("lit");
                // The look is copied to a second material rather than changed in place, because
                // the model's own material is shared with renderers that show no sprite.
                textured->SetColor("_Color", material->GetVector("_Color", Vec4(1.f)));
                textured->SetVector("_Emission", material->GetVector("_Emission"));
                textured->blend = material->blend;
                textured->depthWrite = material->depthWrite;
                textured->SetTexture("_MainTex", Sprite(r.sprite));
                textured->SetVector("_MainTex_ST", Vec4(1.f, 1.f, 0.f, 0.f)); // once over the model's uvs
            }
            material = textured.get();
        }
        // Blended primitives fall through to an item of their own even on a static model, as they
        // have to be drawn in order of distance.
        if (batch && material->blend == BlendMode::Opaque) {
            statics->push_back({&r, int(i), e.meshes[i].get(), material, MaterialLook(*material), world, layer});
            continue;
        }
        DrawItem item{e.meshes[i].get(), material, world, layer};
        // The item points into the renderer's own joint list, so the pose must not change until
        // the cameras have been drawn. The bounds come from the pose as well, because those of the
        // uploaded mesh do not follow the bones and could cull a limb that is in view.
        if (skinned && !model->primitives[i].joints.empty()) {
            item.joints = r.Joints().data();
            item.jointCount = int(r.Joints().size());
            item.ownBounds = true;
            item.boundsMin = r.PoseMin();
            item.boundsMax = r.PoseMax();
        }
        items.push_back(item);
    }
}

// Gives the cached mesh of a renderer, uploading it on first use; geometry set by code wins over a
// built-in name. The result is null for an empty or unknown name, and Draw then leaves the
// renderer out.
const Mesh* RenderSystem::MeshFor(const MeshRenderer& r) {
    if (r.meshData) {
        const MeshData* key = r.meshData.get();
        auto it = m_geometry.find(key);
        // Same address but a different (newer) MeshData: upload again.
        if (it != m_geometry.end() && it->second.data.lock() != r.meshData) {
            m_geometry.erase(it);
            it = m_geometry.end();
        }
        if (it == m_geometry.end()) {
            GeometryEntry e;
            // The entry keeps a weak reference, so the cache does not hold the geometry alive;
            // Draw drops the entry once the last owner has let go.
            e.data = r.meshData;
            e.mesh = Mesh::Create(Oriented(*r.meshData), r.GetObject().Path());
            it = m_geometry.emplace(key, std::move(e)).first;
        }
        return it->second.mesh.get();
    }
    if (r.mesh.empty()) return nullptr;
    auto it = m_shapes.find(r.mesh);
    if (it == m_shapes.end()) {
        std::shared_ptr<Mesh> mesh;
        if (r.mesh == "cube") mesh = Mesh::Create(MeshData::Box(Vec3(1.f)), "cube");
        else if (r.mesh == "quad") mesh = Mesh::Create(MeshData::Quad(Vec2(1.f)), "quad");
        else if (r.mesh == "plane") mesh = Mesh::Create(MeshData::Plane(Vec2(10.f)), "plane");
        else
            Log::Warning("MeshRenderer on '" + r.GetObject().Path() + "': there is no built-in mesh '" + r.mesh +
                         "' (cube, quad, plane); it is not drawn");
        // An unknown name is stored with a null mesh, so its warning is logged once and not every
        // frame.
        it = m_shapes.emplace(r.mesh, std::move(mesh)).first;
    }
    return it->second.get();
}

const Material* RenderSystem::MaterialFor(Renderer& renderer, const MeshRenderer& r) {
    // Renderers that look the same share one material (the level's walls, every door leaf), so
    // the renderer can keep them together.
    const std::string shader = r.material.empty() ? "lit" : r.material;
    char values[160];
    // Numbers are cut to four significant digits, so colours that differ by less share the
    // material of whichever came first: 0.50001 and 0.5 both become "0.5". A white renderer with
    // uv scale 2 and the set "brick" has the key "lit|1,1,1,1|2,2|brick|".
    std::snprintf(values, sizeof values, "|%.4g,%.4g,%.4g,%.4g|%.4g,%.4g|", r.color.x, r.color.y, r.color.z, r.color.w,
                  r.uvScale.x, r.uvScale.y);
    const std::string key = shader + values + r.textures + "|" + r.sprite;
    MaterialEntry& e = m_materials[key];
    // The stamp keeps the entry through the clean-up at the end of Draw. A renderer whose colour
    // changes moves on to a new key, and the old material goes the same frame unless another
    // renderer still uses it.
    e.lastUse = m_frame;
    if (e.material) return e.material.get();
    e.material = renderer.CreateMaterial(shader);
    e.shader = shader;
    e.material->SetColor("_Color", r.color);
    e.material->SetVector("_MainTex_ST", Vec4(r.uvScale.x, r.uvScale.y, 0.f, 0.f));
    // A sprite replaces the whole texture set, so the set's normal and roughness maps are not used
    // with it.
    if (!r.sprite.empty()) {
        e.material->SetTexture("_MainTex", Sprite(r.sprite));
    } else if (!r.textures.empty()) {
        const TextureSet& set = Textures(r.textures);
        e.material->SetTexture("_MainTex", set.albedo);
        e.material->SetTexture("_NormalTex", set.normal);
        e.material->SetTexture("_RoughTex", set.rough);
        // The set may lack a normal map, or be empty if its name was not found, and then the
        // strength of 0 switches the effect off.
        e.material->SetFloat("_NormalStrength", set.normal ? 1.f : 0.f);
        if (set.rough) e.material->SetFloat("_Roughness", 1.f);
    }
    const bool blended = r.color.w < 1.f;
    e.material->blend = blended ? BlendMode::Alpha : BlendMode::Opaque;
    e.material->depthWrite = !blended;
    return e.material.get();
}

// The part number tells what `renderer` points to: -1, as Draw sets it, means a MeshRenderer, and
// 0 or more, as AppendModel sets it, means that primitive of a ModelRenderer. Both casts rest on
// this, so the two fields have to be set together.
bool RenderSystem::StaticGeometry(const StaticMember& m, MeshData& out) {
    if (m.part < 0) return GeometryOf(*static_cast<const MeshRenderer*>(m.renderer), out);
    // A model's primitive, drawn alone as the file has it (Mesh::Create of the same data).
    const auto& model = static_cast<const ModelRenderer*>(m.renderer)->model.model;
    if (!model || size_t(m.part) >= model->primitives.size()) return false;
    // The winding is kept as the file has it, without the turning that GeometryOf does, because
    // AppendModel uploads the primitive unturned as well.
    out = model->primitives[size_t(m.part)].mesh;
    if (out.normals.size() != out.positions.size()) out.ComputeNormals();
    return out.Problem().empty();
}

// Keeps two sets of merged meshes, one for colour and one for the depth passes. Depth does not
// depend on colours or textures, so far more members can share a mesh there: two walls on one
// layer with different textures need two colour batches but one depth batch if they cull alike.
// The merging is done again just when the member list differs from the last one; otherwise the
// batches are simply added to `items`.
void RenderSystem::DrawStatic(std::vector<StaticMember>& members, std::vector<DrawItem>& items) {
    if (members != m_staticMembers) {
        // Something changed: merge again, per layer and look, and for the depth passes per
        // layer and cull mode whatever the look; each batch's triangles in runs by cell of the
        // floor plan (its parts, culled one by one). Members keep scene order inside a cell.
        m_staticBatches.clear();
        m_depthBatches.clear();
        using Cells = std::map<std::pair<int, int>, MeshData>;
        // Each list runs in step with its batch list: entry b here holds the triangles of batch b
        // there. batchFor extends both at once, and upload relies on the shared index.
        std::vector<std::pair<std::string, Cells>> merged, depthMerged; // (key, cells)
        auto batchFor = [](std::vector<std::pair<std::string, Cells>>& list, std::vector<StaticBatch>& batches,
                           const std::string& key, const StaticMember& m) {
            size_t b = 0;
            while (b < list.size() && list[b].first != key) ++b;
            if (b == list.size()) {
                list.emplace_back(key, Cells{});
                batches.push_back({nullptr, m.material, m.layer, {}});
            }
            return b;
        };
        for (size_t i = 0; i < members.size(); ++i) {
            const StaticMember& m = members[i];
            MeshData data;
            if (!StaticGeometry(m, data)) continue;
            MeshData world;
            // Vertices are moved to world space here, which is why the finished batches are drawn
            // with an identity matrix.
            world.Append(data, m.model);
            Cells cells;
            AppendByCell(world, cells);
            // A shader that places its vertices itself draws its own depth.
            const bool sharedDepth = !m.material->GetShader()->OwnVertexStage();
            const size_t b = batchFor(merged, m_staticBatches, std::to_string(m.layer) + "#" + m.look, m);
            m_staticBatches[b].members.emplace_back(m.renderer, m.part);
            // Members of one batch have the same look and with it the same shader, so each of them
            // sets the same value.
            m_staticBatches[b].depth = !sharedDepth;
            for (const auto& [cell, part] : cells) merged[b].second[cell].Append(part);
            if (!sharedDepth) continue;
            const size_t d = batchFor(depthMerged, m_depthBatches,
                                      std::to_string(m.layer) + "#" + std::to_string(int(m.material->cull)), m);
            m_depthBatches[d].members.emplace_back(m.renderer, m.part);
            for (const auto& [cell, part] : cells) depthMerged[d].second[cell].Append(part);
        }
        auto upload = [](std::vector<std::pair<std::string, Cells>>& list, std::vector<StaticBatch>& batches,
                         const char* what) {
            for (size_t b = 0; b < list.size(); ++b) {
                MeshData all;
                for (const auto& [cell, part] : list[b].second) {
                    if (part.indices.empty()) continue;
                    DrawPart dp;
                    // Cells are laid one after another in a single index list, and each part
                    // records its stretch before being appended. Cells of 36 and 12 indices become
                    // the parts (0, 36) and (36, 12).
                    dp.firstIndex = int(all.indices.size());
                    dp.indexCount = int(part.indices.size());
                    dp.boundsMin = Vec3(std::numeric_limits<float>::max());
                    dp.boundsMax = Vec3(std::numeric_limits<float>::lowest());
                    for (const Vec3& p : part.positions) {
                        dp.boundsMin = glm::min(dp.boundsMin, p);
                        dp.boundsMax = glm::max(dp.boundsMax, p);
                    }
                    all.Append(part);
                    batches[b].parts.push_back(dp);
                }
                // A batch without triangles keeps its null mesh, and emit passes over it.
                if (!all.indices.empty()) batches[b].mesh = Mesh::Create(all, what + std::to_string(b));
            }
        };
        upload(merged, m_staticBatches, "static batch ");
        upload(depthMerged, m_depthBatches, "static depth ");
        // The list is stored even if some members had no usable geometry, so those are not tried
        // again until something changes.
        m_staticMembers = members;
    }
    // The materials are the renderers' own of this frame (equal in look to the merged ones').
    auto emit = [&](const StaticBatch& batch, bool color) {
        if (!batch.mesh) return;
        // The pointer kept in the batch may be out of date, as the clean-up in Draw can drop a
        // material and a later frame create it anew. The batch's first member is therefore looked
        // up in this frame's list and its material is used.
        const Material* material = batch.material;
        for (const StaticMember& m : members)
            if (!batch.members.empty() && std::pair(m.renderer, m.part) == batch.members.front()) material = m.material;
        DrawItem item{batch.mesh.get(), material, Mat4(1.f), batch.layer};
        // These point into the batch's own part list, which stays put until the next merge.
        item.parts = batch.parts.data();
        item.partCount = int(batch.parts.size());
        item.color = color;
        // A colour batch joins the depth passes just when its shader places the vertices itself;
        // the other members' depth comes from the depth batches. That way no static triangle is
        // put into the depth passes twice.
        item.depth = color ? batch.depth : true;
        items.push_back(item);
    };
    for (const StaticBatch& batch : m_staticBatches) emit(batch, true);
    for (const StaticBatch& batch : m_depthBatches) emit(batch, false);
}

// Loads a texture set by name and keeps it. If the name cannot be resolved an empty set is kept,
// so the warning comes once per name and MaterialFor draws in plain colour.
const RenderSystem::TextureSet& RenderSystem::Textures(const std::string& name) {
    if (auto it = m_textureSets.find(name); it != m_textureSets.end()) return it->second;
    TextureSet set;
    // Scene files are checked as they load; a name set by code is checked here.
    std::string albedo, error;
    if (Assets::ResolveAsset(AssetKind::Texture, name, albedo, error)) {
        // Surfaces fill the screen several times over: one mip level per sample keeps the software
        // rasterizer's texel reads down.
        TextureOptions options;
        options.trilinear = false;
        set.albedo = Texture::Load(albedo, options);
        // Cuts the ending off the resolved path to find the sister files: "brick_albedo.png"
        // leaves "brick", which leads to "brick_normal.png" and "brick_rough.png". The path has to
        // end in exactly "_albedo.png" for this to work.
        const std::string stem = albedo.substr(0, albedo.size() - std::string("_albedo.png").size());
        std::error_code ec;
        // Both extra maps are optional. Passing an error code makes a failed file check answer
        // false instead of throwing.
        if (std::filesystem::is_regular_file(stem + "_normal.png", ec)) set.normal = Texture::Load(stem + "_normal.png", options);
        if (std::filesystem::is_regular_file(stem + "_rough.png", ec)) set.rough = Texture::Load(stem + "_rough.png", options);
    } else {
        Log::Warning("MeshRenderer: " + error + "; drawn in plain color");
    }
    return m_textureSets.emplace(name, std::move(set)).first->second;
}

std::shared_ptr<Texture> RenderSystem::Sprite(const std::string& name) {
    if (auto it = m_sprites.find(name); it != m_sprites.end()) return it->second;
    std::shared_ptr<Texture> tex;
    // Scene files are checked as they load; a name set by code is checked here.
    std::string full, error, unused;
    if (Assets::ResolveAsset(AssetKind::Sprite, name, full, error))
        tex = Texture::Load(full, {TextureFilter::Linear, TextureWrap::Clamp, false});
    else if (!Assets::Resolve("sprites/" + name + ".png", unused))
        Log::Warning("Image: the sprite name '" + name + "' leaves the assets folder (" + error + "); drawn plain");
    else
        Log::Info("Image: " + error + "; the sprite is drawn as a plain rectangle");
    // A null result is kept too, so a missing picture is reported once and its file is not looked
    // for again until OnClose empties the cache.
    m_sprites.emplace(name, tex);
    return tex;
}

void RenderSystem::Draw(Renderer& renderer) {
    // Has to come before any material is asked for: entries are stamped with this number, and
    // those with an older one are dropped at the end.
    ++m_frame;
    m_counts = {};
    EngineServices& engine = m_scene.Services();
    renderer.BeginFrame(float(engine.GetTime().unscaledTime));
    renderer.SetBrightness(engine.display.brightness);
    if (engine.display.renderScaleAuto) {
        const double now =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        // Without a frame rate cap the governor aims at 60 frames a second, a budget of about 16.7
        // ms; a cap of 30 gives it 33.3 ms.
        const int fps = engine.display.frameRateCap > 0 ? engine.display.frameRateCap : 60;
        renderer.SetRenderScale(renderer.ScaleGovernor().Tick(now, 1000.0 / fps));
    } else {
        renderer.ScaleGovernor().Reset(engine.display.renderScale);
        renderer.SetRenderScale(engine.display.renderScale);
    }

    // 1. What there is to see, and the lights.
    std::vector<DrawItem> items;
    std::vector<StaticMember> statics;
    std::vector<Camera*> cameras;
    std::vector<const Light*> spots;
    // A copy for this frame, so `m_environment` stays as set. The first live SceneLighting met in
    // the walk replaces its ambient and fog values, and later ones are ignored; point lights are
    // gathered anew each time.
    Lighting base = m_environment;
    base.pointLights.clear();
    bool environmentSet = false;
    m_scene.Walk([&](Object& o) {
        if (!o.ActiveInHierarchy()) return false;
        for (const auto& c : o.Components()) {
            if (!c->IsLive()) continue;
            if (auto* env = dynamic_cast<SceneLighting*>(c.get()); env && !environmentSet) {
                base.ambient = env->ambient;
                base.fogColor = env->fogColor;
                base.fogDensity = env->fogDensity;
                environmentSet = true;
            } else if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
                if (const Mesh* mesh = MeshFor(*mr)) {
                    const Material* material = MaterialFor(renderer, *mr);
                    const Mat4 model = o.LocalToWorld();
                    // Mirrored and see-through renderers draw alone (winding, far-to-near order).
                    if (m_batchStatic && mr->isStatic && material->blend == BlendMode::Opaque &&
                        glm::determinant(glm::mat3(model)) > 0.f) {
                        // The -1 marks a whole MeshRenderer rather than a model's primitive.
                        statics.push_back({mr, -1, mesh, material, MaterialLook(*material), model, o.Layer()});
                    } else {
                        items.push_back({mesh, material, model, o.Layer()});
                    }
                }
            } else if (auto* model = dynamic_cast<ModelRenderer*>(c.get())) {
                AppendModel(renderer, *model, o.Layer(), items, m_batchStatic ? &statics : nullptr);
            } else if (auto* cam = dynamic_cast<Camera*>(c.get())) {
                cameras.push_back(cam);
            } else if (auto* light = dynamic_cast<Light*>(c.get())) {
                // Spot lights are set aside, as each camera takes one as its flashlight; point
                // lights go into the lighting all cameras share. The warning for other types is
                // given once, whatever the number of such lights.
                if (light->type == Light::Type::Spot) spots.push_back(light);
                else if (light->type == Light::Type::Point)
                    base.pointLights.push_back({light->WorldPosition(), light->color, light->intensity, light->range});
                else if (!std::exchange(m_warnedLightType, true))
                    Log::Warning("Light on '" + o.Path() + "': type " + std::to_string(int(light->type)) +
                                 " is not supported (0 spot, 2 point); it gives no light");
            }
        }
        return true;
    });
    // Counted before merging, so three walls that end up in one batch still count as three.
    m_counts.meshes = int(items.size() + statics.size());
    // An empty list is passed on while the last merge had members, so that the batches are cleared
    // when the last static renderer goes.
    if (!statics.empty() || !m_staticMembers.empty()) DrawStatic(statics, items);
    // Cameras with a greater depth are drawn later. A stable sort keeps scene order between equal
    // depths, so their order does not flicker from frame to frame.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

    // 2. Cameras and their after-render hooks. A camera without a spot light of its own sees
    // the world by the main camera's flashlight (the player's), else by the first spot light.
    const Camera* mainCamera = Camera::Main(m_scene);
    const Light* sharedSpot = mainCamera ? SpotUnder(mainCamera->GetObject()) : nullptr;
    if (!sharedSpot && !spots.empty()) sharedSpot = spots.front();
    for (Camera* cam : cameras) {
        if (!cam->IsLive()) continue; // an earlier camera's hook may have switched it off
        const ViewCamera view = cam->View();
        // Each camera gets its own copy, so one camera's flashlight does not carry over to the
        // next.
        Lighting lighting = base;
        const Light* flashlight = SpotUnder(cam->GetObject());
        if (!flashlight) flashlight = sharedSpot;
        if (flashlight) lighting.flashlight = flashlight->ToSpot();
        else lighting.flashlight.enabled = false;

        RenderImage* source = renderer.RenderView(view, items, lighting);
        if (!source) continue;
        ++m_counts.cameras;
        // The components are noted before any hook runs, because a hook may add or remove
        // components and upset a loop over the live list. Each reference is checked again just
        // before its call.
        std::vector<Ref<Component>> hooks;
        for (const auto& c : cam->GetObject().Components())
            if (c->IsLive()) hooks.emplace_back(c.get());
        for (const Ref<Component>& hook : hooks) {
            Component* c = hook.Get();
            if (!c || !c->IsLive()) continue;
            // The hooks form a chain in which each reads the result so far. If the first and third
            // of three draw and the second does not, the second and third both read the first
            // one's image, and the third one's is presented. When no scratch image can be had the
            // chain stops and the picture so far is shown.
            RenderImage* destination = renderer.ScratchImage(*source);
            if (!destination) break;
            c->OnAfterRender(*source, *destination);
            if (destination->Drawn()) source = destination;
        }
        renderer.PresentView(view, *source);
    }

    // The designer overlay, over the main camera's view and under the user interface. Gathered
    // here so it shows the state every component's frame step left.
    DebugDraw& overlay = engine.GetDebugDraw();
    overlay.Clear();
    // The main camera is checked again because a hook may have switched it off since the walk.
    if (overlay.Enabled() && mainCamera && mainCamera->IsLive()) {
        m_scene.Walk([&](Object& o) {
            if (!o.ActiveInHierarchy()) return false;
            for (const auto& c : o.Components())
                if (c->IsLive()) c->OnDebugDraw(overlay);
            return true;
        });
        renderer.DrawDebug(mainCamera->View(), overlay);
    }

    // 3. User interface.
    m_scene.Walk([&](Object& o) {
        if (!o.ActiveInHierarchy()) return false;
        const RectTransform* rt = nullptr;
        const Image* img = nullptr;
        const Text* text = nullptr;
        for (const auto& c : o.Components()) {
            if (!c->IsLive()) continue;
            if (!rt) rt = dynamic_cast<const RectTransform*>(c.get());
            if (!img) img = dynamic_cast<const Image*>(c.get());
            if (!text) text = dynamic_cast<const Text*>(c.get());
        }
        // An object without a live RectTransform has no place on the screen and draws nothing, but
        // the walk goes on to its children.
        if (!rt) return true;
        const Rect px = rt->ScreenRect();
        // The image goes first, so that text on the same object lies over it.
        if (img) {
            const bool greyed = OnDisabledButton(o);
            UiRect ui = UiRect::Solid(px, greyed ? Greyed(img->color) : img->color);
            if (!img->sprite.empty()) ui.texture = Sprite(img->sprite);
            ui.fill = ToFill(img->fillMethod);
            ui.fillAmount = img->fillAmount;
            renderer.DrawRect(ui);
            ++m_counts.uiImages;
        }
        if (text) {
            if (!text->text.empty()) {
                TextStyle style;
                // The scaled size is held between 4 and 256: a font size of 20 at a UI scale of
                // 1.5 gives 30, while a size of 1 would give 1.5 and is raised to 4.
                style.size = std::clamp(text->fontSize * UiScale(*text), 4.f, 256.f);
                style.color = OnDisabledButton(o) ? Greyed(text->color) : text->color;
                style.align = ToAlign(text->alignment);
                style.vAlign = ToVerticalAlign(text->verticalAlignment);
                style.font = text->font;
                renderer.DrawText(text->text, px, style);
                ++m_counts.uiTexts;
            }
        }
        return true;
    });

    renderer.EndFrame();

    // Forget GPU data of renderers and geometry that are gone.
    std::erase_if(m_materials, [this](const auto& kv) { return kv.second.lastUse != m_frame; });
    std::erase_if(m_geometry, [](const auto& kv) { return kv.second.data.expired(); });
    std::erase_if(m_models, [](const auto& kv) { return kv.second.model.expired(); });
}

// Lists afresh the textures the scene names and returns their number; the indices Preload takes
// refer to this list. Inactive objects and components that are not live are included, so what
// appears later is ready as well.
size_t RenderSystem::ListPreloads() {
    m_preloads.clear();
    auto add = [this](bool sprite, const std::string& name) {
        if (name.empty()) return;
        // A name counts as a duplicate within its own kind: a sprite and a texture set of the same
        // name are two entries, as they come from different caches.
        for (const PreloadEntry& e : m_preloads)
            if (e.sprite == sprite && e.name == name) return;
        m_preloads.push_back({sprite, name});
    };
    m_scene.Walk([&](Object& o) {
        for (const auto& c : o.Components()) {
            if (auto* r = dynamic_cast<const MeshRenderer*>(c.get())) {
                // As MaterialFor takes them: a sprite wins over the texture set.
                if (!r->sprite.empty()) add(true, r->sprite);
                else add(false, r->textures);
            } else if (auto* l = dynamic_cast<const LevelRenderer*>(c.get())) {
                add(false, l->floorTextures);
                add(false, l->wallTextures);
                add(false, l->ceilingTextures);
                add(false, l->doorFrameTextures);
            } else if (auto* i = dynamic_cast<const Image*>(c.get())) {
                add(true, i->sprite);
            }
        }
        return true;
    });
    return m_preloads.size();
}

std::vector<std::string> RenderSystem::PreloadNames() const {
    std::vector<std::string> out;
    for (const PreloadEntry& e : m_preloads) out.push_back((e.sprite ? "sprite:" : "textures:") + e.name);
    return out;
}

// Loads one listed entry into the cache Draw reads from, so the result needs no handling here.
// Without `upload`, or with an index past the list, nothing happens; an entry already loaded costs
// a lookup.
void RenderSystem::Preload(size_t index, bool upload) {
    if (!upload || index >= m_preloads.size()) return;
    const PreloadEntry& e = m_preloads[index];
    if (e.sprite) Sprite(e.name);
    else Textures(e.name);
}

void AttachRenderer(EngineServices& engine, Renderer& renderer) {
    engine.drawsFrames = true;
    // The earlier callback is kept and runs before the drawing, so attaching adds to what was
    // there. The new one holds a reference to the renderer, which must therefore outlive its use
    // by the engine.
    auto previous = std::move(engine.onRender);
    engine.onRender = [previous, &renderer](Scene& scene) {
        if (previous) previous(scene);
        scene.System<RenderSystem>().Draw(renderer);
    };
}

} // namespace dr

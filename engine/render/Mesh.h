#pragma once
// Static triangle meshes: CPU data (MeshData) uploaded once into a GPU Mesh. Need a current
// render context to create and to destroy: release them before the RenderContext goes.
//
// Winding: in our left-handed frame a triangle is FRONT-facing when its corners run CLOCKWISE as
// seen from its front; then cross(b - a, c - a) points out of the front face. The generators
// below follow this; MeshData::FlipWinding() converts meshes authored the other way round.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace dr {

struct MeshData {
    std::vector<Vec3> positions;   // scene units
    std::vector<Vec3> normals;     // unit length; empty = computed by ComputeNormals()
    std::vector<Vec2> uvs;         // empty = all (0,0)
    std::vector<uint32_t> indices; // 3 per triangle, each < positions.size()

    // Empty when the data can be uploaded, else what is wrong with it (for the log).
    std::string Problem() const;
    // Area-weighted vertex normals from the triangles (front side, see winding above).
    void ComputeNormals();
    // Reverses every triangle's corner order and the normals.
    void FlipWinding();
    // Appends another mesh, moved by `transform` (normals follow its rotation and scale).
    void Append(const MeshData& other, const Mat4& transform = Mat4(1.0f));

    // An axis-aligned box centred on the origin with faces pointing outward; each face's UVs span
    // 0..1. size in scene units, each component > 0.
    static MeshData Box(const Vec3& size);
    // A rectangle in the XZ plane centred on the origin, facing +Y (a floor); size = (x, z).
    static MeshData Plane(const Vec2& size);
    // A rectangle in the XY plane centred on the origin, facing -Z (towards a camera that looks
    // along +Z from in front of it); size = (x, y).
    static MeshData Quad(const Vec2& size);
};

// A stretch of a mesh's index list with its own bounds (model space), that a renderer culls on its own: a
// static batch's cells of the floor plan.
struct DrawPart {
    int firstIndex = 0;
    int indexCount = 0;
    Vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

class Mesh {
public:
    // Uploads the data. nullptr (with the problem logged, naming `name`) for bad data.
    static std::shared_ptr<Mesh> Create(const MeshData& data, const std::string& name = "mesh");
    // A skinned mesh: per vertex up to four joint indices (attribute 5, below the shader's joint
    // count) and their weights (attribute 6, summing to 1), for a skinned vertex stage
    // (assets/shaders/skinned.vert). nullptr (logged) for bad data or arrays of the wrong size.
    static std::shared_ptr<Mesh> CreateSkinned(const MeshData& data, const std::vector<glm::uvec4>& joints,
                                               const std::vector<Vec4>& weights, const std::string& name = "mesh");
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& Name() const { return m_name; }
    int IndexCount() const { return m_indexCount; }
    // Local-space bounds (scene units), for culling.
    // A number no other mesh made in this run has: what was drawn can be told apart from a new
    // mesh that happens to reuse a freed one's address.
    uint64_t Serial() const { return m_serial; }
    Vec3 BoundsMin() const { return m_min; }
    Vec3 BoundsMax() const { return m_max; }
    // GL vertex array name; for the renderer's own use.
    uint32_t VertexArray() const { return m_vao; }

private:
    Mesh() = default;
    std::string m_name;
    uint32_t m_vao = 0;
    uint32_t m_buffers[3] = {0, 0, 0};
    int m_indexCount = 0;
    uint64_t m_serial = 0;
    Vec3 m_min{0.0f};
    Vec3 m_max{0.0f};
};

} // namespace dr

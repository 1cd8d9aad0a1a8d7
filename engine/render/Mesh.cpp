/*
 * Builds triangle meshes on the CPU and uploads them into GL buffers that a Mesh object owns. The
 * generators add rectangles through one helper, so corner order, normals and uvs agree across all
 * of them. Mesh::Create validates the data, fills in normals if there are none, interleaves the
 * vertices and records the layout in a vertex array. CreateSkinned checks its joint data, goes
 * through Create and then adds one more buffer to the same vertex array. Creation and destruction
 * both issue GL calls, so a context must be current for each.
 */
#include "engine/render/Mesh.h"

#include <atomic>

#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/detail/Gl.h"

namespace dr {

// Stops at the first fault found, and an empty string means the data passed. Create relies on this
// before it reads positions[0] or indexes the normals and uvs in parallel.
std::string MeshData::Problem() const
{
    if (positions.empty()) return "no vertices";
    // Zero is tested separately because 0 % 3 is 0 and would pass the remainder test.
    if (indices.empty() || indices.size() % 3 != 0)
        return "index count " + std::to_string(indices.size()) + " is not a positive multiple of 3";
    if (!normals.empty() && normals.size() != positions.size())
        return std::to_string(normals.size()) + " normals for " + std::to_string(positions.size()) + " vertices";
    if (!uvs.empty() && uvs.size() != positions.size())
        return std::to_string(uvs.size()) + " uvs for " + std::to_string(positions.size()) + " vertices";
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= positions.size())
            return "index " + std::to_string(indices[i]) + " at " + std::to_string(i) + " is past the " +
                   std::to_string(positions.size()) + " vertices";
    for (const Vec3& p : positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "a position is not finite";
    return {};
}

void MeshData::ComputeNormals()
{
    // Existing normals are discarded, and the zero start lets the loop below accumulate into them.
    normals.assign(positions.size(), Vec3(0.0f));
    // The i + 2 bound ignores a trailing incomplete triangle: 7 indices give triangles at 0 and 3,
    // and the last index is unused.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // Append can call this on data that never went through Problem(), so an out-of-range
        // triangle is skipped instead of read.
        if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
        // Unnormalised: longer for bigger triangles, which weights by area.
        const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        // Triangles that share a vertex index blend into a smooth normal there; corners duplicated
        // per face, as in Box, keep flat shading.
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vec3& n : normals) n = SafeNormalize(n);
}

void MeshData::FlipWinding()
{
    // Swapping two corners is enough to reverse the order: (0, 1, 2) becomes (0, 2, 1). The
    // normals are negated below so they still point out of the new front face.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    for (Vec3& n : normals) n = -n;
}

void MeshData::Append(const MeshData& other, const Mat4& transform)
{
    // Taken before any vertex is added. With 4 vertices already here, index 2 of the other mesh
    // becomes 6.
    const uint32_t base = uint32_t(positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
    // normal (1, 1, 0) turns into (0.5, 1, 0) before it is normalised. The mat3 drops the
    // translation, and the transform must be invertible.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    // Keep the per-vertex arrays parallel even when only one side has normals or uvs.
    if (normals.empty() != other.normals.empty()) {
        // Has to run before the other mesh's vertices arrive, so that the existing vertices get
        // normals from their own triangles.
        if (normals.empty()) ComputeNormals();
    }
    const bool withUvs = !uvs.empty() || !other.uvs.empty();
    // Vertices that had no uvs get (0, 0), so the uvs pushed below land at the same index as their
    // positions.
    if (withUvs) uvs.resize(positions.size(), Vec2(0.0f));
    for (size_t i = 0; i < other.positions.size(); ++i) {
        positions.push_back(Vec3(transform * Vec4(other.positions[i], 1.0f)));
        if (!normals.empty() || !other.normals.empty()) {
            const Vec3 n = i < other.normals.size() ? other.normals[i] : Vec3(0.0f);
            normals.push_back(SafeNormalize(normalMatrix * n));
        }
        if (withUvs) uvs.push_back(i < other.uvs.size() ? other.uvs[i] : Vec2(0.0f));
    }
    for (uint32_t idx : other.indices) indices.push_back(base + idx);
    // If the normals are still out of step with the positions, all of them are rebuilt from the
    // combined triangles, which is why this waits until the indices are in.
    if (normals.size() != positions.size() && !normals.empty()) ComputeNormals();
}

namespace {

// One rectangle: centre, half extents along `right` and `up`, facing `right x up`... written out
// so each corner order is clockwise seen from the front.
void AddFace(MeshData& m, const Vec3& centre, const Vec3& right, const Vec3& up)
{
    // Each face gets four vertices of its own, so neighbouring faces can hold different normals
    // and uvs at a shared corner.
    const uint32_t base = uint32_t(m.positions.size());
    const Vec3 normal = SafeNormalize(glm::cross(up, right)); // left-handed: front = up x right
    m.positions.push_back(centre - right - up); // bottom-left
    m.positions.push_back(centre - right + up); // top-left
    m.positions.push_back(centre + right + up); // top-right
    m.positions.push_back(centre + right - up); // bottom-right
    m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(0, 1), Vec2(1, 1), Vec2(1, 0)});
    for (int i = 0; i < 4; ++i) m.normals.push_back(normal);
    // Two triangles split along the bottom-left to top-right diagonal, both clockwise from the
    // front. For a second face base is 4, giving 4, 5, 6 and 4, 6, 7.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

} // namespace

MeshData MeshData::Box(const Vec3& size)
{
    // The lower clamp keeps a zero or negative size from collapsing or inverting faces. AddFace
    // takes half extents, so a size of 2 gives 1.
    const Vec3 h = glm::max(size, Vec3(1e-6f)) * 0.5f;
    MeshData m;
    // Each face seen from outside: `right` and `up` as a viewer in front of it sees them.
    AddFace(m, {0, 0, -h.z}, {h.x, 0, 0}, {0, h.y, 0});  // -Z face (front, seen from -Z)
    AddFace(m, {0, 0, h.z}, {-h.x, 0, 0}, {0, h.y, 0});  // +Z face
    AddFace(m, {h.x, 0, 0}, {0, 0, h.z}, {0, h.y, 0});   // +X face
    AddFace(m, {-h.x, 0, 0}, {0, 0, -h.z}, {0, h.y, 0}); // -X face
    AddFace(m, {0, h.y, 0}, {h.x, 0, 0}, {0, 0, h.z});   // +Y face (top)
    AddFace(m, {0, -h.y, 0}, {h.x, 0, 0}, {0, 0, -h.z}); // -Y face (bottom)
    return m;
}

MeshData MeshData::Plane(const Vec2& size)
{
    MeshData m;
    // With right along +X and up along +Z, up x right is +Y, so the rectangle faces upwards.
    AddFace(m, Vec3(0.0f), {size.x * 0.5f, 0, 0}, {0, 0, size.y * 0.5f});
    return m;
}

MeshData MeshData::Quad(const Vec2& size)
{
    MeshData m;
    AddFace(m, Vec3(0.0f), {size.x * 0.5f, 0, 0}, {0, size.y * 0.5f, 0});
    return m;
}

namespace {
// Interleaved layout of the main vertex buffer. The attribute pointers in Create take their stride
// and offsets from it, so a changed member needs its pointer call changed too.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};
} // namespace

namespace {
// Per-vertex skinning data, kept in a separate buffer so that Vertex is the same for static and
// skinned meshes. Joint indices are stored in 16 bits, hence the range check in CreateSkinned.
struct SkinVertex {
    uint16_t joints[4];
    Vec4 weights;
};
} // namespace

std::shared_ptr<Mesh> Mesh::CreateSkinned(const MeshData& data, const std::vector<glm::uvec4>& joints,
                                          const std::vector<Vec4>& weights, const std::string& name)
{
    if (joints.size() != data.positions.size() || weights.size() != data.positions.size()) {
        Log::Error("Mesh '" + name + "': " + std::to_string(joints.size()) + " joint sets and " +
                   std::to_string(weights.size()) + " weights for " + std::to_string(data.positions.size()) +
                   " vertices");
        return nullptr;
    }
    // Narrowing and checking finish before Create makes any GL object, so a bad joint index leaves
    // nothing to undo.
    std::vector<SkinVertex> skin(joints.size());
    for (size_t i = 0; i < joints.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            if (joints[i][k] > 0xffffu) {
                Log::Error("Mesh '" + name + "': joint index " + std::to_string(joints[i][k]) + " is too large");
                return nullptr;
            }
            skin[i].joints[k] = uint16_t(joints[i][k]);
        }
        skin[i].weights = weights[i];
    }
    std::shared_ptr<Mesh> mesh = Create(data, name);
    if (!mesh) return nullptr;
    // The mesh's vertex array must be bound again, because the attribute calls below are recorded
    // in whichever one is bound.
    glBindVertexArray(mesh->m_vao);
    glGenBuffers(1, &mesh->m_buffers[2]);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->m_buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(skin.size() * sizeof(SkinVertex)), skin.data(), GL_STATIC_DRAW);
    // Attribute locations of the skinned vertex stage: 5 joint indices, 6 weights.
    glEnableVertexAttribArray(5);
    glVertexAttribIPointer(5, 4, GL_UNSIGNED_SHORT, sizeof(SkinVertex), reinterpret_cast<void*>(offsetof(SkinVertex, joints)));
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(SkinVertex), reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
    glBindVertexArray(0);
    detail::CheckGl("Mesh::CreateSkinned");
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Create(const MeshData& data, const std::string& name)
{
    if (const std::string problem = data.Problem(); !problem.empty()) {
        Log::Error("Mesh '" + name + "': " + problem);
        return nullptr;
    }
    MeshData withNormals;
    // Points at the caller's data unless normals are missing. Only then is a copy made, because
    // the input is const.
    const MeshData* src = &data;
    if (data.normals.empty()) {
        withNormals = data;
        withNormals.ComputeNormals();
        src = &withNormals;
    }
    std::vector<Vertex> vertices(src->positions.size());
    std::shared_ptr<Mesh> mesh(new Mesh());
    static std::atomic<uint64_t> serials{0};
    // Counting up before use makes the first serial 1, so 0 stays the value of a mesh that has not
    // been numbered. The atomic keeps numbers distinct across threads.
    mesh->m_serial = ++serials;
    mesh->m_name = name;
    // Bounds start from a real vertex, not from zero, which would wrongly pull the origin into the
    // box of a mesh that lies away from it.
    mesh->m_min = mesh->m_max = src->positions[0];
    for (size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = src->positions[i];
        vertices[i].normal = src->normals[i];
        vertices[i].uv = src->uvs.empty() ? Vec2(0.0f) : src->uvs[i];
        mesh->m_min = glm::min(mesh->m_min, src->positions[i]);
        mesh->m_max = glm::max(mesh->m_max, src->positions[i]);
    }
    mesh->m_indexCount = int(src->indices.size());

    glGenVertexArrays(1, &mesh->m_vao);
    // Fills only the first two names. The third stays 0 unless CreateSkinned generates it, and the
    // destructor tells the cases apart by that.
    glGenBuffers(2, mesh->m_buffers);
    glBindVertexArray(mesh->m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state, so it is made while the array
    // is bound and stays with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->m_buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(src->indices.size() * sizeof(uint32_t)), src->indices.data(),
                 GL_STATIC_DRAW);
    // Attribute locations shared with every surface shader: 0 position, 1 normal, 2 uv.
    glEnableVertexAttribArray(0);
    // Each pointer call captures the buffer currently bound to GL_ARRAY_BUFFER, so buffer 0 must
    // still be bound here.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glBindVertexArray(0);
    detail::CheckGl("Mesh::Create");
    return mesh;
}

// Names that are still 0 were never generated and are skipped. The third buffer is tested
// separately because only skinned meshes have one.
Mesh::~Mesh()
{
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_buffers[0]) glDeleteBuffers(2, m_buffers);
    if (m_buffers[2]) glDeleteBuffers(1, &m_buffers[2]);
}

} // namespace dr

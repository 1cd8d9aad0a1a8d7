/*
 * Turns a one-file glTF model, binary or JSON, into the engine's nodes, skin, primitives,
 * materials and clips, mirrored across X on the way. Load resolves the path and looks in a cache
 * guarded by one mutex; on a miss it reads the bytes and hands them to Parse, which runs the glTF
 * loader and then Convert. Convert goes through materials, nodes, skin, meshes and animations in
 * that order, because later steps check against or index what earlier ones filled in. The first
 * problem ends the work with one message.
 */
#include "engine/model/Model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/data/Assets.h"

// The glTF reader: no file system (buffers must be inside the file), no image decoding (models
// carry colours, not textures).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NOEXCEPTION
#pragma GCC diagnostic push
#ifdef __clang__
#pragma clang diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wtype-limits"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace dr {

namespace {

namespace tg = tinygltf;

// glTF's right-handed frame into ours: mirror across X.
Vec3 Mirror(const Vec3& v) { return {-v.x, v.y, v.z}; }
// A mirror across X leaves a turn about X alone and reverses turns about Y and Z, so y and z
// change sign.
Quat Mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// s is its own inverse, so mirroring a product equals multiplying the mirrored matrices: s*a*s *
// s*b*s = s*a*b*s. Parent chains therefore stay consistent.
Mat4 Mirror(const Mat4& m) {
    const Mat4 s = glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
    return s * m * s;
}

bool Finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Reads accessors with every range checked against its buffer.
class Reader {
public:
    // Model and error string are held by reference and must outlive the Reader.
    Reader(const tg::Model& m, std::string& error) : m_model(m), m_error(error) {}

    // Returns false so that a caller can report and leave in one statement.
    bool Fail(const std::string& what) {
        m_error = what;
        return false;
    }

    // Component count of an accessor type, 0 for matrices and unknowns.
    static int Width(int type) {
        // A 4x4 matrix counts as 16 numbers, which ReadSkin needs for the inverse bind matrices.
        // The types that give 0 match no width asked for here, so Locate refuses them.
        switch (type) {
        case TINYGLTF_TYPE_SCALAR: return 1;
        case TINYGLTF_TYPE_VEC2: return 2;
        case TINYGLTF_TYPE_VEC3: return 3;
        case TINYGLTF_TYPE_VEC4: return 4;
        case TINYGLTF_TYPE_MAT4: return 16;
        default: return 0;
        }
    }
    static size_t ComponentBytes(int type) {
        switch (type) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
        default: return 0;
        }
    }

    // The bytes of element 0 and the stride, after checking the whole accessor fits.
    bool Locate(int index, const char* what, int width, const unsigned char*& data, size_t& stride, size_t& count) {
        // A negative index is tested before the cast, which would turn it into a huge number.
        if (index < 0 || size_t(index) >= m_model.accessors.size())
            return Fail(std::string(what) + " names accessor " + std::to_string(index) + ", which the file does not have");
        const tg::Accessor& a = m_model.accessors[size_t(index)];
        if (a.sparse.isSparse) return Fail(std::string(what) + ": sparse accessors are not supported");
        if (Width(a.type) != width)
            return Fail(std::string(what) + " has " + std::to_string(Width(a.type)) + " numbers per element, not " +
                        std::to_string(width));
        const size_t comp = ComponentBytes(a.componentType);
        if (comp == 0) return Fail(std::string(what) + " has an unknown component type");
        if (a.bufferView < 0 || size_t(a.bufferView) >= m_model.bufferViews.size())
            return Fail(std::string(what) + " has no buffer view");
        const tg::BufferView& v = m_model.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= m_model.buffers.size()) return Fail(std::string(what) + " has no buffer");
        const tg::Buffer& b = m_model.buffers[size_t(v.buffer)];
        const size_t element = comp * size_t(width);
        // A stride of 0 means the elements are packed tightly: three floats then step by 12 bytes.
        stride = v.byteStride ? v.byteStride : element;
        count = a.count;
        if (stride < element) return Fail(std::string(what) + ": its stride is shorter than an element");
        // Subtracting from the buffer size, after the offset is known to fit, cannot wrap as
        // adding offset and length could. Offset 10 and length 20 in a 25-byte buffer: 20 > 15,
        // refused.
        if (v.byteOffset > b.data.size() || v.byteLength > b.data.size() - v.byteOffset)
            return Fail(std::string(what) + ": its buffer view runs past the end of the buffer");
        if (count > 0) {
            // The last element needs its own bytes but not a full stride: 3 elements of 12 bytes
            // at stride 16 need 2 * 16 + 12 = 44. The product can wrap for a huge count, so the
            // condition below also bounds the count by division.
            const size_t need = size_t(a.byteOffset) + (count - 1) * stride + element;
            if (a.byteOffset > v.byteLength || need > v.byteLength || (count - 1) > (SIZE_MAX / 2) / stride)
                return Fail(std::string(what) + ": its " + std::to_string(count) +
                            " elements run past the end of their buffer view");
        }
        data = b.data.data() + v.byteOffset + a.byteOffset;
        return true;
    }

    // Does no range check of its own; call it after Locate has accepted the index. The same holds
    // for Normalized.
    int ComponentType(int index) const { return m_model.accessors[size_t(index)].componentType; }
    bool Normalized(int index) const { return m_model.accessors[size_t(index)].normalized; }

    // Float elements (normalized integers are turned into 0..1 / -1..1).
    bool Floats(int index, const char* what, int width, std::vector<float>& out) {
        const unsigned char* p;
        size_t stride, count;
        if (!Locate(index, what, width, p, stride, count)) return false;
        const int ct = ComponentType(index);
        // Plain integers are refused, since without the normalized flag there is no scale that
        // maps them to the expected range.
        if (ct != TINYGLTF_COMPONENT_TYPE_FLOAT && !Normalized(index))
            return Fail(std::string(what) + " must hold floats");
        // Resizing replaces the old length, so a caller may reuse one vector for several
        // accessors, as ReadPrimitive does with f.
        out.resize(count * size_t(width));
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < width; ++k) {
                const unsigned char* e = p + i * stride;
                float v = 0.f;
                switch (ct) {
                // Offsets and strides come from the file and need not be aligned for a float, so
                // the bytes are copied instead of read through a cast pointer. The 16-bit cases do
                // the same.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, e + 4 * k, 4); break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = float(e[k]) / 255.f; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t u;
                    std::memcpy(&u, e + 2 * k, 2);
                    v = float(u) / 65535.f;
                    break;
                }
                // The signed range is lopsided: -128 / 127 is about -1.008, so the result is held
                // at -1.
                case TINYGLTF_COMPONENT_TYPE_BYTE: v = std::max(float(int8_t(e[k])) / 127.f, -1.f); break;
                case TINYGLTF_COMPONENT_TYPE_SHORT: {
                    int16_t s;
                    std::memcpy(&s, e + 2 * k, 2);
                    v = std::max(float(s) / 32767.f, -1.f);
                    break;
                }
                default: return Fail(std::string(what) + " has an unsupported component type");
                }
                out[i * size_t(width) + size_t(k)] = v;
            }
        // Checked once here, so users of the output need no NaN or infinity test before doing
        // arithmetic on it.
        if (!Finite(out.data(), out.size())) return Fail(std::string(what) + " holds a number that is not finite");
        return true;
    }

    // Unsigned integer elements (indices, joint numbers).
    bool Uints(int index, const char* what, int width, std::vector<uint32_t>& out) {
        const unsigned char* p;
        size_t stride, count;
        if (!Locate(index, what, width, p, stride, count)) return false;
        const int ct = ComponentType(index);
        // Signed types are refused, so a negative index cannot turn into a large unsigned one. The
        // accepted types are all widened to 32 bits, which lets callers test ranges in one way.
        if (ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            ct != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            return Fail(std::string(what) + " must hold unsigned integers");
        out.resize(count * size_t(width));
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < width; ++k) {
                const unsigned char* e = p + i * stride;
                uint32_t v = 0;
                if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) v = e[k];
                else if (ct == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                    uint16_t u;
                    std::memcpy(&u, e + 2 * k, 2);
                    v = u;
                } else std::memcpy(&v, e + 4 * k, 4);
                out[i * size_t(width) + size_t(k)] = v;
            }
        return true;
    }

private:
    const tg::Model& m_model;
    std::string& m_error;
};

// A list that does not hold exactly three numbers, such as the empty one of an absent property,
// gives the fallback.
Vec3 ToVec3(const std::vector<double>& v, const Vec3& fallback) {
    return v.size() == 3 ? Vec3(float(v[0]), float(v[1]), float(v[2])) : fallback;
}

// Fills out.nodes so that a parent comes before its children, and newIndex with the place of each
// file node in that list. The skin, mesh and animation steps translate their file node numbers
// through newIndex, so this must run before them.
bool ReadNodes(const tg::Model& g, Model& out, std::vector<int>& newIndex, std::string& error) {
    const size_t n = g.nodes.size();
    if (n > size_t(Model::kMaxNodes)) {
        error = "the file has " + std::to_string(n) + " nodes; at most " + std::to_string(Model::kMaxNodes) +
                " are supported";
        return false;
    }
    // glTF nodes list their children, so the parent links are worked out here; -1 marks a root.
    std::vector<int> parent(n, -1);
    for (size_t i = 0; i < n; ++i)
        for (int c : g.nodes[i].children) {
            if (c < 0 || size_t(c) >= n) {
                error = "node " + std::to_string(i) + " has a child " + std::to_string(c) + " the file does not have";
                return false;
            }
            // This also refuses a child listed twice under one parent and a node that is its own
            // child. With at most one parent each, a node enters the order below at most once, so
            // that walk must end.
            if (parent[size_t(c)] >= 0 || size_t(c) == i) {
                error = "node " + std::to_string(c) + " has more than one parent";
                return false;
            }
            parent[size_t(c)] = int(i);
        }
    // Parents before children, roots in file order; a cycle leaves nodes unplaced.
    newIndex.assign(n, -1);
    // The vector is both the queue and the result, walked breadth first. With nodes 1 and 2 as
    // roots and node 0 a child of 2, the order is 1, 2, 0 and newIndex becomes 2, 0, 1.
    std::vector<int> order;
    for (size_t i = 0; i < n; ++i)
        if (parent[i] < 0) order.push_back(int(i));
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : g.nodes[size_t(order[k])].children) order.push_back(c);
    // Nodes on a cycle all have a parent, so no root leads to them and the order comes out short.
    if (order.size() != n) {
        error = "the node tree has a cycle";
        return false;
    }
    for (size_t k = 0; k < order.size(); ++k) newIndex[size_t(order[k])] = int(k);
    // Depth, parents first: a chain deeper than the limit is refused before anything is built.
    std::vector<int> depth(n, 1);
    // depth is indexed by new position, and a parent's entry is already final when its child is
    // reached, so one pass is enough. A root counts as level 1.
    for (size_t k = 0; k < n; ++k) {
        const int p = parent[size_t(order[k])];
        if (p >= 0) depth[k] = depth[size_t(newIndex[size_t(p)])] + 1;
        if (depth[k] > Model::kMaxNodeDepth) {
            error = "node " + std::to_string(order[k]) + " lies " + std::to_string(depth[k]) +
                    " levels deep in the node tree; at most " + std::to_string(Model::kMaxNodeDepth) + " are supported";
            return false;
        }
    }
    // Sibling names already taken, as "<parent index>/<name>" (names hold no '/').
    std::unordered_set<std::string> taken;
    taken.reserve(n);
    size_t pathBytes = 0;
    out.nodes.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const tg::Node& src = g.nodes[size_t(order[k])];
        ModelNode& node = out.nodes[k];
        node.parent = parent[size_t(order[k])] >= 0 ? newIndex[size_t(parent[size_t(order[k])])] : -1;
        if (src.matrix.size() == 16) {
            Mat4 m;
            // Both glTF and glm store columns first: number 13 goes to m[3][1], the y of the
            // translation.
            for (int c = 0; c < 16; ++c) m[c / 4][c % 4] = float(src.matrix[size_t(c)]);
            m = Mirror(m);
            Vec3 skew;
            Vec4 persp;
            // Skew and perspective are required outputs of the call and are dropped, so what the
            // node keeps is position, rotation and scale.
            if (!glm::decompose(m, node.scale, node.rotation, node.position, skew, persp)) {
                error = "node " + std::to_string(order[k]) + " has a matrix that is not a transform";
                return false;
            }
        } else {
            node.position = Mirror(ToVec3(src.translation, Vec3(0.f)));
            // glTF stores x, y, z, w while the Quat constructor takes w first. Without a rotation
            // in the file the node keeps its default one.
            if (src.rotation.size() == 4)
                node.rotation = glm::normalize(Mirror(Quat(float(src.rotation[3]), float(src.rotation[0]),
                                                           float(src.rotation[1]), float(src.rotation[2]))));
            // Scale is not mirrored: applying the mirror on both sides leaves a diagonal matrix as
            // it was.
            node.scale = ToVec3(src.scale, Vec3(1.f));
        }
        // The test runs on the converted floats, since the file's doubles can lie outside a
        // float's range.
        const float tr[10] = {node.position.x, node.position.y, node.position.z, node.rotation.x, node.rotation.y,
                              node.rotation.z, node.rotation.w, node.scale.x, node.scale.y, node.scale.z};
        if (!Finite(tr, 10)) {
            error = "node " + std::to_string(order[k]) + " has a transform that is not finite";
            return false;
        }
        // Names are object names: no '/', unique among siblings.
        std::string name = src.name.empty() ? "Node" + std::to_string(order[k]) : src.name;
        std::replace(name.begin(), name.end(), '/', '_');
        // The parent index limits the clash test to siblings; roots share the prefix "-1/". A
        // second "Arm" that is file node 7 becomes "Arm_7", and "Arm_7_7" if that is taken too.
        const std::string siblings = std::to_string(node.parent) + "/";
        while (!taken.insert(siblings + name).second) name += "_" + std::to_string(order[k]);
        node.name = name;
        // Each path is its parent's plus one name; the depth limit and this budget keep the
        // total bounded however long the names are.
        const size_t length = (node.parent >= 0 ? out.nodes[size_t(node.parent)].path.size() + 1 : 0) + name.size();
        // Counted before the path is built, so a path that breaks the budget is never allocated.
        pathBytes += length;
        if (pathBytes > Model::kMaxNodePathBytes) {
            error = "the node names add up to paths longer than " + std::to_string(Model::kMaxNodePathBytes >> 20) +
                    " MiB";
            return false;
        }
        // The parent's path is already complete because parents come first. A node "Spine" under a
        // root "Hips" gets "Hips/Spine", 4 + 1 + 5 = 10 bytes. Animation tracks later address
        // their node by this path.
        node.path.reserve(length);
        if (node.parent >= 0) node.path.append(out.nodes[size_t(node.parent)].path).append(1, '/');
        node.path.append(name);
    }
    return true;
}

// Needs the nodes from ReadNodes. Joints keep the skin's own order, because JOINTS_0 values and
// the inverse bind matrices both count along that list. It also marks the bone nodes that
// ReadAnimations looks for.
bool ReadSkin(const tg::Model& g, int skinIndex, const std::vector<int>& newIndex, Model& out, Reader& r) {
    const tg::Skin& s = g.skins[size_t(skinIndex)];
    if (s.joints.empty()) return r.Fail("the skin has no joints");
    if (s.joints.size() > size_t(Model::kMaxJoints))
        return r.Fail("the skin has " + std::to_string(s.joints.size()) + " joints; at most " +
                      std::to_string(Model::kMaxJoints) + " are supported");
    std::set<int> seen;
    for (int j : s.joints) {
        if (j < 0 || size_t(j) >= g.nodes.size())
            return r.Fail("the skin names joint node " + std::to_string(j) + ", which the file does not have");
        // A repeated node is refused, so each joint number stands for a different node.
        if (!seen.insert(j).second) return r.Fail("the skin names node " + std::to_string(j) + " twice");
        out.skin.joints.push_back(newIndex[size_t(j)]);
    }
    // A skin without matrices keeps identity for each joint.
    out.skin.inverseBind.assign(s.joints.size(), Mat4(1.f));
    if (s.inverseBindMatrices >= 0) {
        std::vector<float> m;
        if (!r.Floats(s.inverseBindMatrices, "the skin's inverse bind matrices", 16, m)) return false;
        if (m.size() != 16 * s.joints.size())
            return r.Fail("the skin has " + std::to_string(m.size() / 16) + " inverse bind matrices for " +
                          std::to_string(s.joints.size()) + " joints");
        for (size_t j = 0; j < s.joints.size(); ++j) {
            Mat4 x;
            // The 16 floats are already in glm's column order and can be copied as they are. They
            // are mirrored next, because the joint transforms they are combined with are mirrored
            // too.
            std::memcpy(&x[0][0], &m[j * 16], 16 * sizeof(float));
            out.skin.inverseBind[j] = Mirror(x);
        }
    }
    // Bone objects: every joint and every node above one.
    for (int j : out.skin.joints)
        for (int k = j; k >= 0; k = out.nodes[size_t(k)].parent) out.nodes[size_t(k)].bone = true;
    return true;
}

// Reads one primitive into a local object and appends it to the model as the last step, so a
// refused primitive is never in the list. bake moves vertices to the node's rest place; for a
// skinned mesh it is identity.
bool ReadPrimitive(const tg::Primitive& p, bool skinned, size_t jointCount, const Mat4& bake, Model& out, Reader& r,
                   const std::string& where) {
    // A mode of -1 is taken as triangles, as is the explicit triangle mode.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
        return r.Fail(where + ": only triangle primitives are supported (mode " + std::to_string(p.mode) + ")");
    // Gives -1 for an absent attribute, so optional and required ones are told apart by the sign
    // alone.
    auto attr = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
    };
    ModelPrimitive prim;
    prim.material = p.material;
    // The size is cast to int so that -1, meaning no material, compares as smaller and passes. An
    // unsigned comparison would refuse it.
    if (p.material >= int(out.materials.size())) return r.Fail(where + " names a material the file does not have");
    std::vector<float> f;
    const int pos = attr("POSITION");
    if (pos < 0) return r.Fail(where + " has no POSITION");
    // f is a scratch buffer that the later attributes overwrite, so its contents must be used up
    // before the next read.
    if (!r.Floats(pos, (where + " POSITION").c_str(), 3, f)) return false;
    const size_t n = f.size() / 3;
    if (n == 0) return r.Fail(where + " has no vertices");
    // The inverse transpose keeps normals at right angles to the surface under uneven scale.
    // Scaling x by 2 turns the surface direction (1, -1, 0) into (2, -1, 0), and the normal (1, 1,
    // 0) into (0.5, 1, 0); their dot product is still 0.
    const glm::mat3 normalBake = glm::transpose(glm::inverse(glm::mat3(bake)));
    // Mirror first, bake second: bake was composed from nodes that are already mirrored.
    for (size_t i = 0; i < n; ++i)
        prim.mesh.positions.push_back(Vec3(bake * Vec4(Mirror(Vec3(f[3 * i], f[3 * i + 1], f[3 * i + 2])), 1.f)));
    if (int nor = attr("NORMAL"); nor >= 0) {
        if (!r.Floats(nor, (where + " NORMAL").c_str(), 3, f)) return false;
        // One index picks a vertex from all the arrays, so their lengths must agree. The UV and
        // joint data are held to the same rule.
        if (f.size() / 3 != n) return r.Fail(where + ": NORMAL and POSITION differ in count");
        for (size_t i = 0; i < n; ++i)
            prim.mesh.normals.push_back(SafeNormalize(normalBake * Mirror(Vec3(f[3 * i], f[3 * i + 1], f[3 * i + 2]))));
    }
    if (int uv = attr("TEXCOORD_0"); uv >= 0) {
        if (!r.Floats(uv, (where + " TEXCOORD_0").c_str(), 2, f)) return false;
        if (f.size() / 2 != n) return r.Fail(where + ": TEXCOORD_0 and POSITION differ in count");
        for (size_t i = 0; i < n; ++i) prim.mesh.uvs.push_back(Vec2(f[2 * i], f[2 * i + 1]));
    }
    std::vector<uint32_t> idx;
    if (p.indices >= 0) {
        if (!r.Uints(p.indices, (where + " indices").c_str(), 1, idx)) return false;
    } else {
        // Without an index list the vertices are taken in file order, three to a triangle.
        idx.resize(n);
        for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
    }
    if (idx.empty() || idx.size() % 3 != 0)
        return r.Fail(where + ": " + std::to_string(idx.size()) + " indices do not make whole triangles");
    // Indices are checked here, before ComputeNormals can use them to look up positions.
    for (uint32_t i : idx)
        if (i >= n) return r.Fail(where + ": index " + std::to_string(i) + " is past its " + std::to_string(n) + " vertices");
    // Mirroring turns every triangle's corners round; swap two to keep the front side.
    for (size_t t = 0; t < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
    prim.mesh.indices = std::move(idx);
    const int jnt = attr("JOINTS_0"), wgt = attr("WEIGHTS_0");
    // An unskinned primitive may still carry JOINTS_0 and WEIGHTS_0; they are then ignored and its
    // joint and weight lists stay empty.
    if (skinned) {
        if (jnt < 0 || wgt < 0) return r.Fail(where + " is skinned but lacks JOINTS_0 or WEIGHTS_0");
        std::vector<uint32_t> j;
        if (!r.Uints(jnt, (where + " JOINTS_0").c_str(), 4, j)) return false;
        if (!r.Floats(wgt, (where + " WEIGHTS_0").c_str(), 4, f)) return false;
        if (j.size() / 4 != n || f.size() / 4 != n) return r.Fail(where + ": JOINTS_0/WEIGHTS_0 and POSITION differ in count");
        for (size_t i = 0; i < n; ++i) {
            glm::uvec4 ji(j[4 * i], j[4 * i + 1], j[4 * i + 2], j[4 * i + 3]);
            Vec4 wi(f[4 * i], f[4 * i + 1], f[4 * i + 2], f[4 * i + 3]);
            float sum = 0.f;
            for (int k = 0; k < 4; ++k) {
                if (wi[k] < 0.f) return r.Fail(where + ": vertex " + std::to_string(i) + " has a negative weight");
                // The joint number is tested just for slots that carry weight, so a file with
                // leftover numbers in unused slots still loads.
                if (wi[k] > 0.f && ji[k] >= jointCount)
                    return r.Fail(where + ": vertex " + std::to_string(i) + " names joint " + std::to_string(ji[k]) +
                                  " of a skin with " + std::to_string(jointCount) + " joints");
                if (wi[k] == 0.f) ji[k] = 0; // an unused slot may hold anything
                sum += wi[k];
            }
            // The sum is a divisor below, so it must be clearly above zero.
            if (!(sum > 1e-6f)) return r.Fail(where + ": vertex " + std::to_string(i) + " has no weight");
            prim.joints.push_back(ji);
            // Weights leave here adding up to 1 whatever the file gave: 2, 1, 1, 0 becomes 0.5,
            // 0.25, 0.25, 0.
            prim.weights.push_back(wi / sum);
        }
    }
    // This has to follow the corner swap above, because the direction of a computed normal depends
    // on the order of the corners. Normals given by the file were mirrored on their own.
    if (prim.mesh.normals.empty()) prim.mesh.ComputeNormals();
    if (const std::string problem = prim.mesh.Problem(); !problem.empty()) return r.Fail(where + ": " + problem);
    out.primitives.push_back(std::move(prim));
    return true;
}

// One clip per animation; tracks keyed by (node, path) so rest-valued channels can be dropped.
bool ReadAnimations(const tg::Model& g, const std::vector<int>& newIndex, Model& out, Reader& r) {
    // A track together with the node and property it drives, kept until the second pass decides
    // whether the track is needed.
    struct Channel {
        int node;
        ClipProperty property;
        ClipTrack track;
    };
    // Two passes are needed: the first reads all clips and notes what moves, the second picks
    // tracks. A property at rest in one clip keeps its track there if another clip moves it, and
    // that is not known until all are read.
    std::vector<std::vector<Channel>> perClip(g.animations.size());
    std::vector<float> lengths(g.animations.size(), 0.f);
    std::set<std::pair<int, int>> moving; // (node, property) that some clip moves off its rest value
    for (size_t a = 0; a < g.animations.size(); ++a) {
        const tg::Animation& anim = g.animations[a];
        const std::string where = "animation '" + anim.name + "'";
        // Infinity lets the first key win the min below. If no channel is kept it stays infinite,
        // and is set to 0 further down.
        float start = INFINITY, end = 0.f;
        for (const tg::AnimationChannel& ch : anim.channels) {
            if (ch.target_node < 0 || size_t(ch.target_node) >= g.nodes.size())
                return r.Fail(where + " animates a node the file does not have");
            if (ch.sampler < 0 || size_t(ch.sampler) >= anim.samplers.size())
                return r.Fail(where + " names a sampler it does not have");
            ClipProperty prop;
            int width;
            if (ch.target_path == "translation") prop = ClipProperty::LocalPosition, width = 3;
            else if (ch.target_path == "rotation") prop = ClipProperty::LocalRotation, width = 4;
            else if (ch.target_path == "scale") prop = ClipProperty::LocalScale, width = 3;
            else continue; // morph weights: not supported, left out
            const int node = newIndex[size_t(ch.target_node)];
            const ModelNode& mn = out.nodes[size_t(node)];
            // The bone flag is set by ReadSkin, so a model without a skin gets clips with no
            // tracks.
            if (!mn.bone) continue; // only bone objects exist to be moved
            const tg::AnimationSampler& s = anim.samplers[size_t(ch.sampler)];
            std::vector<float> times, values;
            if (!r.Floats(s.input, (where + " key times").c_str(), 1, times)) return false;
            if (!r.Floats(s.output, (where + " key values").c_str(), width, values)) return false;
            if (times.empty()) return r.Fail(where + " has a channel without keys");
            const bool cubic = s.interpolation == "CUBICSPLINE";
            // A cubic spline key stores three values: in-tangent, value, out-tangent. Four cubic
            // rotation keys therefore need 4 * 4 * 3 = 48 floats.
            const size_t per = cubic ? 3 : 1;
            if (values.size() != times.size() * size_t(width) * per)
                return r.Fail(where + ": a channel has " + std::to_string(times.size()) + " key times but " +
                              std::to_string(values.size() / size_t(width)) + " values");
            // Equal neighbouring times are allowed; a step back is not.
            for (size_t k = 1; k < times.size(); ++k)
                if (times[k] < times[k - 1]) return r.Fail(where + ": key times go backwards");
            Channel c{node, prop, {}};
            c.track.path = mn.path;
            c.track.property = prop;
            c.track.width = width;
            // Cubic keys have no blend of their own here: their tangents are dropped, and they
            // play as Rotation or Linear between the key values.
            c.track.blend = s.interpolation == "STEP" ? ClipBlend::Step
                            : prop == ClipProperty::LocalRotation ? ClipBlend::Rotation
                                                                  : ClipBlend::Linear;
            c.track.times = times;
            bool atRest = true;
            for (size_t k = 0; k < times.size(); ++k) {
                // Skips the in-tangent of a cubic key: key 2 of a cubic position channel starts at
                // float (2 * 3 + 1) * 3 = 21, a plain one at 2 * 3 = 6.
                const float* v = &values[(k * per + (cubic ? 1 : 0)) * size_t(width)];
                float o[4];
                if (prop == ClipProperty::LocalRotation) {
                    Quat q = Mirror(Quat(v[3], v[0], v[1], v[2]));
                    const float len = glm::length(q);
                    // A zero-length rotation has no direction to normalise, and dividing by its
                    // length would give NaN.
                    if (!(len > 1e-6f)) return r.Fail(where + " has a rotation key of zero length");
                    q /= len;
                    o[0] = q.x, o[1] = q.y, o[2] = q.z, o[3] = q.w;
                    // The absolute value lets q and -q count as the same pose. The limit allows
                    // about half a degree of difference from the rest rotation.
                    atRest = atRest && std::abs(glm::dot(q, mn.rotation)) > 0.99999f;
                } else {
                    Vec3 x(v[0], v[1], v[2]);
                    // Scale keys are left unmirrored, matching how ReadNodes treats a node's
                    // scale.
                    if (prop == ClipProperty::LocalPosition) x = Mirror(x);
                    o[0] = x.x, o[1] = x.y, o[2] = x.z;
                    const Vec3 rest = prop == ClipProperty::LocalPosition ? mn.position : mn.scale;
                    atRest = atRest && glm::all(glm::lessThan(glm::abs(x - rest), Vec3(1e-5f)));
                }
                // o has room for four numbers; width says how many of them this property uses.
                c.track.values.insert(c.track.values.end(), o, o + width);
            }
            // A single clip that moves the property is enough to keep its tracks in all clips.
            if (!atRest) moving.insert({node, int(prop)});
            // The times were checked to be in order, so front and back are the channel's earliest
            // and latest keys.
            start = std::min(start, times.front());
            end = std::max(end, times.back());
            perClip[a].push_back(std::move(c));
        }
        if (!std::isfinite(start)) start = 0.f;
        // Clips start at 0 whatever frame the file's keys begin at.
        for (Channel& c : perClip[a])
            for (float& t : c.track.times) t -= start;
        // One start is taken off all of a clip's channels, so they keep their offsets to each
        // other. Keys at 1 to 3 and 2 to 4 become 0 to 2 and 1 to 3, and the length is 4 - 1 = 3.
        lengths[a] = end - start;
    }
    std::set<std::string> names;
    for (size_t a = 0; a < g.animations.size(); ++a) {
        auto clip = std::make_shared<Clip>();
        clip->name = g.animations[a].name.empty() ? "Animation" + std::to_string(a) : g.animations[a].name;
        // Names must differ because FindClip looks clips up by name. A made-up name such as
        // "Animation0" can clash with a real one and is refused as well.
        if (!names.insert(clip->name).second) return r.Fail("two animations are named '" + clip->name + "'");
        clip->length = lengths[a];
        clip->loop = true;
        // The tracks can be moved out because perClip is not read again. A clip left with no
        // tracks is still added, with its name and length.
        for (Channel& c : perClip[a])
            if (moving.count({c.node, int(c.property)})) clip->tracks.push_back(std::move(c.track));
        out.clips.push_back(std::move(clip));
    }
    return true;
}

// Fills out step by step, so after a failure it holds a partly built model. Parse passes a local
// one for that reason.
bool Convert(const tg::Model& g, Model& out, std::string& error) {
    Reader r(g, error);
    // An empty URI or a "data:" one means the bytes are in the model file itself. Any other names
    // a separate file, which this reader does not open.
    for (const tg::Buffer& b : g.buffers)
        if (!b.uri.empty() && b.uri.rfind("data:", 0) != 0)
            return r.Fail("buffer '" + b.uri + "' is a separate file; a model must be one file (.glb)");
    // Materials come first because ReadPrimitive checks material numbers against this list.
    for (const tg::Material& m : g.materials) {
        ModelMaterial mat;
        mat.name = m.name;
        const auto& c = m.pbrMetallicRoughness.baseColorFactor;
        if (c.size() == 4) mat.baseColor = Color(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
        mat.emission = ToVec3(m.emissiveFactor, Vec3(0.f));
        if (!Finite(&mat.baseColor.x, 4) || !Finite(&mat.emission.x, 3))
            return r.Fail("material '" + m.name + "' has a colour that is not finite");
        out.materials.push_back(mat);
    }
    std::vector<int> newIndex;
    if (!ReadNodes(g, out, newIndex, error)) return false;
    // One skin per model: the first one a node uses.
    int skin = -1;
    // A skin counts when its node also has a mesh. Several nodes may share the one skin.
    for (const tg::Node& n : g.nodes)
        if (n.skin >= 0 && n.mesh >= 0) {
            if (size_t(n.skin) >= g.skins.size()) return r.Fail("a node names a skin the file does not have");
            if (skin >= 0 && n.skin != skin) return r.Fail("the model uses more than one skin");
            skin = n.skin;
        }
    if (skin >= 0 && !ReadSkin(g, skin, newIndex, out, r)) return false;
    // Rest model-space transforms, for baking unskinned meshes.
    std::vector<Mat4> rest(out.nodes.size());
    // Parents come earlier in out.nodes, so rest of the parent is ready when a child needs it. The
    // nodes are already mirrored, so these matrices are too.
    for (size_t i = 0; i < out.nodes.size(); ++i) {
        const ModelNode& n = out.nodes[i];
        const Mat4 local = Compose(n.position, n.rotation, n.scale);
        rest[i] = n.parent >= 0 ? rest[size_t(n.parent)] * local : local;
    }
    // This walks the file's node order, so rest is reached through newIndex. A mesh used by two
    // nodes is read twice, each copy baked at its own node's place.
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        const tg::Node& n = g.nodes[i];
        if (n.mesh < 0) continue;
        if (size_t(n.mesh) >= g.meshes.size()) return r.Fail("node '" + n.name + "' names a mesh the file does not have");
        const tg::Mesh& mesh = g.meshes[size_t(n.mesh)];
        const bool skinned = n.skin >= 0;
        // A skinned mesh is placed by its joints, and glTF has the transform of the node holding
        // it ignored, so nothing is baked in.
        const Mat4 bake = skinned ? Mat4(1.f) : rest[size_t(newIndex[i])];
        for (size_t p = 0; p < mesh.primitives.size(); ++p)
            if (!ReadPrimitive(mesh.primitives[p], skinned, out.skin.joints.size(), bake, out, r,
                               "mesh '" + mesh.name + "' primitive " + std::to_string(p)))
                return false;
    }
    if (out.primitives.empty()) return r.Fail("the file has no mesh to draw");
    return ReadAnimations(g, newIndex, out, r);
}

// Reports success without decoding, so a model that carries pictures still loads.
bool IgnoreImage(tg::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
    return true;
}

std::mutex g_cacheMutex;
// Keyed by the resolved path, so two asset paths that resolve to one file share a model. Hold
// g_cacheMutex while using the returned map.
std::unordered_map<std::string, std::shared_ptr<const Model>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<const Model>> cache;
    return cache;
}

} // namespace

// Names are unique among siblings, not in the whole tree. With the same name under several parents
// the first in node order wins, which is one nearest the root. Gives -1 when none matches.
int Model::FindNode(const std::string& name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

// The pointer belongs to the model's clip list and is good while that clip lives. Null when no
// clip has the name.
const Clip* Model::FindClip(const std::string& name) const {
    for (const auto& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

// Picks the format by content, not by file extension: the four bytes "glTF" mean binary, a first
// non-blank character '{' means JSON. The file argument is used for messages and as the model's
// path.
bool Model::Parse(const std::string& bytes, const std::string& file, Model& out, std::string& error) {
    tg::TinyGLTF loader;
    loader.SetImageLoader(&IgnoreImage, nullptr);
    tg::Model g;
    std::string err, warn;
    bool ok = false;
    // The loader takes a 32-bit length, and the casts below would cut a larger size short.
    if (bytes.size() > size_t(UINT32_MAX)) {
        error = file + ": the file is too large";
        return false;
    }
    if (bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0)
        ok = loader.LoadBinaryFromMemory(&g, &err, &warn, reinterpret_cast<const unsigned char*>(bytes.data()),
                                         unsigned(bytes.size()), "");
    else if (!bytes.empty() && bytes.find_first_not_of(" \t\r\n") != std::string::npos &&
             bytes[bytes.find_first_not_of(" \t\r\n")] == '{')
        ok = loader.LoadASCIIFromString(&g, &err, &warn, bytes.data(), unsigned(bytes.size()), "");
    else {
        error = file + ": not a glTF file (neither a .glb nor glTF JSON)";
        return false;
    }
    // Trailing line ends and spaces are trimmed off the loader's text so that it fits inside the
    // brackets of one message.
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        error = file + ": not a readable glTF file" + (err.empty() ? std::string() : " (" + err + ")");
        return false;
    }
    // Built apart from out, so the caller's model is untouched when the conversion fails.
    Model m;
    m.path = file;
    std::string why;
    if (!Convert(g, m, why)) {
        error = file + ": " + why;
        return false;
    }
    out = std::move(m);
    return true;
}

std::shared_ptr<const Model> Model::Load(const std::string& assetPath, std::string& error) {
    std::string full;
    if (!Assets::ResolveAsset(AssetKind::Model, assetPath, full, error)) return nullptr;
    {
        // The lock covers the lookup and is released before the file is read, so a slow load does
        // not hold up other threads.
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        if (auto it = Cache().find(full); it != Cache().end()) return it->second;
    }
    std::string bytes;
    if (!Assets::ReadText(assetPath, bytes, error)) return nullptr;
    auto model = std::make_shared<Model>();
    if (!Parse(bytes, assetPath, *model, error)) return nullptr;
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    // Two threads can miss at once and both parse the file. emplace keeps the entry that came
    // first, so both return the same model. Failed loads are not stored, so a later call tries
    // again.
    return Cache().emplace(full, std::move(model)).first->second;
}

// Models still held through a shared_ptr live on; the next Load of a path reads the file again.
void Model::ClearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    Cache().clear();
}

// Describes a model field to code that handles values through untyped pointers. The pointers given
// to both callbacks must point to a ModelAsset.
FieldType FieldTypeOf<ModelAsset>::Make() {
    FieldType t;
    t.kind = FieldKind::Asset;
    t.assetWhat = "the asset path of a model";
    t.assetKind = int(AssetKind::Model);
    t.loadAsset = [](void* p, const std::string* path, std::string& error) {
        auto& asset = *static_cast<ModelAsset*>(p);
        // Reset first, so no old model survives a failed load. A null path clears the field and
        // counts as success.
        asset = ModelAsset();
        if (!path) return true;
        // The path is stored before loading, so it can still be read back through assetPath after
        // a failure.
        asset.path = *path;
        asset.model = Model::Load(*path, error);
        return asset.model != nullptr;
    };
    t.assetPath = [](const void* p) { return static_cast<const ModelAsset*>(p)->path; };
    return t;
}

} // namespace dr

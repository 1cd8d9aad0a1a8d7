#pragma once
// glTF 2.0 models (".glb", or ".gltf" with its buffers embedded as data: URIs), read into plain
// CPU data: triangle meshes with their materials, at most one skin, the node tree and the
// animations as clips (engine/anim/Clip.h) that a ClipPlayer plays on the model's bone objects.
//
// Frames: glTF is right-handed (+Y up, +Z the model's front); our world is left-handed with the
// same up and front, so everything read is mirrored across X (positions, normals, rotations,
// bind matrices and animation keys) and triangles are turned round to keep their front side.
//
// What a file may hold, and what refuses it (one message naming the file and the reason):
//   - triangle primitives only, with POSITION (float vec3), optional NORMAL (float vec3),
//     TEXCOORD_0 (float vec2), and for a skinned mesh JOINTS_0 (unsigned byte/short vec4) and
//     WEIGHTS_0 (float vec4); indices of unsigned byte/short/int below the vertex count;
//   - one skin of at most kMaxJoints joints, each a node of the file; every joint index of every
//     vertex names one of them; every vertex has some weight;
//   - no external files (buffers or images outside the file are refused: a model stays one file);
//   - every accessor inside its buffer; finite numbers;
//   - at most kMaxNodes nodes, none deeper than kMaxNodeDepth, their paths together at most
//     kMaxNodePathBytes long.
// Textures are not read; materials give a base colour and an emission colour.
//
// Meshes of nodes without a skin are baked into the model's space at load (their node's rest
// transform applied): props made of several parts draw as one model. Skinned meshes stay in bind
// space; the skin's joints move them.
//
// Animations: one clip per glTF animation, named as in the file, looping (a ModelRenderer can say
// which clips play once). Track paths name the joint's node by its path from the model's root
// nodes ("Stalker/Hips/Spine"), relative to the object the bone objects are made under. Channels
// that hold the node's rest value for their whole length in every clip are left out.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Clip.h"
#include "engine/core/FieldType.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

namespace dr {

struct ModelMaterial {
    std::string name;
    Color baseColor{1.f};
    Vec3 emission{0.f};
};

struct ModelPrimitive {
    MeshData mesh;                  // our frame, front faces clockwise (engine/render/Mesh.h)
    std::vector<glm::uvec4> joints; // per vertex, indices into ModelSkin::joints; empty: not skinned
    std::vector<Vec4> weights;      // per vertex, summing to 1
    int material = -1;              // index into Model::materials; -1: plain white
};

struct ModelNode {
    std::string name;  // unique among its siblings, no '/'
    std::string path;  // from the model's roots: "Stalker/Hips"
    int parent = -1;   // index into Model::nodes; parents come before their children
    Vec3 position{0.f};
    Quat rotation = kIdentity;
    Vec3 scale{1.f};
    bool bone = false; // a joint of the skin, or an ancestor of one: made as an object
};

struct ModelSkin {
    std::vector<int> joints;        // node index of each joint
    std::vector<Mat4> inverseBind;  // per joint: model space -> the joint's space at bind time
};

class Model {
public:
    static constexpr int kMaxJoints = 64; // the skinned vertex shader's matrix array
    // Node tree limits (a rigged character has a few dozen nodes, seven deep): every bone is an
    // object, and a tree past these is refused before anything is made of it.
    static constexpr int kMaxNodes = 4096;
    static constexpr int kMaxNodeDepth = 64; // a root is at depth 1
    static constexpr size_t kMaxNodePathBytes = size_t(4) << 20; // all nodes' paths together

    std::string path; // asset path, for messages
    std::vector<ModelNode> nodes;
    std::vector<ModelPrimitive> primitives;
    std::vector<ModelMaterial> materials;
    ModelSkin skin; // joints empty: not skinned
    std::vector<std::shared_ptr<const Clip>> clips;

    bool Skinned() const { return !skin.joints.empty(); }
    int FindNode(const std::string& name) const; // first node of that name, -1 when none
    const Clip* FindClip(const std::string& name) const;

    // Reads a model from the bytes of a .glb or .gltf file; `file` names it in messages. False
    // with one message in `error` ("models/Bad.glb: ...") when it is refused.
    static bool Parse(const std::string& bytes, const std::string& file, Model& out, std::string& error);
    // Reads an asset (a path inside assets/), cached by its full path: every renderer of the same
    // file shares one model. Null with a message in `error` when it cannot be read or is refused.
    static std::shared_ptr<const Model> Load(const std::string& assetPath, std::string& error);
    static void ClearCache();
};

// A model named in a data file (a ModelRenderer's "model"): read and checked with the scene or
// template that names it, so a missing or bad model refuses that file with one message at load.
struct ModelAsset {
    std::string path;
    std::shared_ptr<const Model> model; // null when unset
};

template <>
struct FieldTypeOf<ModelAsset> {
    static FieldType Make();
};

} // namespace dr

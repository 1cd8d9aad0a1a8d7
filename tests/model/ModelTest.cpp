// glTF models: which files are read and which refused (and why), the frame they come into, and the
// skinning math that poses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/data/Assets.h"
#include "engine/model/Model.h"
#include "engine/model/Skinning.h"
#include "tests/support/Rows.h"
#include "tests/support/TempAssets.h"

namespace dr::test {
namespace {

std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16 | unsigned(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16 | unsigned(uint8_t(bytes[i + 1])) << 8;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

template <class T> void Put(std::string& b, const T& v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); }

// A small skinned glTF file (JSON, buffer embedded): one triangle weighted to one joint of a chain
// of `joints` nodes, each one unit above its parent.
struct GltfSpec {
    int joints = 2;
    uint16_t vertexJoint = 1; // the joint every vertex is weighted to
    float weight = 1.f;
    bool externalBuffer = false;
    int chainAbove = 0;  // plain nodes in a chain above the first joint (the first a root)
    int flat = 0;        // plain root nodes besides, all named `flatName`
    std::string flatName = "Same";
};

std::string MakeGltf(const GltfSpec& s) {
    std::string buf;
    const float pos[9] = {0, 1, 0, 1, 1, 0, 0, 2, 0};
    for (float f : pos) Put(buf, f);
    const size_t jointsAt = buf.size();
    for (int v = 0; v < 3; ++v) {
        const uint16_t j[4] = {s.vertexJoint, 0, 0, 0};
        for (uint16_t x : j) Put(buf, x);
    }
    const size_t weightsAt = buf.size();
    for (int v = 0; v < 3; ++v) {
        const float w[4] = {s.weight, 0, 0, 0};
        for (float x : w) Put(buf, x);
    }
    const size_t ibmAt = buf.size();
    for (int j = 0; j < s.joints; ++j) {
        // Joint j sits at y = j: its inverse bind moves it back down.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(j), 0, 1};
        for (float x : m) Put(buf, x);
    }
    std::string nodes = R"({"name": "Mesh", "mesh": 0, "skin": 0})";
    std::string jointList;
    for (int j = 0; j < s.joints; ++j) {
        nodes += ", {\"name\": \"J" + std::to_string(j) + "\"" + (j > 0 ? ", \"translation\": [0, 1, 0]" : "") +
                 (j + 1 < s.joints ? ", \"children\": [" + std::to_string(j + 2) + "]" : "") + "}";
        jointList += (j ? ", " : "") + std::to_string(j + 1);
    }
    // Node indices: 0 the mesh, 1..joints the joint chain, then the chain above it, then the flat.
    std::string roots = "0, 1";
    if (s.chainAbove > 0) {
        const int first = s.joints + 1;
        roots = "0, " + std::to_string(first);
        for (int c = 0; c < s.chainAbove; ++c)
            nodes += ", {\"name\": \"C" + std::to_string(c) + "\", \"children\": [" +
                     std::to_string(c + 1 < s.chainAbove ? first + c + 1 : 1) + "]}";
    }
    for (int f = 0; f < s.flat; ++f) {
        nodes += ", {\"name\": \"" + s.flatName + "\"}";
        roots += ", " + std::to_string(s.joints + 1 + s.chainAbove + f);
    }
    const std::string uri = s.externalBuffer ? "skin.bin" : "data:application/octet-stream;base64," + Base64(buf);
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [)" + roots + R"(]}],
      "nodes": [)" + nodes + R"(],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}}]}],
      "skins": [{"joints": [)" + jointList + R"(], "inverseBindMatrices": 3}],
      "animations": [{"name": "Bend", "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}],
                      "samplers": [{"input": 4, "output": 5}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "VEC4"},
        {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
        {"bufferView": 3, "componentType": 5126, "count": )" + std::to_string(s.joints) + R"(, "type": "MAT4"},
        {"bufferView": 4, "componentType": 5126, "count": 2, "type": "SCALAR"},
        {"bufferView": 5, "componentType": 5126, "count": 2, "type": "VEC4"}],
      "bufferViews": [
        {"buffer": 0, "byteOffset": 0, "byteLength": 36},
        {"buffer": 0, "byteOffset": )" + std::to_string(jointsAt) + R"(, "byteLength": 24},
        {"buffer": 0, "byteOffset": )" + std::to_string(weightsAt) + R"(, "byteLength": 48},
        {"buffer": 0, "byteOffset": )" + std::to_string(ibmAt) + ", \"byteLength\": " + std::to_string(64 * s.joints) + R"(},
        {"buffer": 1, "byteOffset": 0, "byteLength": 8},
        {"buffer": 1, "byteOffset": 8, "byteLength": 32}],
      "buffers": [{"byteLength": )" + std::to_string(buf.size()) + ", \"uri\": \"" + uri + R"("},
                  {"byteLength": 40, "uri": "data:application/octet-stream;base64,)" + Base64([] {
               std::string b;
               const float keys[10] = {0, 1, 0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f};
               for (float f : keys) Put(b, f);
               return b;
           }()) + R"("}]})";
}

struct LoadCase {
    const char* name;
    const char* file;     // asset path to load
    std::string content;  // written there first unless empty
    const char* message;  // part of the error; nullptr: loads
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class ModelLoad : public ::testing::TestWithParam<LoadCase> {
protected:
    void SetUp() override { Model::ClearCache(); }
    void TearDown() override { Model::ClearCache(); }
};

TEST_P(ModelLoad, ReadsGoodFilesAndRefusesBadOnesWithAMessage) {
    const LoadCase& c = GetParam();
    TempAssets assets("darkroom-model");
    if (!c.content.empty()) assets.Write(c.file, c.content);
    std::string error;
    auto model = Model::Load(c.file, error);
    if (!c.message) {
        ASSERT_TRUE(model) << error;
        EXPECT_TRUE(model->Skinned());
        EXPECT_EQ(model->primitives.size(), 1u);
        return;
    }
    EXPECT_FALSE(model);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find(c.file), std::string::npos) << "names the file: " << error;
}

// The skinned file with `above` plain nodes chained above its joints and `flat` roots of one name.
std::string Nodes(int above, int flat) {
    GltfSpec s;
    s.chainAbove = above;
    s.flat = flat;
    return MakeGltf(s);
}

std::string TooManyJoints() {
    GltfSpec s;
    s.joints = Model::kMaxJoints + 1;
    return MakeGltf(s);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelLoad,
    ::testing::Values(
        LoadCase{"good skinned file", "models/Good.gltf", MakeGltf({}), nullptr},
        LoadCase{"missing", "models/Missing.glb", "", "Missing.glb"},
        LoadCase{"not gltf", "models/Text.glb", "just some words", "not a glTF file"},
        LoadCase{"broken json", "models/Broken.gltf", "{\"asset\": ", "not a readable glTF file"},
        LoadCase{"too many joints", "models/Many.gltf", TooManyJoints(), "at most 64 are supported"},
        LoadCase{"joint index out of range", "models/Far.gltf", MakeGltf({2, 5, 1.f, false}), "names joint 5 of a skin with 2 joints"},
        LoadCase{"no weight", "models/Weightless.gltf", MakeGltf({2, 1, 0.f, false}), "has no weight"},
        LoadCase{"external buffer", "models/External.gltf", MakeGltf({2, 1, 1.f, true}), "not a readable glTF file"},
        LoadCase{"leaves the assets folder", "../outside.glb", "", "climbs out"},
        // The node tree's limits: a chain above a joint as deep as allowed loads, one deeper does
        // not; a chain of 20,000 (650 MB of paths, and a stack overflow when its bones were
        // destroyed) is refused at once, as are more nodes than allowed (200,000 took 44 s).
        LoadCase{"chain as deep as allowed", "models/Deep.gltf", Nodes(Model::kMaxNodeDepth - 2, 0), nullptr},
        LoadCase{"chain one too deep", "models/Deeper.gltf", Nodes(Model::kMaxNodeDepth - 1, 0),
                 "lies 65 levels deep in the node tree; at most 64 are supported"},
        LoadCase{"chain of 20000", "models/Chain20k.gltf", Nodes(20000, 0), "the file has 20003 nodes"},
        LoadCase{"as many nodes as allowed", "models/Wide.gltf", Nodes(0, Model::kMaxNodes - 3), nullptr},
        LoadCase{"one node too many", "models/Wider.gltf", Nodes(0, Model::kMaxNodes - 2),
                 "the file has 4097 nodes; at most 4096 are supported"},
        LoadCase{"200000 nodes of one name", "models/Flat.gltf", Nodes(0, 200000), "the file has 200003 nodes"}),
    RowName());

// Sibling names are made unique, however many share one: each name once, the first kept.
TEST(ModelNodes, SiblingsOfOneNameGetNamesOfTheirOwn) {
    GltfSpec s;
    s.flat = Model::kMaxNodes - 3;
    Model m;
    std::string error;
    ASSERT_TRUE(Model::Parse(MakeGltf(s), "models/Same.gltf", m, error)) << error;
    std::set<std::string> names;
    for (const ModelNode& n : m.nodes)
        if (n.parent < 0) {
            EXPECT_TRUE(names.insert(n.name).second) << n.name << " twice among the roots";
        }
    EXPECT_EQ(names.size(), size_t(s.flat) + 2);
    EXPECT_TRUE(names.count("Same"));
    // Long names: the paths of a deep chain of them stay within their budget, or it is refused.
    GltfSpec deep;
    deep.chainAbove = Model::kMaxNodeDepth - 2;
    deep.flat = 0;
    std::string gltf = MakeGltf(deep);
    for (size_t at = gltf.find("\"C"); at != std::string::npos; at = gltf.find("\"C", at + 2))
        gltf.insert(at + 1, std::string(200000, 'x'));
    EXPECT_FALSE(Model::Parse(gltf, "models/Long.gltf", m, error));
    EXPECT_NE(error.find("paths longer than 4 MiB"), std::string::npos) << error.substr(0, 200);
}

TEST(ModelFrame, AJointChainComesInMirroredWithItsClip) {
    TempAssets assets("darkroom-model");
    assets.Write("models/Chain.gltf", MakeGltf({}));
    std::string error;
    auto model = Model::Load("models/Chain.gltf", error);
    ASSERT_TRUE(model) << error;
    // Nodes: parents first, paths from the roots, bones marked.
    const int j1 = model->FindNode("J1");
    ASSERT_GE(j1, 0);
    EXPECT_EQ(model->nodes[size_t(j1)].path, "J0/J1");
    EXPECT_TRUE(model->nodes[size_t(j1)].bone);
    EXPECT_FALSE(model->nodes[size_t(model->FindNode("Mesh"))].bone);
    // Gltf's (1, 1, 0) is on our left of the model's front: x is mirrored, and so is the winding.
    const MeshData& m = model->primitives[0].mesh;
    EXPECT_EQ(m.positions[1], Vec3(-1, 1, 0));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 2, 1}));
    // The clip: one rotation track on J1, 90 degrees about glTF's +Z, which is -Z here.
    const Clip* bend = model->FindClip("Bend");
    ASSERT_NE(bend, nullptr);
    EXPECT_FLOAT_EQ(bend->length, 1.f);
    EXPECT_TRUE(bend->loop);
    ASSERT_EQ(bend->tracks.size(), 1u);
    EXPECT_EQ(bend->tracks[0].path, "J0/J1");
    float q[4];
    bend->tracks[0].Sample(1.f, q);
    EXPECT_NEAR(q[2], -0.70710678f, 1e-6f);
    EXPECT_NEAR(q[3], 0.70710678f, 1e-6f);
}

// A two-joint chain built in code: joint 0 at the origin, joint 1 one unit up; vertices bound at
// rest, then posed.
Model Chain() {
    Model m;
    m.nodes.resize(2);
    m.nodes[0].name = m.nodes[0].path = "Root";
    m.nodes[1].name = "Tip";
    m.nodes[1].path = "Root/Tip";
    m.nodes[1].parent = 0;
    m.nodes[1].position = Vec3(0, 1, 0);
    m.skin.joints = {0, 1};
    m.skin.inverseBind = {Mat4(1.f), glm::inverse(Compose(Vec3(0, 1, 0), kIdentity, Vec3(1.f)))};
    return m;
}

struct PoseCase {
    const char* name;
    Quat rootRotation;
    Vec3 rootPosition;
    Quat tipRotation;
    glm::uvec4 joints;
    Vec4 weights;
    Vec3 bind;     // the vertex at rest
    Vec3 expected; // where the pose puts it
};
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class SkinPose : public ::testing::TestWithParam<PoseCase> {};

TEST_P(SkinPose, MovesVerticesWithTheirJoints) {
    const PoseCase& c = GetParam();
    const Model m = Chain();
    std::vector<Mat4> locals = RestLocals(m), nodes, joints;
    locals[0] = Compose(c.rootPosition, c.rootRotation, Vec3(1.f));
    locals[1] = Compose(Vec3(0, 1, 0), c.tipRotation, Vec3(1.f));
    ComputePose(m, locals, nodes, joints);
    const Vec3 p = SkinPosition(joints, c.joints, c.weights, c.bind);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
}

const Quat kQuarterZ = AngleAxis(90.f, Vec3(0, 0, 1)); // takes up (+Y) toward -X

INSTANTIATE_TEST_SUITE_P(
    Table, SkinPose,
    ::testing::Values(
        PoseCase{"rest pose leaves it", kIdentity, Vec3(0.f), kIdentity, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0}, {0, 2, 0}},
        PoseCase{"tip bent a quarter turn", kIdentity, Vec3(0.f), kQuarterZ, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0}, {-1, 1, 0}},
        PoseCase{"half on each joint", kIdentity, Vec3(0.f), kQuarterZ, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 2, 0}, {-0.5f, 1.5f, 0}},
        PoseCase{"root moved carries the tip", kIdentity, Vec3(2, 0, 3), kIdentity, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0}, {2, 2, 3}},
        PoseCase{"root turned turns the chain", AngleAxis(90.f, Vec3(0, 1, 0)), Vec3(0.f), kIdentity, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 1}, {1, 2, 0}},
        PoseCase{"both bent add up", kQuarterZ, Vec3(0.f), kQuarterZ, {1, 0, 0, 0}, {1, 0, 0, 0}, {0, 2, 0}, {-1, -1, 0}}),
    RowName());

// The shipped enemies: every vertex sits where the skin puts it at rest (bind matrices and node
// transforms agree after mirroring), the right hand is on the right, and the clips the enemy's
// state table plays are there.
TEST(ShippedModels, EnemiesRestInTheirBindPoseAndHaveTheirClips) {
    for (const char* file : {"models/Stalker.glb", "models/Twin.glb"}) {
        SCOPED_TRACE(file);
        std::string error;
        auto model = Model::Load(file, error);
        ASSERT_TRUE(model) << error;
        ASSERT_TRUE(model->Skinned());
        std::vector<Mat4> nodes, joints;
        ComputePose(*model, RestLocals(*model), nodes, joints);
        float worst = 0.f;
        for (const ModelPrimitive& p : model->primitives)
            for (size_t i = 0; i < p.mesh.positions.size(); ++i)
                worst = std::max(worst, glm::length(SkinPosition(joints, p.joints[i], p.weights[i], p.mesh.positions[i]) -
                                                    p.mesh.positions[i]));
        EXPECT_LT(worst, 1e-4f);
        const int right = model->FindNode("Hand.R"), left = model->FindNode("Hand.L"), head = model->FindNode("Head");
        ASSERT_TRUE(right >= 0 && left >= 0 && head >= 0);
        EXPECT_GT(nodes[size_t(right)][3].x, 0.1f) << "+X is the model's right";
        EXPECT_LT(nodes[size_t(left)][3].x, -0.1f);
        EXPECT_GT(nodes[size_t(head)][3].y, 1.4f) << "standing on its origin";
        for (const char* clip : {"Idle", "Walk", "Run", "Kill", "Folder", "Radio", "LookAround"})
            EXPECT_NE(model->FindClip(clip), nullptr) << clip;
        EXPECT_FLOAT_EQ(model->FindClip("Walk")->length, model->FindClip("Run")->length) << "blended gaits stay in step";
    }
}

// Model-space position of a node with a clip held at `time` (the clip's tracks over the rest pose).
Vec3 NodeAt(const Model& model, const Clip& clip, float time, int node) {
    std::vector<Mat4> locals = RestLocals(model), nodes, joints;
    std::vector<Vec3> pos(model.nodes.size()), scale(model.nodes.size());
    std::vector<Quat> rot(model.nodes.size());
    for (size_t i = 0; i < model.nodes.size(); ++i) {
        pos[i] = model.nodes[i].position;
        rot[i] = model.nodes[i].rotation;
        scale[i] = model.nodes[i].scale;
    }
    for (const ClipTrack& t : clip.tracks) {
        int n = -1;
        for (size_t i = 0; i < model.nodes.size(); ++i)
            if (model.nodes[i].path == t.path) n = int(i);
        if (n < 0) continue;
        float v[4] = {0, 0, 0, 1};
        t.Sample(time, v);
        if (t.property == ClipProperty::LocalPosition) pos[size_t(n)] = Vec3(v[0], v[1], v[2]);
        if (t.property == ClipProperty::LocalRotation) rot[size_t(n)] = glm::normalize(Quat(v[3], v[0], v[1], v[2]));
    }
    for (size_t i = 0; i < model.nodes.size(); ++i) locals[i] = Compose(pos[i], rot[i], scale[i]);
    ComputePose(model, locals, nodes, joints);
    return Vec3(nodes[size_t(node)][3]);
}

// The walking and running figures swing their arms against their legs: over a stride each hand
// travels well forward and back of the body (along the model's +Z, its front) and the two hands
// are on opposite sides at the turn.
TEST(ShippedModels, HandsSwingForwardAndBackInTheWalkAndTheRun) {
    struct Case {
        const char* clip;
        float swing; // scene units from the hand's most forward to its most backward place
    };
    for (const char* file : {"models/Stalker.glb", "models/Twin.glb", "models/PlayerBody.glb"})
        for (const Case& c : {Case{"Walk", 0.25f}, Case{"Run", 0.35f}}) {
            SCOPED_TRACE(std::string(file) + " " + c.clip);
            std::string error;
            auto model = Model::Load(file, error);
            ASSERT_TRUE(model) << error;
            const Clip* clip = model->FindClip(c.clip);
            ASSERT_NE(clip, nullptr);
            const int right = model->FindNode("Hand.R"), left = model->FindNode("Hand.L");
            float lo = 1e9f, hi = -1e9f;
            for (int k = 0; k <= 20; ++k) {
                const float z = NodeAt(*model, *clip, clip->length * float(k) / 20.f, right).z;
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            }
            EXPECT_GT(hi - lo, c.swing) << "the right hand's swing";
            // At the start of the stride the hands are at opposite ends of their swings.
            const float r0 = NodeAt(*model, *clip, 0.f, right).z, l0 = NodeAt(*model, *clip, 0.f, left).z;
            EXPECT_GT(std::abs(r0 - l0), c.swing * 0.8f) << "the hands swing against each other";
        }
}

// The player's body has the clips its state table (templates/level/Player.json) plays.
TEST(ShippedModels, ThePlayersBodyHasItsClips) {
    std::string error;
    auto model = Model::Load("models/PlayerBody.glb", error);
    ASSERT_TRUE(model) << error;
    ASSERT_TRUE(model->Skinned());
    for (const char* clip : {"Idle", "Walk", "WalkBack", "Run", "StrafeLeft", "StrafeRight", "CrouchIdle", "CrouchWalk", "CrouchBack"})
        EXPECT_NE(model->FindClip(clip), nullptr) << clip;
    EXPECT_FLOAT_EQ(model->FindClip("Walk")->length, model->FindClip("WalkBack")->length) << "blended gaits stay in step";
    EXPECT_FLOAT_EQ(model->FindClip("Walk")->length, model->FindClip("Run")->length);
    EXPECT_FLOAT_EQ(model->FindClip("CrouchWalk")->length, model->FindClip("CrouchBack")->length);
}

// The furniture: unskinned, standing on its origin, and cheap to draw (one primitive per
// material, at most three).
TEST(ShippedModels, FurnitureStandsOnItsOriginAndDrawsInAFewCalls) {
    for (const char* name : {"Desk", "Chair", "Shelf", "Box", "FilingCabinet", "KitchenCounter", "Monitor", "Torch", "Folder"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto model = Model::Load(std::string("models/") + name + ".glb", error);
        ASSERT_TRUE(model) << error;
        EXPECT_FALSE(model->Skinned());
        EXPECT_TRUE(model->clips.empty());
        EXPECT_LE(model->primitives.size(), 3u);
        EXPECT_EQ(model->primitives.size(), model->materials.size());
        Vec3 lo(1e9f), hi(-1e9f);
        for (const ModelPrimitive& p : model->primitives)
            for (const Vec3& v : p.mesh.positions) {
                lo = glm::min(lo, v);
                hi = glm::max(hi, v);
            }
        if (std::string(name) != "Torch" && std::string(name) != "Folder") {
            EXPECT_NEAR(lo.y, 0.f, 1e-3f) << "on the floor";
            EXPECT_GT(hi.y, 0.3f);
            EXPECT_LT(hi.y, 2.f);
        }
    }
}

} // namespace
} // namespace dr::test

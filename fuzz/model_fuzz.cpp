// glTF models: read arbitrary bytes as a .glb / .gltf file and pose what was read, every clip
// sampled into its nodes and the skin's joint matrices computed from them.
#include "engine/model/Model.h"
#include "engine/model/Skinning.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dr::fuzz::QuietLog();
    dr::Model model;
    std::string error;
    if (!dr::Model::Parse(dr::fuzz::Text(data, size), "models/Fuzz.glb", model, error)) return 0;
    std::vector<dr::Mat4> locals = dr::RestLocals(model), nodes, joints;
    float out[4];
    for (const auto& clip : model.clips)
        for (const dr::ClipTrack& track : clip->tracks) track.Sample(clip->length * 0.5f, out);
    dr::ComputePose(model, locals, nodes, joints);
    for (const dr::ModelPrimitive& p : model.primitives)
        for (size_t i = 0; i < p.joints.size() && i < 64; ++i) dr::SkinPosition(joints, p.joints[i], p.weights[i], p.mesh.positions[i]);
    return 0;
}

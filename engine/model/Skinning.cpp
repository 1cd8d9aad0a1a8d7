/*
 * Turns local matrices per node into joint matrices and blends those for single vertices;
 * RestLocals supplies the locals of the unanimated pose, and the joints ComputePose fills are what
 * SkinPosition and SkinNormal take.
 */
#include "engine/model/Skinning.h"

namespace dr {

void ComputePose(const Model& model, const std::vector<Mat4>& locals, std::vector<Mat4>& nodeSpace,
                 std::vector<Mat4>& joints) {
    const size_t n = model.nodes.size();
    nodeSpace.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // A node past the end of locals counts as identity, so it sits exactly on its parent.
        const Mat4& local = i < locals.size() ? locals[i] : Mat4(1.f);
        const int parent = model.nodes[i].parent;
        nodeSpace[i] = parent >= 0 ? nodeSpace[size_t(parent)] * local : local;
    }
    const size_t count = model.skin.joints.size();
    joints.resize(count);
    for (size_t j = 0; j < count; ++j)
        joints[j] = nodeSpace[size_t(model.skin.joints[j])] * model.skin.inverseBind[j];
}

std::vector<Mat4> RestLocals(const Model& model) {
    std::vector<Mat4> out;
    out.reserve(model.nodes.size());
    for (const ModelNode& node : model.nodes) out.push_back(Compose(node.position, node.rotation, node.scale));
    return out;
}

namespace {
// Weights are not rescaled: 0.75 and 0.25 give 0.75 * A + 0.25 * B, and an out-of-range index just
// drops its share.
Mat4 Blend(const std::vector<Mat4>& joints, const glm::uvec4& index, const Vec4& weight) {
    Mat4 m(0.f);
    for (int k = 0; k < 4; ++k)
        if (weight[k] != 0.f && index[k] < joints.size()) m += joints[index[k]] * weight[k];
    return m;
}
} // namespace

Vec3 SkinPosition(const std::vector<Mat4>& joints, const glm::uvec4& index, const Vec4& weight, const Vec3& p) {
    return Vec3(Blend(joints, index, weight) * Vec4(p, 1.f));
}

Vec3 SkinNormal(const std::vector<Mat4>& joints, const glm::uvec4& index, const Vec4& weight, const Vec3& n) {
    // The mat3 leaves out translation, which must not bend a direction.
    return SafeNormalize(glm::mat3(Blend(joints, index, weight)) * n);
}

} // namespace dr

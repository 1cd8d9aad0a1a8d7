#pragma once
// The CPU side of skinning: a pose of the model's nodes turned into the joint matrices the
// skinned vertex shader (assets/shaders/skinned.vert) blends, and the same blend for one vertex
// (what the shader does, for tests and picking).
#include <vector>

#include "engine/math/Math.h"
#include "engine/model/Model.h"

namespace dr {

// nodeSpace[i] = nodeSpace[parent] * locals[i] (model space of each node; nodes are ordered
// parents first), then joints[j] = nodeSpace[skin.joints[j]] * skin.inverseBind[j]. `locals`
// holds one local matrix per node. The outputs are resized to fit.
void ComputePose(const Model& model, const std::vector<Mat4>& locals, std::vector<Mat4>& nodeSpace,
                 std::vector<Mat4>& joints);
// The rest pose's local matrix of every node.
std::vector<Mat4> RestLocals(const Model& model);

// A bind-space position / normal moved by up to four weighted joints.
Vec3 SkinPosition(const std::vector<Mat4>& joints, const glm::uvec4& index, const Vec4& weight, const Vec3& p);
Vec3 SkinNormal(const std::vector<Mat4>& joints, const glm::uvec4& index, const Vec4& weight, const Vec3& n);

} // namespace dr

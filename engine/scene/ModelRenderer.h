#pragma once
// glTF models on scene objects (engine/model/Model.h), skinned on the GPU.
//
// ModelRenderer draws its model on its object, moved by `offset`, `rotation` and `scale`. A
// skinned model also gets bone objects: on creation a child "Model" (at the offset) with one
// object per bone node under it, named as in the file ("Model/Stalker/Hips/Spine"), and the
// model's animations are added to the ClipPlayer on the object or its nearest ancestor, so the
// usual clip players and Animator states (blends, cross-fades, parameters) move the bones. Each
// frame after animation (the SkinSystem, step 5, before audio) the bones' pose becomes the joint
// matrices the skinned vertex stage blends, and every BoneAttachment moves to its bone, so
// objects under it (a torch in a hand) follow. Headless runs pose and attach too; only drawing
// needs a renderer.
//
// Designer fields:
//   model      the asset path of a .glb ("models/Stalker.glb"); a missing or bad file refuses
//              the scene as it loads
//   offset, rotation, scale   where the model's origin sits on the object (local scene units,
//              Euler degrees, a uniform factor)
//   onceClips  names of the model's clips that play once and hold their last pose ("Kill");
//              the others loop
//   isStatic   the object never moves (furniture): an unskinned model's opaque primitives join
//              the static batches (RenderSystem.h), so a room of props costs a few draw calls
//   sprite     a picture from assets/sprites ("picture1") drawn as the colour texture of the
//              primitives of material `spriteMaterial`, through their texture coordinates (the
//              picture card's photograph); empty: none, the model's own colours only
//   spriteMaterial   the name of the model's material that takes `sprite` ("Photo"); empty:
//              every primitive
//
// BoneAttachment puts its object on a bone of the nearest ModelRenderer on an ancestor each frame:
//   bone       the bone node's name ("Hand.R"); a name the model has not is logged once
//   offset, rotation   the object's place in the bone's frame (scene units, Euler degrees)
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/math/Math.h"
#include "engine/model/Model.h"

namespace dr {

template <class T> class ClassBuilder;

class ModelRenderer : public Component {
public:
    ModelAsset model;
    Vec3 offset{0.f};
    Vec3 rotation{0.f};
    float scale = 1.f;
    std::vector<std::string> onceClips;
    bool isStatic = false;
    std::string sprite;
    std::string spriteMaterial;

    void OnCreate() override;
    static void Describe(ClassBuilder<ModelRenderer>& c);

    // The bone objects' current pose into the node and joint matrices (the SkinSystem calls it
    // after animation; tests may call it directly).
    void UpdatePose();
    // Model space -> world: the object's transform with offset, rotation and scale.
    Mat4 ModelToWorld() const;
    // Joint matrices of the last pose (model space), one per skin joint; empty when not skinned.
    const std::vector<Mat4>& Joints() const { return m_joints; }
    // Model-space transform of each node in the last pose (the rest pose before the first).
    const std::vector<Mat4>& NodeSpace() const { return m_nodeSpace; }
    // Model-space bounds of the last pose (skinned: its joints, padded), for culling.
    Vec3 PoseMin() const { return m_min; }
    Vec3 PoseMax() const { return m_max; }
    // The bone object of a node name (null when there is none or before creation).
    Object* Bone(const std::string& name) const;

private:
    void MakeBones();
    Ref<Object> m_holder;
    std::vector<Ref<Object>> m_bones; // per node; empty refs for nodes without a bone object
    std::vector<Mat4> m_locals, m_nodeSpace, m_joints;
    Vec3 m_min{0.f}, m_max{0.f};
    bool m_made = false;
};

class BoneAttachment : public Component {
public:
    std::string bone;
    Vec3 offset{0.f};
    Vec3 rotation{0.f};

    void OnCreate() override;
    // Moves the object onto its bone's current pose (the SkinSystem calls it after posing).
    void Follow();
    static void Describe(ClassBuilder<BoneAttachment>& c);

private:
    Ref<ModelRenderer> m_renderer;
    int m_node = -2; // -2: not looked up yet; -1: no such bone
};

// Step 5, after the AnimSystem: poses every live ModelRenderer, then moves every live
// BoneAttachment. Components add themselves when created.
class SkinSystem : public SceneSystem {
public:
    explicit SkinSystem(Scene&) {}
    int Order() const override { return 15; }
    void OnLate() override;
    void Add(ModelRenderer* r) { m_renderers.emplace_back(r); }
    void Add(BoneAttachment* a) { m_attachments.emplace_back(a); }

private:
    std::vector<Ref<ModelRenderer>> m_renderers;
    std::vector<Ref<BoneAttachment>> m_attachments;
};

} // namespace dr

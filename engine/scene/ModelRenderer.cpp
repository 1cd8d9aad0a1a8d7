/*
 * Shows a model on a scene object and, when the model is skinned, turns its bones into child
 * objects that clips can move. MakeBones builds them and hands the clips to a ClipPlayer;
 * UpdatePose reads their local transforms back and computes the node and joint matrices.
 * BoneAttachment uses the node matrices to carry its object along with a bone. SkinSystem updates
 * renderers before attachments, so that an attachment follows this frame's pose.
 */
#include "engine/scene/ModelRenderer.h"

#include <algorithm>
#include <unordered_map>

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/data/FieldCodec.h"
#include "engine/model/Skinning.h"

namespace dr {

namespace {
// The play-once version of a model's clip, shared by every renderer that asks for it (a scene of
// a thousand enemies holds one copy of their Kill clip, not a thousand). Kept while someone
// plays it; the original is remembered weakly, so a model read anew never gets a stale copy.
std::shared_ptr<const Clip> OnceClip(const std::shared_ptr<const Clip>& clip) {
    struct Kept {
        std::weak_ptr<const Clip> original, once;
    };
    static std::unordered_map<const Clip*, Kept> kept;
    Kept& k = kept[clip.get()];
    // The key is a bare address, which a new clip can take over once the old one is freed;
    // comparing with the remembered original tells the two apart.
    if (k.original.lock() == clip)
        if (auto once = k.once.lock()) return once;
    // The model's clip is shared and const, so the loop flag is changed on a copy.
    auto once = std::make_shared<Clip>(*clip);
    once->loop = false;
    k.original = clip;
    k.once = once;
    // Entries outlast their clips, so past 256 the dead ones are swept out. The entry just stored
    // survives, as `once` still holds its copy.
    if (kept.size() > 256) std::erase_if(kept, [](const auto& e) { return e.second.once.expired(); });
    return once;
}
} // namespace

void ModelRenderer::Describe(ClassBuilder<ModelRenderer>& c) {
    c.Field("model", &ModelRenderer::model);
    c.Field("offset", &ModelRenderer::offset);
    c.Field("rotation", &ModelRenderer::rotation);
    c.Field("scale", &ModelRenderer::scale);
    c.Field("onceClips", &ModelRenderer::onceClips);
    c.Field("isStatic", &ModelRenderer::isStatic);
    c.Field("sprite", &ModelRenderer::sprite, AssetName{AssetKind::Sprite, true});
    c.Field("spriteMaterial", &ModelRenderer::spriteMaterial);
}

// Bones come first because UpdatePose reads them. This is also where an unskinned model gets its
// pose: OnLate updates skinned ones only.
void ModelRenderer::OnCreate() {
    GetScene().System<SkinSystem>().Add(this);
    MakeBones();
    UpdatePose();
}

// Builds at most once, but m_made is set only when there is a model, so a call made too early does
// not block a later one.
void ModelRenderer::MakeBones() {
    if (m_made || !model.model) return;
    m_made = true;
    const Model& m = *model.model;
    if (!m.Skinned()) return;
    Object* holder = GetScene().CreateObject("Model", &GetObject());
    holder->SetLocalPosition(offset);
    holder->SetLocalRotation(FromEuler(rotation));
    holder->SetLocalScale(Vec3(scale));
    m_holder.Reset(holder);
    // One slot per node, not per bone, so that the same index fits the model's nodes, m_locals and
    // m_bones; nodes that are not bones keep an empty slot.
    m_bones.resize(m.nodes.size());
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        if (!n.bone) continue;
        // Relies on parents standing before their children in `nodes`. A bone whose parent node
        // has no object is skipped.
        Object* parent = n.parent >= 0 ? m_bones[size_t(n.parent)].Get() : holder;
        if (!parent) continue;
        Object* bone = GetScene().CreateObject(n.name, parent);
        bone->SetLocalPosition(n.position);
        bone->SetLocalRotation(n.rotation);
        bone->SetLocalScale(n.scale);
        bone->SetLayer(GetObject().Layer());
        m_bones[i].Reset(bone);
    }
    // The clips go to the clip player that will play them, with the path down to the bones.
    ClipPlayer* player = GetComponentInParent<ClipPlayer>();
    if (!player) {
        if (!m.clips.empty())
            Log::Warning("ModelRenderer on '" + GetObject().Path() + "': no ClipPlayer on the object or above it; '" +
                         model.path + "' stays in its rest pose");
        return;
    }
    // Built from the holder upwards, leaving out the player's own object: with the player on
    // "Root" and this renderer on its child "Enemy", the prefix is "Enemy/Model/".
    std::string prefix;
    for (const Object* o = holder; o && o != &player->GetObject(); o = o->Parent()) prefix = o->Name() + "/" + prefix;
    for (const auto& clip : m.clips) {
        std::shared_ptr<const Clip> c = clip;
        if (std::find(onceClips.begin(), onceClips.end(), clip->name) != onceClips.end()) {
            c = OnceClip(clip);
        }
        player->AddClip(std::move(c), prefix);
    }
}

// The holder already carries offset, rotation and scale, so they are composed in only when there
// is no holder.
Mat4 ModelRenderer::ModelToWorld() const {
    if (const Object* h = m_holder.Get()) return h->LocalToWorld();
    return GetObject().LocalToWorld() * Compose(offset, FromEuler(rotation), Vec3(scale));
}

// Null for an unknown name, for a node that is not a bone and for an unskinned model, whose
// m_bones stays empty.
Object* ModelRenderer::Bone(const std::string& name) const {
    if (!model.model) return nullptr;
    const int i = model.model->FindNode(name);
    return i >= 0 && size_t(i) < m_bones.size() ? m_bones[size_t(i)].Get() : nullptr;
}

void ModelRenderer::UpdatePose() {
    if (!model.model) return;
    const Model& m = *model.model;
    // Starts from the rest pose; below, only nodes with a bone object are overwritten, and the
    // others keep what m_locals held.
    if (m_locals.size() != m.nodes.size()) m_locals = RestLocals(m);
    for (size_t i = 0; i < m_bones.size(); ++i)
        if (const Object* b = m_bones[i].Get()) m_locals[i] = Compose(b->LocalPosition(), b->LocalRotation(), b->LocalScale());
    ComputePose(m, m_locals, m_nodeSpace, m_joints);
    if (!m.Skinned()) return;
    // Bounds from the joints, padded for the flesh around them.
    m_min = Vec3(1e30f);
    m_max = Vec3(-1e30f);
    for (int j : m.skin.joints) {
        // Column 3 of the matrix is the joint's position. Joints from y = 0 to 1.7 give bounds
        // from -0.35 to 2.05 after the padding.
        const Vec3 p(m_nodeSpace[size_t(j)][3]);
        m_min = glm::min(m_min, p);
        m_max = glm::max(m_max, p);
    }
    m_min -= Vec3(0.35f);
    m_max += Vec3(0.35f);
}

void BoneAttachment::Describe(ClassBuilder<BoneAttachment>& c) {
    c.Field("bone", &BoneAttachment::bone);
    c.Field("offset", &BoneAttachment::offset);
    c.Field("rotation", &BoneAttachment::rotation);
}

void BoneAttachment::OnCreate() { GetScene().System<SkinSystem>().Add(this); }

// Caches the renderer and the node index. In m_node, -2 means not looked up yet and any other
// negative value not found, so a wrong bone name is warned about once and not every frame.
void BoneAttachment::Follow() {
    ModelRenderer* r = m_renderer.Get();
    if (!r) {
        const Object* parent = GetObject().Parent();
        // The search starts at the parent, so a ModelRenderer on this same object is not taken.
        r = parent ? parent->GetComponentInParent<ModelRenderer>() : nullptr;
        if (!r) return;
        m_renderer.Reset(r);
        // The old index belonged to another model, so the name is looked up again.
        m_node = -2;
    }
    if (!r->model.model || r->NodeSpace().empty()) return;
    if (m_node == -2) {
        m_node = r->model.model->FindNode(bone);
        if (m_node < 0)
            Log::Warning("BoneAttachment on '" + GetObject().Path() + "': the model '" + r->model.path +
                         "' has no bone named '" + bone + "'");
    }
    if (m_node < 0 || size_t(m_node) >= r->NodeSpace().size()) return;
    // Read from the right: the offset in the bone's axes, then the bone's place in the model, then
    // the model's in the world.
    const Mat4 world = r->ModelToWorld() * r->NodeSpace()[size_t(m_node)] * Compose(offset, FromEuler(rotation), Vec3(1.f));
    // Scale is taken out of the axes, as a quaternion can only be made from a pure rotation; the
    // object keeps its own scale.
    const glm::mat3 basis(SafeNormalize(Vec3(world[0])), SafeNormalize(Vec3(world[1])), SafeNormalize(Vec3(world[2])));
    GetObject().SetPosition(Vec3(world[3]));
    GetObject().SetRotation(glm::normalize(glm::quat_cast(basis)));
}

// References to destroyed components are dropped first. A renderer that is not live keeps its last
// pose.
void SkinSystem::OnLate() {
    std::erase_if(m_renderers, [](const Ref<ModelRenderer>& r) { return !r; });
    std::erase_if(m_attachments, [](const Ref<BoneAttachment>& a) { return !a; });
    for (auto& r : m_renderers)
        if (ModelRenderer* m = r.Get(); m && m->IsLive() && m->model.model && m->model.model->Skinned()) m->UpdatePose();
    for (auto& a : m_attachments)
        if (BoneAttachment* b = a.Get(); b && b->IsLive()) b->Follow();
}

} // namespace dr

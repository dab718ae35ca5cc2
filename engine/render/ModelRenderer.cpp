/*
 * Draws model assets in three ways. ModelRenderer lists the primitives of a whole model or of one
 * node. ModelInstance builds a tree of child objects on waking, giving each node with a mesh a
 * ModelRenderer whose node path leads Pieces() back to it. SkinnedModelRenderer matches the first
 * skin to a rig once per model, caches the joint names and inverse bind matrices, and combines
 * them with the current bone transforms whenever BoneMatrices() is called.
 */
#include "engine/render/ModelRenderer.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Rig.h"
#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace nw {

// The returned pieces point into the model's own primitives, so they must not outlive the model.
// Nodes without a valid mesh index and primitives without positions or indices are left out.
std::vector<ModelRenderer::Piece> ModelRenderer::Pieces() const {
    std::vector<Piece> out;
    const Model* m = model.get();
    if (!m) return out;
    auto add = [&](int nodeIndex, const Matrix4x4& local) {
        const ModelNode& n = m->nodes[static_cast<size_t>(nodeIndex)];
        if (n.mesh < 0 || n.mesh >= static_cast<int>(m->meshes.size())) return;
        for (const ModelPrimitive& p : m->meshes[static_cast<size_t>(n.mesh)].primitives)
            if (!p.positions.empty() && !p.indices.empty()) out.push_back({&p, local});
    };
    if (node.empty()) {
        // For the whole model, each node's matrix places its mesh relative to this object.
        for (int i = 0; i < static_cast<int>(m->nodes.size()); ++i) add(i, m->NodeMatrix(i));
    } else if (int i = m->FindNodePath(node); i >= 0 || (i = m->FindNode(node)) >= 0) {
        // The path is tried before the plain name. The placement is identity because this object's
        // own transform stands in for the node's.
        add(i, Matrix4x4::Identity());
    }
    return out;
}

Bounds ModelRenderer::worldBounds() const {
    const Matrix4x4 world = transform()->localToWorldMatrix();
    bool any = false;
    // With nothing to draw, the result is a zero-size box at this object's position.
    Bounds out(world.MultiplyPoint3x4(Vector3::zero()), Vector3::zero());
    for (const Piece& piece : Pieces()) {
        const Matrix4x4 m = world * piece.local;
        const Vector3 lo = piece.primitive->boundsMin, hi = piece.primitive->boundsMax;
        for (int i = 0; i < 8; ++i) {
            const Vector3 c = m.MultiplyPoint3x4(Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
            // The first corner replaces that fallback box, so the object's origin does not stretch
            // the bounds when the mesh lies away from it.
            if (!any) out = Bounds(c, Vector3::zero());
            else out.Encapsulate(c);
            any = true;
        }
    }
    return out;
}

void ModelInstance::Awake() {
    const Model* m = model.get();
    if (!m) return;
    // A copy of an expanded object already carries its parts.
    for (int i = 0; i < transform()->childCount(); ++i)
        if (auto* r = transform()->GetChild(i)->gameObject()->GetComponent<ModelRenderer>(); r && r->model.get() == m) return;
    // A model that lists no roots gets them from its nodes: those with a negative parent index.
    std::vector<int> roots = m->roots;
    if (roots.empty())
        for (int i = 0; i < static_cast<int>(m->nodes.size()); ++i)
            if (m->nodes[static_cast<size_t>(i)].parent < 0) roots.push_back(i);
    // A lambda cannot name itself, so it receives itself as `self` in order to recurse. The depth
    // limit ends the descent even if the child lists form a loop.
    auto build = [&](auto&& self, int index, Transform* parent, int depth) -> void {
        if (depth > 64) return;
        const ModelNode& n = m->nodes[static_cast<size_t>(index)];
        GameObject* go = GameObject::Create(n.name.empty() ? "Node" : n.name, gameObject()->scene());
        go->SetLayer(gameObject()->layer());
        go->transform()->SetParent(parent, false);
        // The node's placement is set as local values after parenting, so it is relative to the
        // parent node's object.
        go->transform()->SetLocalPosition(n.position);
        go->transform()->SetLocalRotation(n.rotation);
        go->transform()->SetLocalScale(n.scale);
        if (n.mesh >= 0) {
            auto* r = go->AddComponent<ModelRenderer>();
            r->model = model;
            // Storing the path rather than the name keeps nodes that share a name apart when
            // Pieces() looks this one up.
            r->node = m->NodePath(index);
            r->color = color;
            r->castShadows = castShadows;
            r->receiveShadows = receiveShadows;
        }
        for (int c : n.children)
            if (c >= 0 && c < static_cast<int>(m->nodes.size())) self(self, c, go->transform(), depth + 1);
    };
    for (int r : roots)
        if (r >= 0 && r < static_cast<int>(m->nodes.size())) build(build, r, transform(), 0);
}

// Walks all descendants depth first with an explicit stack, skipping this object itself. Children
// are popped in reverse order, so among equal names the match under the last child is found first.
GameObject* ModelInstance::FindPart(std::string_view name) const {
    std::vector<Transform*> open{transform()};
    while (!open.empty()) {
        Transform* t = open.back();
        open.pop_back();
        if (t != transform() && t->gameObject()->name() == name) return t->gameObject();
        for (int i = 0; i < t->childCount(); ++i) open.push_back(t->GetChild(i));
    }
    return nullptr;
}

void SkinnedModelRenderer::Bind() const {
    // A failed attempt is remembered like a successful one, so calling Binds() every frame neither
    // repeats the work nor logs the error again until the model pointer changes.
    if (bindTried_ && boundModel_ == model.get()) return;
    bindTried_ = true;
    bound_ = false;
    boundModel_ = model.get();
    inverseBind_.clear();
    jointNames_.clear();
    const Model* m = model.get();
    if (!m || m->skins.empty()) {
        bindError_ = m ? m->file + ": has no skin" : "no model";
        if (m) Log::Error("SkinnedModelRenderer on " + gameObject()->name() + ": " + bindError_);
        return;
    }
    const RigDefinition* definition = rig.get();
    // The rig is looked for in order: this component's own, then the Animator's, then the one
    // named by the Animator's controller.
    if (!definition)
        if (const auto* animator = gameObject()->GetComponent<Animator>()) {
            definition = animator->rig().get();
            if (!definition && animator->controller()) definition = animator->controller()->rig.get();
        }
    if (!definition) {
        bindError_ = m->file + ": no rig to bind its skin to";
        Log::Error("SkinnedModelRenderer on " + gameObject()->name() + ": " + bindError_);
        return;
    }
    std::vector<int> boneIndex;
    // Skin 0 is the one bound here, which is why SkinnedPrimitives() accepts only nodes that use
    // skin 0.
    if (!BindSkinToRig(*m, 0, *definition, inverseBind_, boneIndex, bindError_)) {
        Log::Error("SkinnedModelRenderer on " + gameObject()->name() + ": " + bindError_);
        inverseBind_.clear();
        return;
    }
    // Names are stored in joint order, so one index `j` addresses both jointNames_ and
    // inverseBind_ in BoneMatrices().
    for (int b : boneIndex) jointNames_.push_back(definition->boneNames[static_cast<size_t>(b)]);
    bindError_.clear();
    bound_ = true;
}

bool SkinnedModelRenderer::Binds() const {
    Bind();
    return bound_;
}

bool SkinnedModelRenderer::BoneMatrices(std::vector<Matrix4x4>& out) const {
    out.clear();
    if (!Binds()) return false;
    auto* animator = gameObject()->GetComponent<Animator>();
    // Read right to left, the product below takes a vertex from model space into the bone's space,
    // out to the world by the bone's current placement, then into this object's space.
    const Matrix4x4 toRoot = transform()->localToWorldMatrix().inverse();
    for (size_t j = 0; j < jointNames_.size(); ++j) {
        Transform* bone = animator ? animator->FindBone(jointNames_[j]) : nullptr;
        // A bone game code removed keeps its rest placement.
        out.push_back(bone ? toRoot * bone->localToWorldMatrix() * inverseBind_[j] : Matrix4x4::Identity());
    }
    return true;
}

std::vector<const ModelPrimitive*> SkinnedModelRenderer::SkinnedPrimitives() const {
    std::vector<const ModelPrimitive*> out;
    const Model* m = model.get();
    if (!m) return out;
    for (const ModelNode& n : m->nodes) {
        // Nodes with another skin or without a valid mesh are passed over, since the matrices from
        // BoneMatrices() match skin 0 alone.
        if (n.mesh < 0 || n.skin != 0 || n.mesh >= static_cast<int>(m->meshes.size())) continue;
        for (const ModelPrimitive& p : m->meshes[static_cast<size_t>(n.mesh)].primitives)
            if (p.skinned() && !p.indices.empty()) out.push_back(&p);
    }
    return out;
}

NW_REGISTER_COMPONENT(SkinnedModelRenderer, Component) {
    t.Field("model", &SkinnedModelRenderer::model);
    t.Field("rig", &SkinnedModelRenderer::rig);
    t.Field("color", &SkinnedModelRenderer::color);
    t.Field("receiveShadows", &SkinnedModelRenderer::receiveShadows);
}

NW_REGISTER_COMPONENT(ModelInstance, Component) {
    t.Field("model", &ModelInstance::model);
    t.Field("color", &ModelInstance::color);
    t.Field("castShadows", &ModelInstance::castShadows);
    t.Field("receiveShadows", &ModelInstance::receiveShadows);
}

NW_REGISTER_COMPONENT(ModelRenderer, Component) {
    t.Field("model", &ModelRenderer::model);
    t.Field("node", &ModelRenderer::node);
    t.Field("color", &ModelRenderer::color);
    t.Field("castShadows", &ModelRenderer::castShadows);
    t.Field("receiveShadows", &ModelRenderer::receiveShadows);
}

}  // namespace nw

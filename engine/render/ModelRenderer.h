#pragma once
// Draws a model asset's meshes (content/models/*.glb) with their materials: albedo, normal and
// roughness maps lit by the scene's lights and the torch's shadow map, fog over them. With
// `node` empty the whole model is drawn in its own layout; with a node name only that node's
// mesh is drawn at this object's placement (one object per moving part: a drawer, a door leaf).
// A model file that cannot be read loads as the magenta placeholder box, its error logged with
// the file's name, so a broken asset shows on screen and never stops the scene.
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/anim/Rig.h"
#include "engine/model/Model.h"
#include "engine/physics/Bounds.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"

namespace nw {

class ModelRenderer : public Component {
public:
    AssetRef<Model> model;
    std::string node;       // empty: every node of the model
    Color color = Color::white();  // tint over the model's own colours
    bool castShadows = true;
    bool receiveShadows = true;

    // One thing to draw: a primitive and where it goes relative to this object.
    struct Piece {
        const ModelPrimitive* primitive = nullptr;
        Matrix4x4 local;  // node placement in this object's space
    };
    // What this renderer draws; empty without a model or when `node` names nothing in it.
    std::vector<Piece> Pieces() const;
    Bounds worldBounds() const;
};

// Expands a model into objects when it wakes: one child object per node of the model, placed
// as in the file, each node with a mesh drawn by its own ModelRenderer. Moving one of them
// (a drawer, a door leaf, a locker door) moves that part alone. Name it in a scene or a
// template: {"type": "ModelInstance", "fields": {"model": {"asset": "content/models/cabinet.glb"}}}.
class ModelInstance : public Component {
public:
    AssetRef<Model> model;
    Color color = Color::white();
    bool castShadows = true;
    bool receiveShadows = true;

    void Awake() override;
    // The part object made for the node of that name, or null.
    GameObject* FindPart(std::string_view nodeName) const;
};

// A figure's skinned model drawn with the bone placements of the rig this object's Animator
// drives (GPU skinning, at most kMaxSkinJoints bones a skin). The skin's joints are bound by
// name to the rig's bones; a skin that does not bind (a name the rig lacks, too many joints)
// logs an error naming the file once and draws nothing, and the rig's bone boxes then stay
// on screen in its place. While the skin binds, the bone boxes are not made (they remain a
// debug view: RigBone boxes on a rig without a skinned model).
class SkinnedModelRenderer : public Component {
public:
    AssetRef<Model> model;
    AssetRef<RigDefinition> rig;  // none: the rig of the Animator on this object
    Color color = Color::white();
    bool receiveShadows = true;

    // The skin's bone matrices now (model space to this object's space), one per joint; false
    // when the skin does not bind.
    bool BoneMatrices(std::vector<Matrix4x4>& out) const;
    bool Binds() const;
    const std::string& bindError() const { return bindError_; }
    // The model's skinned primitives, with the skin they use.
    std::vector<const ModelPrimitive*> SkinnedPrimitives() const;

private:
    void Bind() const;
    mutable bool bindTried_ = false, bound_ = false;
    mutable const Model* boundModel_ = nullptr;
    mutable std::string bindError_;
    mutable std::vector<Matrix4x4> inverseBind_;
    mutable std::vector<std::string> jointNames_;
};

}  // namespace nw

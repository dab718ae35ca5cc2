// Procedural rigs (zombies, the doctor, the dog, the first-person arms) are drawn as the boxes
// their bones carry: each bone that has a box and nothing to draw it gets a MeshRenderer with
// that box. It runs in every mode, headless too, so a run's state does not depend on whether
// anything is drawn. A rig whose figure is drawn by a SkinnedModelRenderer that binds gets no
// boxes: they stay a debug view of rigs without a model.
#include "engine/anim/Rig.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"

namespace nw {

namespace {
class RigBoneBoxes : public EngineSystem {
public:
    void LateUpdate() override {
        std::vector<RigBone*> bare;
        const TypeInfo& renderer = detail::ComponentTypeOf<MeshRenderer>();
        for (RigBone* bone : FindObjectsOfType<RigBone>()) {
            GameObject* go = bone->gameObject();
            if (!bare.empty() && bare.back()->gameObject() == go) continue;  // one box per object
            if (go->GetComponent(renderer)) continue;
            // A rig drawn by its skinned model needs no boxes (unless the skin failed to bind).
            const auto* skinned = go->GetComponentInParent<SkinnedModelRenderer>();
            if (!skinned || !skinned->Binds()) bare.push_back(bone);
        }
        for (RigBone* bone : bare) {
            const Vector3 s = bone->boxSize;
            if (s.x <= 1e-4f || s.y <= 1e-4f || s.z <= 1e-4f) continue;  // pivots and roots carry no box
            auto* r = bone->gameObject()->AddComponent<MeshRenderer>();
            if (!r) continue;
            MeshPart part;
            part.shape = PrimitiveType::Box;
            part.position = bone->boxCenter;
            part.scale = s;
            r->parts = {part};
            r->material.color = bone->color;
        }
    }
};
}  // namespace

NW_REGISTER_SYSTEM(RigBoneBoxes, 450);

}  // namespace nw

#pragma once
// Opacity and interactivity for a whole subtree. Effective values multiply (alpha) or combine
// (interactable, blocksRaycasts) down the tree through every enabled group, up to and
// including a group that ignores its parents.
#include "engine/scene/Component.h"

namespace nw {

class GameObject;

class CanvasGroup : public Component {
public:
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    float alpha() const { return alpha_; }
    void SetAlpha(float a);  // clamped to [0, 1]

    static float EffectiveAlpha(const GameObject* go);
    static bool EffectiveInteractable(const GameObject* go);
    static bool EffectiveBlocksRaycasts(const GameObject* go);

private:
    float alpha_ = 1.0f;
};

}  // namespace nw

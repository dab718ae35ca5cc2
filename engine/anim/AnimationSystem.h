#pragma once
// The engine's animation pass (frame step 9): every enabled ClipPlayer, then every enabled
// Animator, on active objects, in creation order.
#include <vector>

#include "engine/scene/Object.h"
#include "engine/time/Engine.h"

namespace nw {

class Animator;
class ClipPlayer;

class AnimationSystem : public EngineSystem {
public:
    void AnimationPass() override;

    int animatorCount() const { return static_cast<int>(animators_.size()); }
    int clipPlayerCount() const { return static_cast<int>(players_.size()); }

    // ---- used by Animator and ClipPlayer when they are enabled and disabled
    void Register(Animator& a);
    void Unregister(Animator& a);
    void Register(ClipPlayer& p);
    void Unregister(ClipPlayer& p);

private:
    std::vector<Ref<Animator>> animators_;  // by instance id, i.e. creation order
    std::vector<Ref<ClipPlayer>> players_;
    std::vector<Ref<Animator>> animatorScratch_;
    std::vector<Ref<ClipPlayer>> playerScratch_;
};

}  // namespace nw

#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_SYSTEM(AnimationSystem, 400);

namespace {
template <class T>
void Insert(std::vector<Ref<T>>& list, T& item) {
    for (const Ref<T>& r : list)
        if (r.get() == &item) return;
    // Creation order: instance ids grow with every object made.
    auto at = std::find_if(list.begin(), list.end(), [&](const Ref<T>& r) {
        return r.get() && r->GetInstanceID() > item.GetInstanceID();
    });
    list.insert(at, Ref<T>(&item));
}
template <class T>
void Remove(std::vector<Ref<T>>& list, T& item) {
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}
template <class T, class Fn>
void RunAll(std::vector<Ref<T>>& list, std::vector<Ref<T>>& scratch, Fn&& fn) {
    // Callbacks may enable, disable or destroy animators: walk a copy.
    scratch = list;
    for (const Ref<T>& r : scratch) {
        T* item = r.get();
        if (!item || !item->isActiveAndEnabled()) continue;
        fn(*item);
    }
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
}
}  // namespace

void AnimationSystem::Register(Animator& a) { Insert(animators_, a); }
void AnimationSystem::Unregister(Animator& a) { Remove(animators_, a); }
void AnimationSystem::Register(ClipPlayer& p) { Insert(players_, p); }
void AnimationSystem::Unregister(ClipPlayer& p) { Remove(players_, p); }

void AnimationSystem::AnimationPass() {
    const float dt = Time::deltaTime();
    const float unscaled = Time::unscaledDeltaTime();
    RunAll(players_, playerScratch_, [&](ClipPlayer& p) { p.Evaluate(p.unscaledTime ? unscaled : dt); });
    RunAll(animators_, animatorScratch_, [&](Animator& a) {
        a.Evaluate(a.updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : dt);
    });
}

}  // namespace nw

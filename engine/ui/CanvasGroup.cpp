/*
 * Works out the opacity and interactivity an object gets from the groups on it and above it. The
 * three static queries share one upward walk and run it afresh on each call, so a changed group or
 * parent shows at the next query with nothing to invalidate. A null object has no groups and gets
 * 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/reflect/Register.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

// Written so that NaN fails the first comparison and becomes 0.
void CanvasGroup::SetAlpha(float a) { alpha_ = a >= 0.0f ? (a <= 1.0f ? a : 1.0f) : 0.0f; }

namespace {
// Visits the enabled groups from the object up, through the first that ignores its parents.
template <class Fn>
void ForGroups(const GameObject* go, Fn&& fn) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            fn(*g);
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the inner loop, so other enabled groups on the same object still count:
        // alphas 0.5 and 0.4 there give 0.2 even if the first ignores its parents.
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const GameObject* go) {
    float a = 1.0f;
    ForGroups(go, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.interactable; });
    return v;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const GameObject* go) {
    bool v = true;
    ForGroups(go, [&](const CanvasGroup& g) { v = v && g.blocksRaycasts; });
    return v;
}

NW_REGISTER_COMPONENT(CanvasGroup, Component) {
    t.Property<float>("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha);
    t.Field("interactable", &CanvasGroup::interactable);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}
[[maybe_unused]] static const bool kCanvasGroupHooks = DeclarePointerHooks<CanvasGroup>();

}  // namespace nw

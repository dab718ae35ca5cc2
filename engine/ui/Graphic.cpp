/*
 * Finds a graphic's rect and root canvas through its transform and mixes its final colour; on an
 * object without a RectTransform there is no canvas and no point hits.
 */
#include "engine/ui/Graphic.h"

#include "engine/reflect/Register.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace nw {

RectTransform* Graphic::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Canvas* Graphic::canvas() const {
    const RectTransform* rt = rectTransform();
    return rt ? rt->rootCanvas() : nullptr;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    const RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}

Color Graphic::DrawColor(Color base, float alpha) const {
    Color c = base * tint_;
    // Group opacity scales alpha alone: 0.8 after the tint, under groups at 0.5, gives 0.4.
    c.a *= alpha;
    return c;
}

NW_REGISTER_COMPONENT(Graphic, Component) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}
[[maybe_unused]] static const bool kGraphicHooks = DeclarePointerHooks<Graphic>();

}  // namespace nw

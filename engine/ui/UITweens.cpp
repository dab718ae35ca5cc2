/*
 * Adapts the general tween factories to interface components by giving each one a target, lambdas
 * over one value of it, an end value and a duration.
 */
#include "engine/ui/UITweens.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace nw::Tweens {

// The tween checks its target before every step, so the captured pointers are only used
// while the component lives.

TweenPtr FillAmount(Image* image, float to, float duration) {
    return Float(image, [image] { return image->fillAmount(); }, [image](float v) { image->SetFillAmount(v); }, to, duration);
}

TweenPtr Fade(Graphic* graphic, float to, float duration) {
    return Float(graphic, [graphic] { return graphic->color.a; }, [graphic](float v) { graphic->color.a = v; }, to, duration);
}

TweenPtr Fade(CanvasGroup* group, float to, float duration) {
    return Float(group, [group] { return group->alpha(); }, [group](float v) { group->SetAlpha(v); }, to, duration);
}

TweenPtr AnchorPos(RectTransform* rect, Vector2 to, float duration) {
    // The position rides on the three-dimensional tween: z goes in as 0 and is dropped on the way
    // back.
    return Vector(
        rect, [rect] { const Vector2 p = rect->anchoredPosition(); return Vector3{p.x, p.y, 0}; },
        [rect](Vector3 v) { rect->SetAnchoredPosition({v.x, v.y}); }, {to.x, to.y, 0}, duration);
}

// Inside this namespace Text means the tween factory, so the component class needs its full ::nw::
// name.
TweenPtr TypeText(::nw::Text* text, std::string value, float duration) {
    return Tweens::Text(text, [text](const std::string& s) { text->text = s; }, std::move(value), duration);
}

}  // namespace nw::Tweens

#pragma once
// Tweens of interface values, next to the general ones in engine/tween: each is bound to its
// component, so it stops silently when the component dies and Tweens::Kill(component) stops it.
#include <string>

#include "engine/tween/Tween.h"

namespace nw {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class Text;

namespace Tweens {
TweenPtr FillAmount(Image* image, float to, float duration);
// The graphic's colour alpha.
TweenPtr Fade(Graphic* graphic, float to, float duration);
TweenPtr Fade(CanvasGroup* group, float to, float duration);
TweenPtr AnchorPos(RectTransform* rect, Vector2 to, float duration);
// Types the text in over the duration; rich-text tags come whole.
TweenPtr TypeText(::nw::Text* text, std::string value, float duration);
}  // namespace Tweens

}  // namespace nw

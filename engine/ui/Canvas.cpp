/*
 * Fits a root screen-space canvas to the screen: scaleFactor decides how many pixels one canvas
 * unit covers, and Refresh sizes, centres and scales the canvas's rect to match. Nested canvases
 * take their factor from the topmost one and leave their own rect alone. Refresh runs on Awake and
 * OnEnable and may be called repeatedly, as it writes only when something differs.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/reflect/Register.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Screen.h"

namespace nw {

void Canvas::Awake() {
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    Refresh();
}

void Canvas::OnEnable() { Refresh(); }

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    // Keeps overwriting the result on the way up, so the outermost canvas wins; without a canvas
    // above, it is this one.
    Canvas* found = const_cast<Canvas*>(this);
    for (const Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    if (renderMode == CanvasRenderMode::WorldSpace) return 1.0f;
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    // Sizes of zero or less would break the division or the logarithm.
    if (sw <= 0 || sh <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const float logW = std::log2(sw / referenceResolution.x);
    const float logH = std::log2(sh / referenceResolution.y);
    // Blends in log space, so doubling one side and halving the other cancel out. A screen of
    // 4000x1000 against 1000x1000 at match 0.5 has logs 2 and 0, giving 2 where a plain average
    // gives 2.5.
    return std::exp2(Mathf::LerpUnclamped(logW, logH, Mathf::Clamp01(matchWidthOrHeight)));
}

void Canvas::Refresh() {
    if (refreshing_ || !isRootCanvas()) return;
    if (renderMode == CanvasRenderMode::WorldSpace) return;  // its rect is authored, in the world
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const int w = Screen::width(), h = Screen::height();
    const float s = scaleFactor();
    // The size is in canvas units: 1920x1080 at factor 2 gives 960x540, which the scale brings
    // back to full screen. The centre stays in pixels, as it lies outside that scale.
    const Vector2 size{w / s, h / s}, centre{w * 0.5f, h * 0.5f};
    const Vector3 scale{s, s, 1};
    // Also put it back when something else moved the canvas's own rect: it is driven.
    if (w == appliedWidth_ && h == appliedHeight_ && s == appliedScale_ && rt->sizeDelta_ == size &&
        rt->anchoredPosition_ == centre && rt->anchorMin_ == Vector2{} && rt->anchorMax_ == Vector2{} &&
        rt->pivot_ == Vector2{0.5f, 0.5f} && rt->localScale() == scale)
        return;
    // Keeps the scale change and Relayout below from entering Refresh again.
    refreshing_ = true;
    rt->anchorMin_ = rt->anchorMax_ = Vector2{};
    rt->pivot_ = {0.5f, 0.5f};
    rt->sizeDelta_ = size;
    rt->anchoredPosition_ = centre;
    if (rt->localScale() != scale) {
        rt->syncing_ = true;
        rt->SetLocalScale(scale);
        rt->syncing_ = false;
    }
    rt->Relayout();
    appliedWidth_ = w;
    appliedHeight_ = h;
    appliedScale_ = s;
    refreshing_ = false;
}

NW_REGISTER_ENUM(CanvasRenderMode, {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay},
                                    {"WorldSpace", CanvasRenderMode::WorldSpace}});
NW_REGISTER_ENUM(CanvasScaleMode, {{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                   {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});

NW_REGISTER_COMPONENT(Canvas, Component) {
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("overrideSorting", &Canvas::overrideSorting);
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("constantScaleFactor", &Canvas::constantScaleFactor);
}
[[maybe_unused]] static const bool kCanvasHooks = DeclarePointerHooks<Canvas>();

}  // namespace nw

/*
 * Keeps hover and press flags from pointer events and fades a graphic's tint towards the colour of
 * the resulting state. The pointer handlers only set flags; Update compares the state colour with
 * the fade's target and starts a new fade when they differ. Enabling and disabling go through
 * SnapTint instead, which sets the tint without a fade.
 */
#include "engine/ui/Selectable.h"

#include "engine/reflect/Register.h"
#include "engine/time/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISystem.h"

namespace nw {

namespace {
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
}  // namespace

bool Selectable::IsFocused() const {
    const Button* f = UISystem::Current().focusTarget();
    return f && static_cast<const Selectable*>(f) == this;
}

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::EffectiveInteractable(gameObject()); }

Graphic* Selectable::graphic() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

Color Selectable::StateColor() const {
    if (transition != SelectableTransition::ColorTint) return Color::white();
    Color c = colors.normalColor;
    // The first match wins: disabled hides a press, and a press hides hover and focus.
    if (!IsInteractable())
        c = colors.disabledColor;
    else if (pointerDown_)
        c = colors.pressedColor;
    else if (pointerInside_ || IsFocused())
        c = colors.highlightedColor;
    return c * colors.colorMultiplier;
}

void Selectable::SnapTint() {
    // Moving the target as well keeps the next Update from starting a fade to the same colour.
    fadeTo_ = fadeFrom_ = StateColor();
    fading_ = false;
    if (Graphic* g = graphic()) g->SetTintColor(fadeTo_);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { SnapTint(); }

void Selectable::OnDisable() {
    // Cleared before SnapTint, which reads them through StateColor, and so that enabling again
    // does not start out pressed or hovered.
    pointerDown_ = pointerInside_ = false;
    SnapTint();
}

void Selectable::Update() {
    Graphic* g = graphic();
    // With no graphic the fade target stays as it was, so a state change is picked up once there
    // is one.
    if (!g) return;
    const Color want = StateColor();
    if (!SameColor(want, fadeTo_)) {
        // Starts from the tint shown now, so a change in the middle of a fade does not jump.
        fadeFrom_ = g->tintColor();
        fadeTo_ = want;
        fadeTime_ = 0;
        fading_ = true;
    }
    if (!fading_) return;
    fadeTime_ += Time::unscaledDeltaTime();
    // A duration of 0 or less finishes in this frame and avoids the division. With 0.1 seconds, a
    // frame of 0.02 adds 0.2 to t.
    const float t = colors.fadeDuration > 0 ? fadeTime_ / colors.fadeDuration : 1.0f;
    g->SetTintColor(Color::Lerp(fadeFrom_, fadeTo_, t));
    if (t >= 1.0f) fading_ = false;
}

void Selectable::OnPointerDown(const PointerEventData& e) {
    if (e.button == PointerButton::Left) pointerDown_ = true;
}
void Selectable::OnPointerUp(const PointerEventData& e) {
    if (e.button == PointerButton::Left) pointerDown_ = false;
}
void Selectable::OnPointerEnter(const PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(const PointerEventData&) { pointerInside_ = false; }

NW_REGISTER_RECORD(ColorBlock) {
    t.Field("normalColor", &ColorBlock::normalColor);
    t.Field("highlightedColor", &ColorBlock::highlightedColor);
    t.Field("pressedColor", &ColorBlock::pressedColor);
    t.Field("disabledColor", &ColorBlock::disabledColor);
    t.Field("colorMultiplier", &ColorBlock::colorMultiplier);
    t.Field("fadeDuration", &ColorBlock::fadeDuration);
}
NW_REGISTER_ENUM(SelectableTransition, {{"None", SelectableTransition::None}, {"ColorTint", SelectableTransition::ColorTint}});

NW_REGISTER_COMPONENT(Selectable, Component) {
    t.Field("interactable", &Selectable::interactable);
    t.Field("transition", &Selectable::transition);
    t.Field("targetGraphic", &Selectable::targetGraphic);
    t.Field("colors", &Selectable::colors);
}
// An undeclared subclass falls back to this mask, which holds down, up, enter and exit.
[[maybe_unused]] static const bool kSelectableHooks = DeclarePointerHooks<Selectable>();

}  // namespace nw

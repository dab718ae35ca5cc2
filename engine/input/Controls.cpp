// The on-screen controls: stick, look pad and key button.
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/input/TouchButton.h"
#include "engine/input/TouchPad.h"
#include "engine/reflect/Register.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"

namespace nw {

// ---- Joystick

void Joystick::OnPointerDown(const PointerEventData& e) {
    if (pointerId_ != kNoPointer && pointerId_ != e.pointerId) return;  // another finger has it
    pointerId_ = e.pointerId;
    // The press already counts as a deflection, so touching the rim tilts the stick before any
    // drag.
    Track(e.position);
}

void Joystick::OnDrag(const PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    Track(e.position);
}

void Joystick::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    Release();
}

// Switching the stick off in mid-drag must not leave its axes deflected.
void Joystick::OnDisable() { Release(); }
void Joystick::OnDestroy() { Input::state().ReleaseControls(GetInstanceID()); }

// Turns a screen point into a deflection of length 0 to 1. In a 200 by 200 rect, a point (150,
// 200) from the centre gives (1.5, 2), of length 2.5, which is cut to (0.6, 0.8).
void Joystick::Track(Vector2 screenPoint) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    const Rect r = rt->rect();
    const Vector2 radius{r.width * 0.5f, r.height * 0.5f};
    // A rect without size would divide by zero below.
    if (radius.x <= 0 || radius.y <= 0) return;
    const Vector2 local = rt->ScreenToLocalPoint(screenPoint) - r.center();
    Vector2 v{local.x / radius.x, local.y / radius.y};
    // The unused axis is dropped before the length is taken; otherwise a diagonal pull of (1, 1)
    // would give a horizontal stick 0.71 instead of 1.
    if (axes == JoystickAxes::OnlyHorizontal) v.y = 0;
    if (axes == JoystickAxes::OnlyVertical) v.x = 0;
    const float m = v.magnitude();
    if (m > 1.0f) v = v / m;
    // The handle follows v, not input_, so it moves under the finger even inside the dead zone.
    if (RectTransform* h = handle.get()) h->SetAnchoredPosition({v.x * radius.x * handleRange, v.y * radius.y * handleRange});
    // Values past the dead zone are not rescaled: with deadZone 0.2, 0.19 reads 0 and 0.2 reads
    // 0.2.
    input_ = m < deadZone ? Vector2{} : v;
    InputState& in = Input::state();
    // Writes only the axes this stick drives, leaving the other name alone.
    if (axes != JoystickAxes::OnlyVertical) in.SetControlAxis(GetInstanceID(), horizontalAxisName, input_.x);
    if (axes != JoystickAxes::OnlyHorizontal) in.SetControlAxis(GetInstanceID(), verticalAxisName, input_.y);
}

void Joystick::Release() {
    pointerId_ = kNoPointer;
    input_ = {};
    if (RectTransform* h = handle.get()) h->SetAnchoredPosition({});
    Input::state().ReleaseControls(GetInstanceID());
}

// ---- TouchPad

void TouchPad::OnPointerDown(const PointerEventData& e) {
    if (pointerId_ != kNoPointer && pointerId_ != e.pointerId) return;
    pointerId_ = e.pointerId;
    // The first drag is measured from here, so the press itself causes no movement.
    last_ = e.position;
}

void TouchPad::OnDrag(const PointerEventData& e) {
    if (e.pointerId != pointerId_) return;
    const Vector2 delta = e.position - last_;
    last_ = e.position;
    const Canvas* canvas = nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(transform())) canvas = rt->rootCanvas();
    // Pixels become canvas units: 30 pixels at a scale factor of 1.5 are 20 units, before
    // sensitivity.
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const Vector2 units = delta / (scale > 0 ? scale : 1.0f);
    InputState& in = Input::state();
    // Movement is added as a delta, not held like the joystick's axes, so lifting the finger only
    // has to clear the pointer.
    in.AddAxisDelta(horizontalAxisName, units.x * sensitivity);
    in.AddAxisDelta(verticalAxisName, units.y * sensitivity);
}

void TouchPad::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointerId_) pointerId_ = kNoPointer;
}

void TouchPad::OnDisable() { pointerId_ = kNoPointer; }

// ---- TouchButton

void TouchButton::OnPointerDown(const PointerEventData& e) {
    // While one finger holds the button, further presses are ignored until Release.
    if (pointerId_ != kNoPointer || !CanvasGroup::EffectiveInteractable(gameObject())) return;
    pointerId_ = e.pointerId;
    // Remembered so that Release lifts the key that was pressed, even if keyCode changes
    // meanwhile.
    heldKey_ = keyCode;
    Input::state().SetControlKey(GetInstanceID(), heldKey_, true);
}

void TouchButton::OnPointerUp(const PointerEventData& e) {
    if (e.pointerId == pointerId_) Release();
}

void TouchButton::OnDisable() { Release(); }
void TouchButton::OnDestroy() { Input::state().ReleaseControls(GetInstanceID()); }

void TouchButton::Release() {
    // OnDisable also comes here with nothing held; then no key-up is sent.
    if (pointerId_ == kNoPointer) return;
    pointerId_ = kNoPointer;
    Input::state().SetControlKey(GetInstanceID(), heldKey_, false);
}

// ---- registration

NW_REGISTER_ENUM(JoystickAxes, {{"Both", JoystickAxes::Both}, {"OnlyHorizontal", JoystickAxes::OnlyHorizontal},
                                {"OnlyVertical", JoystickAxes::OnlyVertical}});

NW_REGISTER_COMPONENT(Joystick, Component) {
    t.Field("handle", &Joystick::handle);
    t.Field("horizontalAxisName", &Joystick::horizontalAxisName);
    t.Field("verticalAxisName", &Joystick::verticalAxisName);
    t.Field("axes", &Joystick::axes);
    t.Field("handleRange", &Joystick::handleRange);
    t.Field("deadZone", &Joystick::deadZone);
}
NW_REGISTER_COMPONENT(TouchPad, Component) {
    t.Field("horizontalAxisName", &TouchPad::horizontalAxisName);
    t.Field("verticalAxisName", &TouchPad::verticalAxisName);
    t.Field("sensitivity", &TouchPad::sensitivity);
}
NW_REGISTER_COMPONENT(TouchButton, Component) { t.Field("keyCode", &TouchButton::keyCode); }

// The lambda runs during static initialisation, purely for its calls; the bool only gives it a
// place to run.
[[maybe_unused]] static const bool kControlHooks = [] {
    DeclarePointerHooks<Joystick>();
    DeclarePointerHooks<TouchPad>();
    DeclarePointerHooks<TouchButton>();
    return true;
}();

}  // namespace nw

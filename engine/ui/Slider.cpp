/*
 * Holds a value between two limits, shows it through the anchors of a fill and a handle, and
 * changes it by pointer. Value changes go through Set, which clamps, stores, updates the visuals
 * and then notifies; changing a limit runs it again on the current value. A drag turns the screen
 * point into a fraction of the drag area and then into a value, and so ends in Set as well.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/reflect/Register.h"
#include "engine/ui/Image.h"

namespace nw {

float Slider::ClampValue(float v) const {
    // Sorted because the minimum can be above the maximum, for instance while the two are being
    // set one after the other.
    const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    // NaN and infinity are dropped, and the old value stays.
    if (!std::isfinite(v)) return;
    v = ClampValue(v);
    // No event fires, but the visuals still need updating: after a limit change the same value
    // lies at another fraction.
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    // The value is stored before the handlers run, so they read the new one, and a handler that
    // sets the same value again stops at the equality check above.
    if (notify && isActiveAndEnabled()) {
        onValueChanged.Invoke();
        valueChanged.Invoke(v);
    }
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == minValue_) return;
    minValue_ = v;
    // The value may now be out of range: with limits 0 to 10 and value 2, a minimum of 3 moves it
    // to 3 and notifies.
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    if (v == wholeNumbers_) return;
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // Limits this close leave no usable span to divide by.
    if (std::fabs(maxValue_ - minValue_) < 1e-6f) return 0.0f;
    return Mathf::InverseLerp(minValue_, maxValue_, value_);
}

// With limits 10 and 20, 0.25 gives 12.5, which whole numbers then round to 13.
void Slider::SetNormalizedValue(float v) { SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(v))); }

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int axis = Horizontal() ? 0 : 1;
    if (RectTransform* fill = fillRect.get()) {
        Vector2 aMin{0, 0}, aMax{1, 1};
        Image* image = fill->gameObject()->GetComponent<Image>();
        // A filled image shows the fraction itself, so its anchors stay at 0 and 1 and its rect is
        // not shortened.
        if (image && image->type == ImageType::Filled) {
            image->SetFillAmount(n);
        } else if (Reversed()) {
            // At 0.3 a reversed fill spans 0.7 to 1, where a normal one spans 0 to 0.3.
            aMin[axis] = 1 - n;
        } else {
            aMax[axis] = n;
        }
        fill->SetAnchors(aMin, aMax);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vector2 aMin{0, 0}, aMax{1, 1};
        // Both anchors meet at one point on this axis, so the handle's length is its sizeDelta;
        // across it, the handle stretches with its parent.
        aMin[axis] = aMax[axis] = Reversed() ? 1 - n : n;
        handle->SetAnchors(aMin, aMax);
    }
}

// The handle's parent comes first because the handle's anchors are fractions of that rect, so
// pointer and handle are measured on the same scale.
RectTransform* Slider::DragArea() const {
    if (RectTransform* h = handleRect.get())
        if (RectTransform* p = h->parentRectTransform()) return p;
    if (RectTransform* f = fillRect.get())
        if (RectTransform* p = f->parentRectTransform()) return p;
    return dynamic_cast<RectTransform*>(transform());
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = DragArea();
    if (!area) return;
    const Rect r = area->rect();
    const Vector2 local = area->ScreenToLocalPoint(e.position) - handleOffset_;
    const int axis = Horizontal() ? 0 : 1;
    const float extent = axis == 0 ? r.width : r.height;
    if (extent <= 0) return;
    // An area 200 wide with pivot 0.5 starts at -100, so a local x of 50 gives 150 / 200 = 0.75.
    float n = Mathf::Clamp01((local[axis] - r.min()[axis]) / extent);
    if (Reversed()) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Clamps the value again and updates the visuals without firing events.
    Set(value_, false);
    UpdateVisuals();
}

void Slider::OnPointerDown(const PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    // Forgets the last grab, so a press beside the handle and the drag after it follow the pointer
    // itself.
    handleOffset_ = {};
    RectTransform* handle = handleRect.get();
    if (handle && handle->ContainsScreenPoint(e.position)) {
        // Grabbing the handle keeps it under the finger where it was grabbed.
        RectTransform* area = DragArea();
        if (area) {
            Vector3 corners[4];
            handle->GetWorldCorners(corners);
            const Vector3 mid = (corners[0] + corners[2]) * 0.5f;
            // Measured in the area's space, as UpdateDrag does: a grab 5 units right of the centre
            // stores 5, which is taken off each later point. The press itself leaves the value
            // alone.
            handleOffset_ = area->ScreenToLocalPoint(e.position) - area->ScreenToLocalPoint({mid.x, mid.y});
        }
        return;
    }
    UpdateDrag(e);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !IsInteractable()) return;
    UpdateDrag(e);
}

NW_REGISTER_ENUM(SliderDirection, {{"LeftToRight", SliderDirection::LeftToRight},
                                   {"RightToLeft", SliderDirection::RightToLeft},
                                   {"BottomToTop", SliderDirection::BottomToTop},
                                   {"TopToBottom", SliderDirection::TopToBottom}});

NW_REGISTER_COMPONENT(Slider, Selectable) {
    t.Field("fillRect", &Slider::fillRect);
    t.Field("handleRect", &Slider::handleRect);
    t.Field("direction", &Slider::direction);
    t.Property<float>("minValue", &Slider::minValue, &Slider::SetMinValue);
    t.Property<float>("maxValue", &Slider::maxValue, &Slider::SetMaxValue);
    t.Property<bool>("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers);
    t.Property<float>("value", &Slider::value, &Slider::SetValue);
    t.Field("onValueChanged", &Slider::onValueChanged);
    t.Method("SetValue", &Slider::SetValue);
}
// Slider adds OnDrag to the hooks it inherits, so it needs a mask of its own.
[[maybe_unused]] static const bool kSliderHooks = DeclarePointerHooks<Slider>();

}  // namespace nw

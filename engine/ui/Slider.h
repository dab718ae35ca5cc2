#pragma once
// A value between a minimum and a maximum, set by dragging along the slider. The fill rect
// stretches from the start to the value (or, when it holds a filled image, its fill amount
// follows the value); the handle rect sits at the value. onValueChanged is raised once for
// every change of the value, never for a set that leaves it as it was, and only while the
// slider is active and enabled (a scene being built or a copy being made raises nothing).
#include "engine/base/Math.h"
#include "engine/events/Event.h"
#include "engine/events/EventList.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace nw {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public ImmediateDragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    EventList onValueChanged;     // authored bindings (read the value from the slider)
    Event<float> valueChanged;    // code listeners, given the new value

    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnEnable() override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(const PointerEventData& e);
    RectTransform* DragArea() const;
    bool Horizontal() const { return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft; }
    bool Reversed() const { return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom; }

    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
    Vector2 handleOffset_{};
};

}  // namespace nw

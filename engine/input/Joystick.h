#pragma once
// An on-screen stick: a press inside its rect and a drag give the horizontal and vertical axes
// in [-1, 1] (the offset from the rect's centre over its half size, at most length 1; nothing
// inside the dead zone), and move the handle with the finger. Letting go recentres both.
#include <string>

#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace nw {

enum class JoystickAxes { Both, OnlyHorizontal, OnlyVertical };

class Joystick : public Component, public ImmediateDragHandler {
public:
    Ref<RectTransform> handle;  // a child anchored at the centre
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    JoystickAxes axes = JoystickAxes::Both;
    float handleRange = 1.0f;  // how far the handle travels, in half sizes of the rect
    float deadZone = 0.1f;     // deflections shorter than this read 0

    Vector2 input() const { return input_; }
    bool held() const { return pointerId_ != kNoPointer; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static constexpr int kNoPointer = -1000;
    void Track(Vector2 screenPoint);
    void Release();
    int pointerId_ = kNoPointer;
    Vector2 input_{};
};

}  // namespace nw

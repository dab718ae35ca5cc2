#pragma once
// An on-screen look pad: dragging on it gives "Mouse X" / "Mouse Y" motion for the frame, the
// finger's movement in canvas units times `sensitivity` (so the feel does not depend on the
// screen's resolution).
#include <string>

#include "engine/ui/PointerEvents.h"

namespace nw {

class TouchPad : public Component, public ImmediateDragHandler {
public:
    std::string horizontalAxisName = "Mouse X";
    std::string verticalAxisName = "Mouse Y";
    float sensitivity = 0.1f;

    bool dragging() const { return pointerId_ != kNoPointer; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDisable() override;

private:
    static constexpr int kNoPointer = -1000;
    int pointerId_ = kNoPointer;
    Vector2 last_{};
};

}  // namespace nw

#pragma once
// A touch area that reports a sustained drag: isInputComing turns true once the finger has kept
// moving over the area for inputTime. Lifting the finger or leaving the area starts over, and a
// finger held still adds nothing.
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

class InputHandle : public Component, public PointerMoveHandler {
public:
    bool isInputComing = false;
    float inputTime = 2;  // drag time needed, seconds
    float timeCount = 0;  // drag time so far

    // A hidden area has no finger on it: it comes back with no drag counted.
    void OnDisable() override;
    void OnPointerMove(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;  // taken, does nothing

private:
    void ResetDrag();
};

}  // namespace nw

/*
 * Adds up frame time on pointer move events and raises isInputComing at the threshold; release,
 * exit and disabling all clear the count.
 */
#include "src/player/InputHandle.h"

#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

void InputHandle::OnPointerMove(const PointerEventData&) {
    // With the default inputTime of 2 and frames of 0.5 s, the fourth move event sets the flag.
    timeCount += Time::deltaTime();
    if (timeCount >= inputTime) isInputComing = true;
}

void InputHandle::OnDisable() { ResetDrag(); }

void InputHandle::OnPointerUp(const PointerEventData&) { ResetDrag(); }
void InputHandle::OnPointerExit(const PointerEventData&) { ResetDrag(); }
void InputHandle::OnPointerClick(const PointerEventData&) {}

// Both values are cleared together, because a leftover count would let a later drag set the flag
// too early.
void InputHandle::ResetDrag() {
    isInputComing = false;
    timeCount = 0;
}

NW_REGISTER_COMPONENT(InputHandle, Component) {
    t.Field("isInputComing", &InputHandle::isInputComing);
    t.Field("inputTime", &InputHandle::inputTime);
    t.Field("timeCount", &InputHandle::timeCount);
}

[[maybe_unused]] static const bool kInputHandlePointerHooks = DeclarePointerHooks<InputHandle>();

}  // namespace nw

/*
 * Polls one key each frame and compares it with held_, so a change of state fires one event list
 * and a steady key fires nothing.
 */
#include "src/world/HoldKeyEvents.h"

#include "engine/input/Input.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_COMPONENT(HoldKeyEvents, Component) {
    t.Field("key", &HoldKeyEvents::key);
    t.Field("onPress", &HoldKeyEvents::onPress);
    t.Field("onRelease", &HoldKeyEvents::onRelease);
}

void HoldKeyEvents::Update() {
    if (key == KeyCode::None) return;
    const bool down = Input::GetKey(key);
    if (down == held_) return;
    held_ = down;
    if (down) onPress.Invoke();
    else onRelease.Invoke();
}

void HoldKeyEvents::OnDisable() {
    if (!held_) return;
    // Cleared before the event, so a handler that leads back here finds nothing held.
    held_ = false;
    onRelease.Invoke();
}

}  // namespace nw

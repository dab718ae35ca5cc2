#pragma once
// Fires onPress when a key goes down and onRelease when it comes up: the car's race button (an
// on-screen TouchButton holding the same key) and the keyboard drive the car alike.
#include "engine/events/EventList.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

namespace nw {

class HoldKeyEvents : public Component {
public:
    KeyCode key = KeyCode::None;
    EventList onPress;
    EventList onRelease;

    void Update() override;
    // A key held when the object goes off counts as released.
    void OnDisable() override;

private:
    bool held_ = false;
};

}  // namespace nw

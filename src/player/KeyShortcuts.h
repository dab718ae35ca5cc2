#pragma once
// Keyboard shortcuts for on-screen buttons: each press of a key fires its authored event once,
// however quickly the presses follow each other (E for the hand button, Q for the switch, F
// for the torch). Held keys do not repeat. Shortcuts sleep while the game time is stopped, so
// a panel on screen keeps the keyboard to itself, unless marked to work then too.
#include <vector>

#include "engine/events/EventList.h"
#include "engine/input/KeyCode.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"

namespace nw {

struct KeyShortcut {
    NW_RECORD;
    KeyCode key = KeyCode::None;
    EventList pressed;
    bool whileStopped = false;  // also while game time stands still (Escape on the pause panel)
};

class KeyShortcuts : public Component {
public:
    std::vector<KeyShortcut> shortcuts;

    void Update() override;
};

}  // namespace nw

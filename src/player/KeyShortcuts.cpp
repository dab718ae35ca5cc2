/*
 * Checks the shortcuts every frame and invokes the event of each one whose key has just gone down.
 */
#include "src/player/KeyShortcuts.h"

#include "engine/input/Input.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_RECORD(KeyShortcut) {
    t.Field("key", &KeyShortcut::key);
    t.Field("pressed", &KeyShortcut::pressed);
    t.Field("whileStopped", &KeyShortcut::whileStopped);
}

NW_REGISTER_COMPONENT(KeyShortcuts, Component) { t.Field("shortcuts", &KeyShortcuts::shortcuts); }

void KeyShortcuts::Update() {
    // Read once before the loop, so an event that stops or resumes time does not affect later
    // shortcuts in the same frame.
    const bool stopped = Time::timeScale() == 0;
    for (KeyShortcut& s : shortcuts)
        if (s.key != KeyCode::None && (s.whileStopped || !stopped) && Input::GetKeyDown(s.key)) s.pressed.Invoke();
}

}  // namespace nw

#pragma once
// Marks an interface subtree (a panel, a title card) as played with the keyboard and a
// controller through the interface's own focus (UISystem::MoveFocus and Submit): its buttons
// take the focus and Enter, Space or a controller's A while the cursor is free. Panels driven
// by a menu component of their own leave it off, so a key never presses two things.
#include "engine/scene/Component.h"

namespace nw {

class KeyboardPanel : public Component {};

}  // namespace nw

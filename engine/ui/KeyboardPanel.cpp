/*
 * Registers the marker with no fields, as it holds no state.
 */
#include "engine/ui/KeyboardPanel.h"

#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_COMPONENT(KeyboardPanel, Component) {}

}  // namespace nw

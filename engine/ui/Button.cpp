/*
 * Left clicks and calls from code both go through Click, which raises onClick only while the
 * button is active, enabled and interactable.
 */
#include "engine/ui/Button.h"

#include "engine/reflect/Register.h"

namespace nw {

void Button::Click() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    Click();
}

NW_REGISTER_COMPONENT(Button, Selectable) {
    t.Field("onClick", &Button::onClick);
    t.Method("Click", &Button::Click);
}
[[maybe_unused]] static const bool kButtonHooks = DeclarePointerHooks<Button>();

}  // namespace nw

#pragma once
// A button: a click (press and release over it) raises onClick while it is interactable.
#include "engine/events/EventList.h"
#include "engine/ui/Selectable.h"

namespace nw {

class Button : public Selectable {
public:
    EventList onClick;

    // Raises onClick as a click would, when active and interactable.
    void Click();
    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace nw

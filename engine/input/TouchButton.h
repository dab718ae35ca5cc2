#pragma once
// An on-screen button that holds a key while it is pressed (the attack button holds Mouse0):
// the key goes down on the press and up on the release, as a keyboard key would. Ignored while
// a canvas group above makes it not interactable.
#include "engine/input/KeyCode.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

class TouchButton : public Component {
public:
    KeyCode keyCode = KeyCode::None;

    bool pressed() const { return pointerId_ != kNoPointer; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static constexpr int kNoPointer = -1000;
    void Release();
    int pointerId_ = kNoPointer;
    KeyCode heldKey_ = KeyCode::None;
};

}  // namespace nw

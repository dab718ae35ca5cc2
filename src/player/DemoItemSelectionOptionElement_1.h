#pragma once
// One entry of the on-screen option list: "[1] - Knife", full size while its option is the
// selected one and shrinking smoothly to 70 % otherwise.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/player/FPSItemSelector.h"

namespace nw {

class DemoItemSelectionOptionElement_1 : public Component {
public:
    Ref<Text> labelText;
    bool isSelected = false;
    Vector2 defaultSize;  // the entry's authored size
    Vector2 sizeVelocity;
    Ref<RectTransform> rectTransform;

    // The bound option (compared by identity, never read after binding), or none.
    const InputItemOption* OptionBinding() const { return optionBinding_; }
    void BindToOption(const InputItemOption& option);
    void UpdateSelectionHighlight(bool selected) { isSelected = selected; }

    void Awake() override;
    void Update() override;

private:
    const InputItemOption* optionBinding_ = nullptr;
};

}  // namespace nw

/*
 * Labels one option and animates the entry's size. Awake records the full size, BindToOption
 * writes the label once and keeps the option's address, and Update moves the size toward a target
 * chosen by isSelected.
 */
#include "src/player/DemoItemSelectionOptionElement_1.h"

#include <string>

#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(DemoItemSelectionOptionElement_1, Component) {
    using C = DemoItemSelectionOptionElement_1;
    t.Field("labelText", &C::labelText);
    t.Field("isSelected", &C::isSelected);
    t.Field("defaultSize", &C::defaultSize);
    t.Field("sizeVelocity", &C::sizeVelocity);
    t.Field("rectTransform", &C::rectTransform);
    t.Method("UpdateSelectionHighlight", &C::UpdateSelectionHighlight);
}

namespace {
constexpr float kSizeSmoothTime = 0.2f;
constexpr float kUnselectedScale = 0.7f;
}  // namespace

void DemoItemSelectionOptionElement_1::Awake() {
    if (!rectTransform) rectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    // Has to be taken before Update first changes the size, or a shrunken size would become the
    // full one.
    if (RectTransform* rect = rectTransform.get()) defaultSize = rect->sizeDelta();
}

void DemoItemSelectionOptionElement_1::BindToOption(const InputItemOption& option) {
    optionBinding_ = &option;
    const FPSItem* item = option.ItemAsset.get();
    if (!item) {
        // An option without an item hides its entry, though the binding made above stays.
        gameObject()->SetActive(false);
        return;
    }
    std::string key = KeyCodeName(option.InputKey);
    // Strips the five letters of "Alpha", so "Alpha1" shows as "[1]"; names without it stay whole.
    if (const size_t at = key.find("Alpha"); at != std::string::npos) key.erase(at, 5);
    if (Text* label = labelText.get()) label->text = "[" + key + "] - " + item->name();
}

void DemoItemSelectionOptionElement_1::Update() {
    RectTransform* rect = rectTransform.get();
    if (!rect) return;
    // A full size of 200 by 50 gives an unselected target of 140 by 35.
    const Vector2 target = isSelected ? defaultSize : defaultSize * kUnselectedScale;
    const Vector2 current = rect->sizeDelta();
    Vector2 next;
    // SmoothDamp updates the velocity it is given, so each axis keeps its own from frame to frame;
    // a fresh zero each time would spoil the easing.
    next.x = Mathf::SmoothDamp(current.x, target.x, sizeVelocity.x, kSizeSmoothTime, Mathf::Infinity, Time::deltaTime());
    next.y = Mathf::SmoothDamp(current.y, target.y, sizeVelocity.y, kSizeSmoothTime, Mathf::Infinity, Time::deltaTime());
    rect->SetSizeDelta(next);
}

}  // namespace nw

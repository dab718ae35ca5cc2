#pragma once
// Common ground of buttons and sliders: whether they take input, and the colour tint of their
// target graphic for normal, hovered, pressed and disabled.
#include "engine/scene/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace nw {

struct ColorBlock {
    NW_RECORD;
    Color normalColor = Color::white();
    Color highlightedColor{0.961f, 0.961f, 0.961f, 1};
    Color pressedColor{0.784f, 0.784f, 0.784f, 1};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;  // seconds of real time
};

enum class SelectableTransition { None, ColorTint };

class Selectable : public Component {
public:
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    Ref<Graphic> targetGraphic;  // the graphic on the same object when none
    ColorBlock colors;

    // Its own flag and every canvas group above it.
    bool IsInteractable() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    // The keyboard's or controller's focus is on it (UISystem::MoveFocus); drawn highlighted.
    bool IsFocused() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

protected:
    Graphic* graphic() const;
    Color StateColor() const;
    // Jumps to the state colour at once (no fade).
    void SnapTint();

private:
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    Color fadeFrom_ = Color::white();
    Color fadeTo_ = Color::white();
    float fadeTime_ = 0;
    bool fading_ = false;
};

}  // namespace nw

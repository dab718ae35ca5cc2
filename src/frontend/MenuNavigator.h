#pragma once
// Keyboard and gamepad play of a menu panel: Up/Down (W/S, the d-pad, the left stick) move the
// focus between its controls, Left/Right change a slider or an option row, Enter/Space (the
// pad's A) presses the focused control, Escape/Backspace (the pad's B) raises onBack. Only
// the panel opened last among those showing listens, so a settings panel over the main menu
// takes the keys. The focused control's child named "Focus" (a frame) shows once a key has
// been used, and stays off for touch and mouse play.
#include <vector>

#include "engine/events/EventList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;

class MenuNavigator : public Component {
public:
    std::vector<Ref<GameObject>> items;  // in focus order; inactive ones are skipped
    EventList onBack;
    float sliderStep = 0.05f;  // of the slider's range per press

    int focusIndex() const { return focus_; }
    GameObject* focused() const;
    bool isTop() const;

    void Move(int direction);
    void Adjust(int direction);
    void Activate();
    void Back();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void ShowFrame();
    int focus_ = 0;
    bool keyboard_ = false;
    float stickLatch_ = 0;
};

}  // namespace nw

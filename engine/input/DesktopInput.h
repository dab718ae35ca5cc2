#pragma once
// The desktop's devices: keyboard, mouse, touch screen and game controllers, as the window's
// SDL events report them. The raw state is kept here (no SDL types in sight) and read by the
// input state at the start of every frame:
//   WASD and the arrows -> "Horizontal" / "Vertical" (through the keys they hold);
//   mouse motion -> "Mouse X" / "Mouse Y" (relative motion while the cursor is locked);
//   mouse buttons -> Mouse0 (left), Mouse1 (right), Mouse2 (middle), Mouse3, Mouse4;
//   keys -> their KeyCode;
//   a game controller: left stick -> "Horizontal" / "Vertical", right stick -> look,
//   right trigger / right shoulder -> Mouse0, left trigger / left shoulder -> Mouse1,
//   A -> Space, B -> E, X -> R, Y -> Tab, left stick press -> LeftShift, start -> Escape,
//   the d-pad -> the arrows; every button also holds JoystickButton0 + its index (A 0, B 1, ...).
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"

namespace nw {

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
enum class GamepadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft,
    DpadRight, Count
};

class DesktopInput {
public:
    struct TouchPoint {
        Vector2 position;
        bool down = true;
        bool reported = false;
    };

    float stickDeadZone = 0.2f;       // radial, the rest rescaled to 0..1
    float triggerThreshold = 0.5f;    // a trigger past this holds its key
    float gamepadLookSpeed = 60.0f;   // "Mouse X" per second at full right-stick deflection
    float mouseSensitivity = 1.0f;    // scales mouse motion (touch look has its own value)
    bool invertLook = false;          // mouse and right stick: up looks down

    // Rebinding: a key pressed is reported as the key it maps to (KeyCode::None drops it).
    // Keys not in the map report themselves. Replaces the previous map.
    void SetKeyRemap(std::map<KeyCode, KeyCode> remap) { remap_ = std::move(remap); }
    const std::map<KeyCode, KeyCode>& keyRemap() const { return remap_; }

    DesktopInput();
    ~DesktopInput();

    // Reads an SDL_Event; SDL itself is seen only in DesktopInput.cpp.
    void HandleSdlEvent(const void* sdlEvent);

    // ---- raw device changes (what HandleSdlEvent turns events into)
    void SetKey(KeyCode key, bool down);
    void SetMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle, 3, 4
    void MouseMoved(Vector2 position, Vector2 delta);  // screen pixels, y up
    void MouseWheel(float notches);
    void SetMouseInside(bool inside);
    void FocusLost();  // everything held is let go
    void FingerDown(int64_t id, Vector2 position);
    void FingerMove(int64_t id, Vector2 position);
    void FingerUp(int64_t id);
    void SetGamepadAxis(GamepadAxis axis, float value);  // sticks -1..1 (y up), triggers 0..1
    void SetGamepadButton(GamepadButton button, bool down);

    // ---- read once per frame
    // Every key held now, plus keys that went down and up again since the last call.
    std::set<KeyCode> TakeHeldKeys();
    Vector2 TakeMouseDelta();  // pixels, y up
    float TakeWheel();
    bool mouseKnown() const { return mouseKnown_; }
    bool mouseInside() const { return mouseInside_; }
    Vector2 mousePosition() const { return mousePosition_; }
    // Left button down now or pressed since the last TakeHeldKeys.
    bool mouseLeftForPointer() const;
    Vector2 leftStick() const;   // dead zone applied
    Vector2 rightStick() const;
    std::map<int, TouchPoint>& fingers() { return fingers_; }

private:
    struct Impl;  // open controllers
    std::unique_ptr<Impl> impl_;
    std::set<KeyCode> keys_, pressedSinceTake_;
    std::map<KeyCode, KeyCode> remap_;
    std::set<int> buttons_;
    bool leftTapped_ = false;
    std::set<GamepadButton> padButtons_;
    float padAxes_[static_cast<int>(GamepadAxis::Count)] = {};
    bool mouseKnown_ = false, mouseInside_ = true;
    Vector2 mousePosition_, mouseDelta_;
    float wheel_ = 0;
    std::map<int64_t, int> fingerIds_;
    std::map<int, TouchPoint> fingers_;
};

}  // namespace nw

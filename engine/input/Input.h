#pragma once
// The touch-controls input service: axes by name and keys by key code, as the game reads them.
//
// Axes: "Horizontal" and "Vertical" (-1..1: the on-screen stick, WASD / arrows, a gamepad's left
// stick), "Mouse X" and "Mouse Y" (look deltas this frame: the touch pad, mouse motion at 0.1
// per pixel while the cursor is locked, a gamepad's right stick), "Mouse ScrollWheel". When several sources feed one
// axis, the one deflected furthest wins.
// Keys: held (GetKey), went down this frame (GetKeyDown), went up this frame (GetKeyUp); the
// state is worked out once per frame, at its start, from every source: scripted keys, on-screen
// buttons, keyboard, mouse buttons, gamepad.
// Pointers (mouse, touches, a scripted pointer) are handed to the interface at the same moment,
// so on-screen controls pressed this frame count this frame. While the cursor is free the keys
// also move the interface's focus and press its buttons (NavigateInterface).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/time/Engine.h"

namespace nw {

class DesktopInput;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left, y up
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Locked, Confined };

class InputState {
public:
    static constexpr float kMousePixelToAxis = 0.1f;  // "Mouse X" per pixel of mouse motion

    InputState();
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    // ---- reading, as the game does
    float GetAxis(std::string_view name) const;     // keyboard sources eased in and out
    float GetAxisRaw(std::string_view name) const;  // keyboard sources as -1, 0, 1
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
    bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
    bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }
    bool anyKey() const { return !held_.empty(); }
    bool anyKeyDown() const { return !down_.empty(); }
    Vector2 mousePosition() const { return mousePosition_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // A default touch for an index out of range.
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    // True while the player plays by touch: a finger was the last thing to press (the screen),
    // rather than a key, a mouse button or a controller. Prompts leave the keys out then.
    bool touchInUse() const { return touchInUse_; }

    // ---- the pointer, as the window honours it (relative mouse mode when locked)
    CursorLockMode cursorLockState() const { return lockState_; }
    void SetCursorLockState(CursorLockMode mode) { lockState_ = mode; }
    bool cursorLocked() const { return lockState_ == CursorLockMode::Locked; }
    void SetCursorLocked(bool locked) { lockState_ = locked ? CursorLockMode::Locked : CursorLockMode::None; }
    bool cursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    // ---- scripted input (the scenario runner, tests)
    // The axis keeps the value until it is set again.
    void SetAxis(const std::string& name, float value);
    void ClearAxes();
    // These keys are held from the next frame on until changed; an empty list releases them.
    void SetHeld(const std::vector<KeyCode>& keys);
    // Down on the next frame, up on the frame after (held for exactly that one frame).
    void Press(KeyCode key);
    // A scripted pointer (acting as the mouse for the interface, without mouse buttons).
    void PointerDown(Vector2 position);
    void PointerMove(Vector2 position);
    void PointerUp();
    void PointerLeave();
    // Scripted fingers.
    void TouchDown(int fingerId, Vector2 position);
    void TouchMove(int fingerId, Vector2 position);
    void TouchUp(int fingerId);

    // ---- on-screen controls; `owner` is the control's instance id
    // A level that stays until changed (a stick's deflection); 0 clears it.
    void SetControlAxis(uint64_t owner, const std::string& axis, float value);
    // Motion this frame (a look pad's drag): summed until the next frame starts.
    void AddAxisDelta(const std::string& axis, float delta);
    void SetControlKey(uint64_t owner, KeyCode key, bool held);
    void ReleaseControls(uint64_t owner);

    // ---- devices
    // An SDL_Event from the window's event loop (keyboard, mouse, touch, game controller).
    void HandleSdlEvent(const void* sdlEvent);
    DesktopInput& desktop() { return *desktop_; }

    // ---- the frame (the input system calls this first thing in every frame)
    void BeginFrame(float unscaledDeltaTime);
    uint64_t frameCount() const { return frame_; }
    // Lets go of everything (keys, axes, pointers, controls), as after losing focus.
    void Reset();

    static KeyCode MouseKey(int button) { return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button); }

private:
    struct Finger {
        Vector2 position;
        bool down = false;      // lifted once false
        bool reported = false;  // the interface and the touch list have seen it
    };
    float Axis(std::string_view name, bool raw) const;
    void FeedPointers();
    void UpdateTouches();
    // While the cursor is free, the keyboard and the controller work the interface: Tab (with
    // Shift back), the arrows, the d-pad and the left stick move the focus between buttons;
    // Enter, Space and the controller's A press the focused one, or the panel's main button.
    void NavigateInterface(Vector2 stick);
    void Note(const std::string& axis) { fedAxes_.insert(axis); }

    std::unique_ptr<DesktopInput> desktop_;
    uint64_t frame_ = 0;

    std::set<KeyCode> held_, down_, up_;
    std::set<KeyCode> scriptedHeld_, pulses_;
    std::map<uint64_t, std::set<KeyCode>> controlKeys_;
    std::map<uint64_t, std::set<KeyCode>> controlKeysSeen_;  // held when the frame started

    std::map<std::string, float, std::less<>> scriptedAxes_;
    std::map<std::pair<uint64_t, std::string>, float> controlAxes_;
    std::map<std::string, float, std::less<>> pendingDeltas_, frameDeltas_;
    std::map<std::string, float, std::less<>> keyboardRaw_, keyboardSmoothed_, analog_;
    mutable std::set<std::string, std::less<>> fedAxes_, warnedAxes_;

    bool touchInUse_ = false;
    int stickFlick_ = 0;
    CursorLockMode lockState_ = CursorLockMode::None;
    bool cursorVisible_ = true;
    Vector2 mousePosition_;

    struct ScriptedPointer {
        bool active = false;
        bool present = false;
        bool pressed = false;
        bool pressReported = false;
        bool releaseAfterReport = false;
        Vector2 position;
    } pointer_;
    bool desktopPointerSent_ = false;
    std::map<int, Finger> scriptedFingers_;
    std::vector<Touch> touches_;
    std::map<int, Vector2> lastTouchPosition_;
};

// The running engine's input, or one kept for code that runs without an engine.
namespace Input {
InputState& state();
inline float GetAxis(std::string_view name) { return state().GetAxis(name); }
inline float GetAxisRaw(std::string_view name) { return state().GetAxisRaw(name); }
inline bool GetKey(KeyCode key) { return state().GetKey(key); }
inline bool GetKeyDown(KeyCode key) { return state().GetKeyDown(key); }
inline bool GetKeyUp(KeyCode key) { return state().GetKeyUp(key); }
inline bool GetMouseButton(int button) { return state().GetMouseButton(button); }
inline bool GetMouseButtonDown(int button) { return state().GetMouseButtonDown(button); }
inline bool GetMouseButtonUp(int button) { return state().GetMouseButtonUp(button); }
inline Vector2 mousePosition() { return state().mousePosition(); }
inline int touchCount() { return state().touchCount(); }
inline Touch GetTouch(int index) { return state().GetTouch(index); }
inline bool cursorLocked() { return state().cursorLocked(); }
inline void SetCursorLocked(bool locked) { state().SetCursorLocked(locked); }
inline bool cursorVisible() { return state().cursorVisible(); }
inline void SetCursorVisible(bool visible) { state().SetCursorVisible(visible); }
inline void SetAxis(const std::string& name, float value) { state().SetAxis(name, value); }
inline void SetHeld(const std::vector<KeyCode>& keys) { state().SetHeld(keys); }
inline void Press(KeyCode key) { state().Press(key); }
inline void HandleSdlEvent(const void* sdlEvent) { state().HandleSdlEvent(sdlEvent); }
}  // namespace Input

// Updates the input state at step 1 of every frame and hands the pointers to the interface.
class InputSystem : public EngineSystem {
public:
    InputState& state() { return state_; }
    void BeginFrame() override;
    void OnApplicationPause(bool paused) override;

private:
    InputState state_;
};

}  // namespace nw

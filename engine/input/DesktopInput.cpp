/*
 * Collects SDL events into input state that the game reads at its own pace. HandleSdlEvent
 * translates each event and passes it to a setter for keys, mouse, fingers or controller. Held
 * state lasts until the matching release, FocusLost or, for controllers, an unplug, while presses
 * are also noted in pressedSinceTake_, so a key tapped between two reads is still seen once. The
 * Take methods empty what they have gathered, so a second call in the same step finds only what is
 * still held.
 */
#include "engine/input/DesktopInput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/Screen.h"

namespace nw {

// Open controllers by joystick instance id, the id SDL sends when one is removed. Each handle is
// closed on removal or in the destructor. All controllers feed the same padAxes_ and padButtons_.
struct DesktopInput::Impl {
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
};

DesktopInput::DesktopInput() : impl_(std::make_unique<Impl>()) {}

DesktopInput::~DesktopInput() {
    // The window may have shut SDL down first; then the controllers are gone already.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        for (auto& [id, pad] : impl_->controllers) SDL_GameControllerClose(pad);
}

namespace {

// Maps an SDL key to a key code, or to None for keys without one, which HandleSdlEvent then drops.
KeyCode FromSdlKey(SDL_Keycode sym) {
    // Printable keys and the ASCII controls share their numbers with the key codes.
    if (sym >= 0 && sym <= 127 && IsKnownKeyCode(static_cast<int>(sym))) return static_cast<KeyCode>(sym);
    // SDL numbers F1 to F12 and F13 to F15 in two separate blocks, so each needs its own offset.
    // SDLK_F3 is SDLK_F1 + 2 and becomes KeyCode::F1 + 2.
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    if (sym >= SDLK_F13 && sym <= SDLK_F15) return static_cast<KeyCode>(static_cast<int>(KeyCode::F13) + (sym - SDLK_F13));
    // SDL puts keypad 0 after keypad 9, so 0 cannot join this range and is handled in the switch.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
        case SDLK_CAPSLOCK: return KeyCode::CapsLock;
        case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_LGUI: return KeyCode::LeftWindows;
        case SDLK_RGUI: return KeyCode::RightWindows;
        case SDLK_MODE: return KeyCode::AltGr;
        case SDLK_KP_0: return KeyCode::Keypad0;
        case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
        case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
        case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
        case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
        case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
        case SDLK_PAUSE: return KeyCode::Pause;
        case SDLK_PRINTSCREEN: return KeyCode::Print;
        case SDLK_HELP: return KeyCode::Help;
        case SDLK_SYSREQ: return KeyCode::SysReq;
        case SDLK_MENU: return KeyCode::Menu;
        case SDLK_CLEAR: return KeyCode::Clear;
        default: return KeyCode::None;
    }
}

// Every controller button also reports its own code, JoystickButton0 + its SDL index (A 0,
// B 1, X 2, Y 3, ...), so menus can tell the controller's B (back) from the E key it also holds.
KeyCode PadButtonKey(GamepadButton button) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + static_cast<int>(button));
}

// SDL counts middle as 2 and right as 3, while here right is 1 and middle 2, so a plain
// subtraction would swap them. Unknown buttons give -1, which the caller drops.
int FromSdlMouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

// SDL counts y down from the top of the window; the interface counts it up from the bottom.
Vector2 ToScreen(float x, float y) { return {x, static_cast<float>(Screen::height()) - y}; }

// The keyboard or mouse code a controller button stands in for. Buttons not listed report only
// their PadButtonKey code. The shoulders match the triggers, which SetGamepadAxis and TakeHeldKeys
// handle: left is Mouse1, right is Mouse0.
KeyCode PadKey(GamepadButton b) {
    switch (b) {
        case GamepadButton::A: return KeyCode::Space;
        case GamepadButton::B: return KeyCode::E;
        case GamepadButton::X: return KeyCode::R;
        case GamepadButton::Y: return KeyCode::Tab;
        case GamepadButton::Start: return KeyCode::Escape;
        case GamepadButton::LeftStick: return KeyCode::LeftShift;
        case GamepadButton::LeftShoulder: return KeyCode::Mouse1;
        case GamepadButton::RightShoulder: return KeyCode::Mouse0;
        case GamepadButton::DpadUp: return KeyCode::UpArrow;
        case GamepadButton::DpadDown: return KeyCode::DownArrow;
        case GamepadButton::DpadLeft: return KeyCode::LeftArrow;
        case GamepadButton::DpadRight: return KeyCode::RightArrow;
        default: return KeyCode::None;
    }
}

// Works on the length of the stick vector, so the direction is kept, and rescales so that output
// starts at 0 at the edge of the zone. With dz 0.2, (0.6, 0) becomes (0.6 - 0.2) / 0.8 = 0.5, and
// a corner reading of (1, 1) is limited to length 1. dz must stay below 1, since 1 - dz is the
// divisor.
Vector2 DeadZone(Vector2 v, float dz) {
    const float m = v.magnitude();
    // The second test matters when dz is 0: a centred stick would otherwise divide by a length of
    // 0.
    if (m <= dz || m <= 0) return {};
    const float scaled = (std::min(m, 1.0f) - dz) / (1.0f - dz);
    return v * (scaled / m);
}

// The Sint16 range reaches -32768, which would come out just below -1 without the clamp.
float AxisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

// sdlEvent must point to an SDL_Event. Null and event types not handled here are ignored.
void DesktopInput::HandleSdlEvent(const void* sdlEvent) {
    if (!sdlEvent) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat adds nothing to a held key, and after FocusLost it would set the key
            // down again.
            if (e.key.repeat) return;
            if (const KeyCode k = FromSdlKey(e.key.keysym.sym); k != KeyCode::None) SetKey(k, e.type == SDL_KEYDOWN);
            return;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches come as fingers
            // The position needs the window height to flip y, but the movement only needs its sign
            // changed.
            MouseMoved(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                       {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            // With SDL_MOUSE_TOUCH_EVENTS=1 (touch played with a mouse) SDL sends the press
            // again as a finger: one press, one tap, not a click and a tap.
            if (SDL_GetHintBoolean(SDL_HINT_MOUSE_TOUCH_EVENTS, SDL_FALSE)) return;
            const int b = FromSdlMouseButton(e.button.button);
            if (b < 0) return;
            // The position is updated before the button, so the click lands where it was made even
            // without a motion event. The zero delta keeps it from counting as mouse movement.
            MouseMoved(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), {});
            SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return;
        }
        case SDL_MOUSEWHEEL:
            // With flipped scrolling SDL reports the opposite sign; negating it gives the same
            // direction on either setting.
            MouseWheel(static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y));
            return;
        case SDL_WINDOWEVENT:
            // Releases made while another window has the focus do not arrive here, so everything
            // held is dropped. Leaving the window only marks the mouse as outside.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                FocusLost();
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE)
                SetMouseInside(false);
            else if (e.window.event == SDL_WINDOWEVENT_ENTER)
                SetMouseInside(true);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, with y downwards: y 0.25 in a
            // window 800 high becomes 0.75 * 800 = 600.
            const Vector2 p{e.tfinger.x * static_cast<float>(Screen::width()), (1.0f - e.tfinger.y) * static_cast<float>(Screen::height())};
            const auto id = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN)
                FingerDown(id, p);
            else if (e.type == SDL_FINGERMOTION)
                FingerMove(id, p);
            else
                FingerUp(id);
            return;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // Here cdevice.which is a device index, but on removal it is an instance id, so the
            // map key has to be asked from the opened controller.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
                impl_->controllers[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
            return;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = impl_->controllers.find(e.cdevice.which);
            if (it != impl_->controllers.end()) {
                SDL_GameControllerClose(it->second);
                impl_->controllers.erase(it);
            }
            // A pulled controller lets go of whatever it held.
            for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a) padAxes_[a] = 0;
            // Loops over a copy, because SetGamepadButton erases from padButtons_ and would
            // invalidate the iterator.
            for (GamepadButton b : std::set<GamepadButton>(padButtons_)) SetGamepadButton(b, false);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const float v = AxisValue(e.caxis.value);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: SetGamepadAxis(GamepadAxis::LeftX, v); break;
                // SDL's stick y grows downwards; negated, so pushing up is positive.
                case SDL_CONTROLLER_AXIS_LEFTY: SetGamepadAxis(GamepadAxis::LeftY, -v); break;
                case SDL_CONTROLLER_AXIS_RIGHTX: SetGamepadAxis(GamepadAxis::RightX, v); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: SetGamepadAxis(GamepadAxis::RightY, -v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: SetGamepadAxis(GamepadAxis::TriggerLeft, std::max(0.0f, v)); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: SetGamepadAxis(GamepadAxis::TriggerRight, std::max(0.0f, v)); break;
                default: break;
            }
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // The cast relies on GamepadButton using SDL's button numbers. Anything from Count
            // upwards is dropped.
            if (e.cbutton.button < static_cast<int>(GamepadButton::Count))
                SetGamepadButton(static_cast<GamepadButton>(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        default: return;
    }
}

// ---- raw state

void DesktopInput::SetKey(KeyCode key, bool down) {
    // Applied once, not followed further: with A to B and B to C, pressing A gives B. Mapping a
    // key to None turns it off. Press and release both pass through here, so a mapping changed
    // while its key is held would make the release erase a different code.
    if (auto it = remap_.find(key); it != remap_.end()) key = it->second;
    if (key == KeyCode::None) return;
    if (down) {
        keys_.insert(key);
        pressedSinceTake_.insert(key);
    } else {
        keys_.erase(key);
    }
}

void DesktopInput::SetMouseButton(int button, bool down) {
    // The button is added to KeyCode::Mouse0 to get its code, so it has to stay within 0 to 6.
    if (button < 0 || button > 6) return;
    if (down) {
        buttons_.insert(button);
        pressedSinceTake_.insert(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button));
        // Kept apart from pressedSinceTake_, where Mouse0 may also come from a controller's right
        // trigger or shoulder.
        if (button == 0) leftTapped_ = true;
    } else {
        buttons_.erase(button);
    }
}

// The position is replaced, but movement adds up over all events until TakeMouseDelta.
void DesktopInput::MouseMoved(Vector2 position, Vector2 delta) {
    mouseKnown_ = true;
    mousePosition_ = position;
    mouseDelta_ += delta;
}

void DesktopInput::MouseWheel(float notches) { wheel_ += notches; }
void DesktopInput::SetMouseInside(bool inside) { mouseInside_ = inside; }

// Lets go of everything and discards movement, wheel steps and taps not yet read, so nothing from
// before the loss shows up later.
void DesktopInput::FocusLost() {
    keys_.clear();
    pressedSinceTake_.clear();
    buttons_.clear();
    leftTapped_ = false;
    padButtons_.clear();
    for (float& a : padAxes_) a = 0;
    mouseDelta_ = {};
    wheel_ = 0;
    // Finger entries stay, marked as lifted. Their SDL ids are forgotten, so late motion or lift
    // events for them are ignored.
    for (auto& [id, f] : fingers_) f.down = false;
    fingerIds_.clear();
}

void DesktopInput::FingerDown(int64_t id, Vector2 position) {
    // Fingers get the smallest free number, as touch lists count them.
    int small = 0;
    while (std::any_of(fingerIds_.begin(), fingerIds_.end(), [&](auto& kv) { return kv.second == small; }) || fingers_.count(small)) ++small;
    // A number stays taken while either map holds it. With fingers 0 and 1 down and 0 lifted, the
    // next finger gets 2 while the entry for 0 is still in fingers_, and 0 once it is gone.
    fingerIds_[id] = small;
    fingers_[small] = {position, true, false};
}

void DesktopInput::FingerMove(int64_t id, Vector2 position) {
    auto it = fingerIds_.find(id);
    if (it == fingerIds_.end()) return;
    auto f = fingers_.find(it->second);
    if (f != fingers_.end() && f->second.down) f->second.position = position;
}

// The SDL id is freed at once, but the entry in fingers_ remains, with down false and its last
// position.
void DesktopInput::FingerUp(int64_t id) {
    auto it = fingerIds_.find(id);
    if (it == fingerIds_.end()) return;
    auto f = fingers_.find(it->second);
    if (f != fingers_.end()) f->second.down = false;
    fingerIds_.erase(it);
}

void DesktopInput::SetGamepadAxis(GamepadAxis axis, float value) {
    // Count is not a valid index into padAxes_, and a NaN or infinite value would spoil the
    // threshold tests and stick lengths.
    if (axis == GamepadAxis::Count || !std::isfinite(value)) return;
    // A trigger counts as pressed only when it crosses the threshold upwards: at a threshold of
    // 0.5, going from 0.3 to 0.7 notes a press, and 0.7 to 0.9 does not. Both triggers are
    // compared each time; one that did not change adds nothing.
    const bool wasLeft = padAxes_[static_cast<int>(GamepadAxis::TriggerLeft)] > triggerThreshold;
    const bool wasRight = padAxes_[static_cast<int>(GamepadAxis::TriggerRight)] > triggerThreshold;
    padAxes_[static_cast<int>(axis)] = value;
    if (!wasLeft && padAxes_[static_cast<int>(GamepadAxis::TriggerLeft)] > triggerThreshold) pressedSinceTake_.insert(KeyCode::Mouse1);
    if (!wasRight && padAxes_[static_cast<int>(GamepadAxis::TriggerRight)] > triggerThreshold) pressedSinceTake_.insert(KeyCode::Mouse0);
}

void DesktopInput::SetGamepadButton(GamepadButton button, bool down) {
    if (button == GamepadButton::Count) return;
    if (down) {
        padButtons_.insert(button);
        // One press notes both codes: B gives E and JoystickButton1. Releasing it leaves these
        // notes in place until the next TakeHeldKeys.
        if (const KeyCode k = PadKey(button); k != KeyCode::None) pressedSinceTake_.insert(k);
        pressedSinceTake_.insert(PadButtonKey(button));
    } else {
        padButtons_.erase(button);
    }
}

// ---- reading

std::set<KeyCode> DesktopInput::TakeHeldKeys() {
    // Built anew from every source, so a key held in two ways stays down until both let go: E on
    // the keyboard and B on the controller, for example. Presses already released are added from
    // pressedSinceTake_.
    std::set<KeyCode> out = keys_;
    out.insert(pressedSinceTake_.begin(), pressedSinceTake_.end());
    for (int b : buttons_) out.insert(static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + b));
    for (GamepadButton b : padButtons_) {
        if (const KeyCode k = PadKey(b); k != KeyCode::None) out.insert(k);
        out.insert(PadButtonKey(b));
    }
    if (padAxes_[static_cast<int>(GamepadAxis::TriggerLeft)] > triggerThreshold) out.insert(KeyCode::Mouse1);
    if (padAxes_[static_cast<int>(GamepadAxis::TriggerRight)] > triggerThreshold) out.insert(KeyCode::Mouse0);
    pressedSinceTake_.clear();
    // This also ends a quick left click, so mouseLeftForPointer has to be read before TakeHeldKeys
    // or a click already released is missed.
    leftTapped_ = false;
    return out;
}

// Returns the sum of all movement since the last call; 3 then 4 to the right gives 7, and a second
// call gives 0.
Vector2 DesktopInput::TakeMouseDelta() {
    const Vector2 d = mouseDelta_;
    mouseDelta_ = {};
    return d;
}

float DesktopInput::TakeWheel() {
    const float w = wheel_;
    wheel_ = 0;
    return w;
}

// Only the real left button counts here, not the controller inputs that also report Mouse0.
bool DesktopInput::mouseLeftForPointer() const { return buttons_.count(0) > 0 || leftTapped_; }

// padAxes_ keeps raw values and the dead zone is applied on reading, to x and y together, so a
// change to stickDeadZone works at once.
Vector2 DesktopInput::leftStick() const {
    return DeadZone({padAxes_[static_cast<int>(GamepadAxis::LeftX)], padAxes_[static_cast<int>(GamepadAxis::LeftY)]}, stickDeadZone);
}

Vector2 DesktopInput::rightStick() const {
    return DeadZone({padAxes_[static_cast<int>(GamepadAxis::RightX)], padAxes_[static_cast<int>(GamepadAxis::RightY)]}, stickDeadZone);
}

}  // namespace nw

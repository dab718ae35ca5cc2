/*
 * Folds keyboard, mouse, controller, touch, scripted input and on-screen controls into one state
 * per frame. Calls between frames mostly just store what each source reports; BeginFrame then
 * works out touches, feeds pointers to the interface, merges keys, computes axes and lastly moves
 * the interface's focus. That order matters, because controls pressed by the pointers write keys
 * and axes back into the same object. Scripted and control axes are read live by Axis, while keys
 * and device axes hold still until the next frame.
 */
#include "engine/input/Input.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/DesktopInput.h"
#include "engine/time/Time.h"
#include "engine/ui/UISystem.h"

namespace nw {

namespace {
constexpr float kKeySensitivity = 3.0f;  // how fast a keyboard axis eases towards a held key
constexpr float kKeyGravity = 3.0f;      // and back to rest

bool Known(std::string_view axis) {
    return axis == "Horizontal" || axis == "Vertical" || axis == "Mouse X" || axis == "Mouse Y" || axis == "Mouse ScrollWheel";
}

// The source deflected furthest wins; the first of equals.
void Consider(float& best, float v) {
    if (std::fabs(v) > std::fabs(best)) best = v;
}

template <class Map>
float Lookup(const Map& m, std::string_view name) {
    auto it = m.find(name);
    return it == m.end() ? 0.0f : it->second;
}
}  // namespace

InputState::InputState() : desktop_(std::make_unique<DesktopInput>()) {}
InputState::~InputState() = default;

// ---- reading

float InputState::Axis(std::string_view name, bool raw) const {
    float best = 0;
    Consider(best, Lookup(scriptedAxes_, name));
    // The map orders by owner first, so finding an axis name takes a full scan. Two owners of one
    // axis compete instead of adding: 0.5 and -0.8 read -0.8.
    for (const auto& [key, v] : controlAxes_)
        if (key.second == name) Consider(best, v);
    Consider(best, Lookup(frameDeltas_, name));
    Consider(best, Lookup(raw ? keyboardRaw_ : keyboardSmoothed_, name));
    Consider(best, Lookup(analog_, name));
    // fedAxes_ remembers names even when they were fed 0, so only a name that no source has set
    // gets the warning, and warnedAxes_ limits it to once although an axis may be read every
    // frame.
    if (best == 0 && !Known(name) && !fedAxes_.count(name) && !warnedAxes_.count(name)) {
        warnedAxes_.emplace(name);
        Log::Warning("Input: axis \"" + std::string(name) + "\" is fed by nothing; it reads 0");
    }
    return best;
}

float InputState::GetAxis(std::string_view name) const { return Axis(name, false); }
float InputState::GetAxisRaw(std::string_view name) const { return Axis(name, true); }
bool InputState::GetKey(KeyCode key) const { return held_.count(key) > 0; }
bool InputState::GetKeyDown(KeyCode key) const { return down_.count(key) > 0; }
bool InputState::GetKeyUp(KeyCode key) const { return up_.count(key) > 0; }

Touch InputState::GetTouch(int index) const {
    if (index < 0 || index >= static_cast<int>(touches_.size())) return {};
    return touches_[static_cast<size_t>(index)];
}

// ---- scripted

void InputState::SetAxis(const std::string& name, float value) {
    Note(name);
    scriptedAxes_[name] = std::isfinite(value) ? value : 0.0f;
}
void InputState::ClearAxes() { scriptedAxes_.clear(); }
void InputState::SetHeld(const std::vector<KeyCode>& keys) { scriptedHeld_ = std::set<KeyCode>(keys.begin(), keys.end()); }
void InputState::Press(KeyCode key) { pulses_.insert(key); }

void InputState::PointerDown(Vector2 position) {
    pointer_.active = pointer_.present = true;
    pointer_.position = position;
    pointer_.pressed = true;
    pointer_.pressReported = false;
    pointer_.releaseAfterReport = false;
}
void InputState::PointerMove(Vector2 position) {
    pointer_.active = pointer_.present = true;
    pointer_.position = position;
}
void InputState::PointerUp() {
    // A press not yet seen by a frame still counts for one frame.
    if (pointer_.pressed && !pointer_.pressReported)
        pointer_.releaseAfterReport = true;
    else
        pointer_.pressed = false;
}
void InputState::PointerLeave() {
    // active stays set so that FeedPointers can send one last sample with present false before it
    // drops the pointer.
    PointerUp();
    pointer_.present = false;
}

void InputState::TouchDown(int fingerId, Vector2 position) { scriptedFingers_[fingerId] = {position, true, false}; }
void InputState::TouchMove(int fingerId, Vector2 position) {
    auto it = scriptedFingers_.find(fingerId);
    if (it != scriptedFingers_.end() && it->second.down) it->second.position = position;
}
void InputState::TouchUp(int fingerId) {
    auto it = scriptedFingers_.find(fingerId);
    if (it != scriptedFingers_.end()) it->second.down = false;
}

// ---- controls

void InputState::SetControlAxis(uint64_t owner, const std::string& axis, float value) {
    Note(axis);
    if (value == 0.0f || !std::isfinite(value))
        controlAxes_.erase({owner, axis});
    else
        controlAxes_[{owner, axis}] = value;
}

void InputState::AddAxisDelta(const std::string& axis, float delta) {
    Note(axis);
    if (std::isfinite(delta)) pendingDeltas_[axis] += delta;
}

void InputState::SetControlKey(uint64_t owner, KeyCode key, bool held) {
    if (held) {
        controlKeys_[owner].insert(key);
        return;
    }
    auto it = controlKeys_.find(owner);
    if (it == controlKeys_.end() || !it->second.erase(key)) return;
    // Released before any frame saw it held: it still counts as pressed for one frame.
    const auto seen = controlKeysSeen_.find(owner);
    if (seen == controlKeysSeen_.end() || !seen->second.count(key)) pulses_.insert(key);
}

void InputState::ReleaseControls(uint64_t owner) {
    controlKeys_.erase(owner);
    controlKeysSeen_.erase(owner);
    for (auto it = controlAxes_.begin(); it != controlAxes_.end();)
        it = it->first.first == owner ? controlAxes_.erase(it) : std::next(it);
}

void InputState::HandleSdlEvent(const void* sdlEvent) { desktop_->HandleSdlEvent(sdlEvent); }

// ---- the frame

void InputState::UpdateTouches() {
    touches_.clear();
    auto report = [&](int id, Finger& f) {
        Touch t;
        t.fingerId = id;
        t.position = f.position;
        auto last = lastTouchPosition_.find(id);
        // A finger id can be reused, so the stored position counts only once this press has been
        // reported; otherwise the first delta could be a jump from the old touch.
        t.deltaPosition = (f.reported && last != lastTouchPosition_.end()) ? f.position - last->second : Vector2{};
        if (!f.reported)
            t.phase = TouchPhase::Began;
        else if (!f.down)
            t.phase = TouchPhase::Ended;
        else
            t.phase = (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchPhase::Moved : TouchPhase::Stationary;
        lastTouchPosition_[id] = f.position;
        touches_.push_back(t);
    };
    // A finger lifted before any frame saw it still begins this frame and ends the next.
    std::map<int, Finger> merged;
    for (auto& [id, p] : desktop_->fingers()) merged[id] = {p.position, p.down, p.reported};
    // Scripted fingers replace device fingers with the same id. merged holds copies, so the
    // reported flags are set on the two source maps by advance below.
    for (auto& [id, f] : scriptedFingers_) merged[id] = f;
    for (auto& [id, f] : merged) report(id, f);
    auto advance = [&](auto& fingers) {
        for (auto it = fingers.begin(); it != fingers.end();) {
            // A tap that starts and ends between frames has down false and reported false: frame
            // one gives Began and sets reported, frame two gives Ended and erases the entry here.
            if (it->second.reported && !it->second.down) {
                it = fingers.erase(it);
                continue;
            }
            it->second.reported = true;
            ++it;
        }
    };
    advance(scriptedFingers_);
    advance(desktop_->fingers());
    for (auto it = lastTouchPosition_.begin(); it != lastTouchPosition_.end();)
        it = merged.count(it->first) ? std::next(it) : lastTouchPosition_.erase(it);
}

void InputState::FeedPointers() {
    std::vector<PointerSample> samples;
    if (pointer_.active) {
        samples.push_back({-1, pointer_.position, pointer_.pressed, pointer_.present});
        mousePosition_ = pointer_.position;
        pointer_.pressReported = pointer_.pressed;
        // Down then Up before a frame: this frame's sample was pushed with pressed true, and
        // clearing it now makes the next frame's sample a release.
        if (pointer_.releaseAfterReport) {
            pointer_.pressed = false;
            pointer_.releaseAfterReport = false;
        }
        if (!pointer_.present) pointer_.active = false;
    } else if (desktop_->mouseKnown()) {
        mousePosition_ = desktop_->mousePosition();
        const bool present = desktop_->mouseInside() && !cursorLocked();
        // A locked cursor is for looking around: it leaves the interface alone.
        if (present || desktopPointerSent_) {
            // When the mouse leaves or the cursor locks, desktopPointerSent_ lets one sample with
            // present false through, then turns false so nothing more is sent.
            samples.push_back({-1, desktop_->mousePosition(), present && desktop_->mouseLeftForPointer(), present});
            desktopPointerSent_ = present;
        }
    }
    for (const Touch& t : touches_) {
        const bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        samples.push_back({t.fingerId, t.position, down, down});
    }
    if (samples.empty()) return;
    UISystem& ui = UISystem::Current();
    for (const PointerSample& s : samples) ui.ProcessPointer(s);
}

void InputState::BeginFrame(float dt) {
    ++frame_;
    UpdateTouches();
    // Pointers first: the controls they press feed this frame's keys and axes.
    FeedPointers();

    std::set<KeyCode> now = scriptedHeld_;
    now.insert(pulses_.begin(), pulses_.end());
    pulses_.clear();
    // Must come after FeedPointers: mouseLeftForPointer counts left presses made since the last
    // TakeHeldKeys, so taking the keys earlier would hide a quick click from the interface.
    const std::set<KeyCode> device = desktop_->TakeHeldKeys();
    now.insert(device.begin(), device.end());
    // A key, mouse button or controller button going down means the player is not on touch.
    bool keyPressed = false;
    for (KeyCode k : now) keyPressed = keyPressed || (k != KeyCode::None && !held_.count(k));
    // Added after the keyPressed test, so pressing an on-screen button does not end touchInUse_.
    for (const auto& [owner, keys] : controlKeys_) now.insert(keys.begin(), keys.end());
    controlKeysSeen_ = controlKeys_;
    now.erase(KeyCode::None);
    // Both edges come from comparing with last frame's held_, so that set is replaced last. With A
    // held before and A and Space held now, down_ gets Space and up_ stays empty.
    down_.clear();
    up_.clear();
    for (KeyCode k : now)
        if (!held_.count(k)) down_.insert(k);
    for (KeyCode k : held_)
        if (!now.count(k)) up_.insert(k);
    held_ = std::move(now);
    // A finger landing wins over a mouse press of the same frame: a desktop that turns mouse
    // presses into touches reports both.
    if (keyPressed) touchInUse_ = false;
    for (const Touch& t : touches_)
        if (t.phase == TouchPhase::Began) touchInUse_ = true;

    frameDeltas_ = std::move(pendingDeltas_);
    pendingDeltas_.clear();
    // The mouse looks only while the cursor is locked: a free cursor is on its way to a button.
    Vector2 mouse = desktop_->TakeMouseDelta() * (cursorLocked() ? kMousePixelToAxis * desktop_->mouseSensitivity : 0.0f);
    // The stick gives a rate, so it is scaled by dt: full deflection at 60 per second over a 0.02
    // s frame adds 1.2. Mouse motion is already a distance and is not scaled by time.
    Vector2 look = desktop_->rightStick() * (desktop_->gamepadLookSpeed * dt);
    if (desktop_->invertLook) {
        mouse.y = -mouse.y;
        look.y = -look.y;
    }
    // These add to what AddAxisDelta collected, so a look pad drag of 0.5 and mouse motion of 0.3
    // make 0.8.
    if (mouse.x != 0 || look.x != 0) frameDeltas_["Mouse X"] += mouse.x + look.x;
    if (mouse.y != 0 || look.y != 0) frameDeltas_["Mouse Y"] += mouse.y + look.y;
    if (const float wheel = desktop_->TakeWheel(); wheel != 0) frameDeltas_["Mouse ScrollWheel"] += wheel * 0.1f;

    auto keyAxis = [&](KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
        return static_cast<float>((GetKey(pos1) || GetKey(pos2)) - (GetKey(neg1) || GetKey(neg2)));
    };
    keyboardRaw_["Horizontal"] = keyAxis(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
    keyboardRaw_["Vertical"] = keyAxis(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
    for (auto& [name, raw] : keyboardRaw_) {
        float& v = keyboardSmoothed_[name];
        if (raw != 0) {
            // With dt 0.1 and v at -0.6, a held positive key first sets v to 0 and then moves it
            // to 0.3; without the snap it would still read -0.3.
            if (v * raw < 0) v = 0;  // snap through the middle when reversing
            v = Mathf::MoveTowards(v, raw, kKeySensitivity * dt);
        } else {
            v = Mathf::MoveTowards(v, 0, kKeyGravity * dt);
        }
    }
    const Vector2 stick = desktop_->leftStick();
    analog_["Horizontal"] = stick.x;
    analog_["Vertical"] = stick.y;
    NavigateInterface(stick);
}

void InputState::NavigateInterface(Vector2 stick) {
    // A flick of the stick counts once, until it comes back towards the middle.
    int flick = 0;
    // Between 0.3 and 0.5 nothing changes, so a stick wavering around one threshold does not
    // repeat the step. This runs even while the cursor is locked, so a stick already pushed when
    // the cursor is freed does not move the focus.
    if (std::fabs(stick.x) > 0.5f || std::fabs(stick.y) > 0.5f) {
        // Down and right step forward (1), up and left step back (-1); on a tie the vertical
        // direction decides, so (0.7, 0.7) gives -1.
        flick = std::fabs(stick.y) >= std::fabs(stick.x) ? (stick.y < 0 ? 1 : -1) : (stick.x > 0 ? 1 : -1);
        if (flick == stickFlick_) flick = 0;
        else stickFlick_ = flick;
    } else if (std::fabs(stick.x) < 0.3f && std::fabs(stick.y) < 0.3f) {
        stickFlick_ = 0;
    }
    // While the cursor is locked the keys belong to the game (the arrows walk).
    if (cursorLocked()) return;
    UISystem& ui = UISystem::Current();
    int step = flick;
    if (GetKeyDown(KeyCode::Tab)) step += (GetKey(KeyCode::LeftShift) || GetKey(KeyCode::RightShift)) ? -1 : 1;
    if (GetKeyDown(KeyCode::DownArrow) || GetKeyDown(KeyCode::RightArrow)) ++step;
    if (GetKeyDown(KeyCode::UpArrow) || GetKeyDown(KeyCode::LeftArrow)) --step;
    if (step != 0) ui.MoveFocus(step);
    // Enter, Space (a controller's A) and the keypad's Enter press the focused or main button.
    if (GetKeyDown(KeyCode::Return) || GetKeyDown(KeyCode::KeypadEnter) || GetKeyDown(KeyCode::Space)) ui.Submit();
}

// held_ is emptied directly, so the keys let go here give no GetKeyUp. The scripted pointer and
// fingers are only marked as gone, so the next BeginFrame still tells the interface they ended.
// fedAxes_ and warnedAxes_ are kept.
void InputState::Reset() {
    held_.clear();
    down_.clear();
    up_.clear();
    scriptedHeld_.clear();
    pulses_.clear();
    controlKeys_.clear();
    controlKeysSeen_.clear();
    scriptedAxes_.clear();
    controlAxes_.clear();
    pendingDeltas_.clear();
    frameDeltas_.clear();
    keyboardRaw_.clear();
    keyboardSmoothed_.clear();
    analog_.clear();
    desktop_->FocusLost();
    if (pointer_.active) PointerLeave();
    for (auto& [id, f] : scriptedFingers_) f.down = false;
}

// ---- service access

namespace Input {
InputState& state() {
    if (InputSystem* s = Engine::System<InputSystem>()) return s->state();
    // Built on first use and separate from the system's own state, so input set here before an
    // engine runs is not seen by that engine later.
    static InputState standalone;
    return standalone;
}
}  // namespace Input

void InputSystem::BeginFrame() { state_.BeginFrame(Time::unscaledDeltaTime()); }

void InputSystem::OnApplicationPause(bool paused) {
    // Releases that happen while paused may not arrive, so device keys are let go; scripted and
    // control input stays as it was.
    if (paused) state_.desktop().FocusLost();
}

NW_REGISTER_SYSTEM(InputSystem, -1000);

}  // namespace nw

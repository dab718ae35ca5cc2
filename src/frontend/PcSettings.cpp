/*
 * Keeps the desktop settings stored, applied and shown. PcSettings is a single component that
 * survives scene changes: Awake repairs the stored preferences, loads the key bindings and applies
 * everything, and Step later changes one setting and reapplies the group it belongs to. The fields
 * starting with "applied" record what was put into effect. PcOptionRow calls Step and shows
 * ValueText; KeyBindRow captures a key and passes it to Rebind. While a row listens the key remap
 * is lifted, and the shared count gListeningRows makes MenuNavigator hold still, so listening must
 * end through StopListening.
 */
#include "src/frontend/PcSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/input/DesktopInput.h"
#include "engine/input/Input.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/time/Engine.h"
#include "engine/ui/Text.h"
#include "src/audio/SoundManager.h"
#include "src/player/FPSCharacterController.h"

namespace nw {

NW_REGISTER_ENUM(PcOption, {{"Resolution", PcOption::Resolution},
                            {"WindowMode", PcOption::WindowMode},
                            {"VSync", PcOption::VSync},
                            {"FrameCap", PcOption::FrameCap},
                            {"FieldOfView", PcOption::FieldOfView},
                            {"MouseSensitivity", PcOption::MouseSensitivity},
                            {"InvertLook", PcOption::InvertLook},
                            {"GamepadLook", PcOption::GamepadLook},
                            {"Subtitles", PcOption::Subtitles},
                            {"FilmEffects", PcOption::FilmEffects}});

NW_REGISTER_ENUM(GameAction, {{"MoveForward", GameAction::MoveForward},
                              {"MoveBack", GameAction::MoveBack},
                              {"MoveLeft", GameAction::MoveLeft},
                              {"MoveRight", GameAction::MoveRight},
                              {"Run", GameAction::Run},
                              {"Interact", GameAction::Interact},
                              {"SwitchItem", GameAction::SwitchItem},
                              {"Torch", GameAction::Torch},
                              {"Reload", GameAction::Reload}});

NW_REGISTER_COMPONENT(PcSettings, Component) {
    t.Field("appliedWindow", &PcSettings::appliedWindow);
    t.Field("appliedFrameCap", &PcSettings::appliedFrameCap);
    t.Field("appliedFieldOfView", &PcSettings::appliedFieldOfView);
    t.Field("appliedMouseSensitivity", &PcSettings::appliedMouseSensitivity);
    t.Field("appliedInvertLook", &PcSettings::appliedInvertLook);
    t.Field("appliedGamepadLookSpeed", &PcSettings::appliedGamepadLookSpeed);
    t.Field("appliedSubtitles", &PcSettings::appliedSubtitles);
    t.Field("appliedFilmEffects", &PcSettings::appliedFilmEffects);
    t.Field("appliedRemap", &PcSettings::appliedRemap);
    t.Method("ApplyAll", &PcSettings::ApplyAll);
    t.Method("ResetKeyBindings", &PcSettings::ResetKeyBindings);
}

NW_REGISTER_COMPONENT(PcSettingsLink, Component) { t.Method("ResetKeyBindings", &PcSettingsLink::ResetKeyBindings); }

NW_REGISTER_COMPONENT(PcOptionRow, Component) {
    t.Field("option", &PcOptionRow::option);
    t.Field("valueText", &PcOptionRow::valueText);
    t.Method("Next", &PcOptionRow::Next);
    t.Method("Previous", &PcOptionRow::Previous);
}

NW_REGISTER_COMPONENT(KeyBindRow, Component) {
    t.Field("action", &KeyBindRow::action);
    t.Field("keyText", &KeyBindRow::keyText);
    t.Field("messageText", &KeyBindRow::messageText);
    t.Method("Listen", &KeyBindRow::Listen);
}

Ref<PcSettings> PcSettings::instance;

namespace {

// In the order of WindowMode's values: both the stored number and the window's current mode index
// it directly.
const char* kModeNames[] = {"Windowed", "Fullscreen", "Borderless"};

std::string Fixed(float v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
    return buf;
}

// A float setting: stored values that are not numbers go back to the default, values out of
// range are clamped; either is logged and written back, so every reader sees the same value.
float RepairFloat(const FloatPref& pref, float lo, float hi) {
    // A setting never stored yields its default without being written, so the key stays absent.
    if (!Prefs::HasKey(pref.key)) return pref.defaultValue;
    const float v = pref.Get();  // a value of the wrong type reads as the default
    if (std::isfinite(v) && v >= lo && v <= hi) return v;
    // For a 0..1 volume, 1.7 becomes 1, while NaN or infinity has no nearest limit and becomes the
    // default.
    const float fixed = std::isfinite(v) ? std::clamp(v, lo, hi) : pref.defaultValue;
    Log::Warning("Settings: stored " + std::string(pref.key) + " " + std::to_string(v) + " is outside " + Fixed(lo, 2) +
                 ".." + Fixed(hi, 2) + "; using " + Fixed(fixed, 2));
    pref.Set(fixed);
    return fixed;
}

// Unlike RepairFloat, this sends an out-of-range value to the default rather than to the nearest
// limit: for the 0..2 window mode, a stored 7 yields the default, not 2.
int RepairInt(const IntPref& pref, int lo, int hi) {
    if (!Prefs::HasKey(pref.key)) return pref.defaultValue;
    const int v = pref.Get();
    if (v >= lo && v <= hi) return v;
    Log::Warning("Settings: stored " + std::string(pref.key) + " " + std::to_string(v) + " is outside " +
                 std::to_string(lo) + ".." + std::to_string(hi) + "; using the default " + std::to_string(pref.defaultValue));
    pref.Set(pref.defaultValue);
    return pref.defaultValue;
}

float Stepped(float v, float step, int direction, float lo, float hi) {
    // Snaps to multiples of the step, counted from zero, so an off-grid value rejoins the grid:
    // 1.04 with step 0.1 and direction +1 is 11.4 steps, rounded to 11, giving 1.1. The clamp
    // makes further presses at a limit do nothing.
    const float next = std::round((v + step * static_cast<float>(direction)) / step) * step;
    return std::clamp(next, lo, hi);
}

Window* GameWindow() {
    RenderSystem* r = Engine::System<RenderSystem>();
    return r ? r->window() : nullptr;
}

void PlayClick() {
    if (SoundManager* s = SoundManager::instance.get()) s->Sound_Play_Once(SoundName::Button_Click);
}

// Shared by all rows; Listen and StopListening change it in pairs.
int gListeningRows = 0;

}  // namespace

const std::vector<int>& PcSettings::FrameCaps() {
    // Step cycles in this order and RepairStored rejects whatever is not listed. ValueText shows
    // -1 as Auto and 0 as Unlimited.
    static const std::vector<int> caps{-1, 30, 60, 120, 144, 0};
    return caps;
}

void PcSettings::RepairStored() {
    // The volumes and the touch aim value are the mobile settings' own; they are checked here
    // too, so a broken value never reaches the sound service or the player.
    static const FloatPref soundVol{SoundManager::soundVolPref, 1.0f};
    static const FloatPref musicVol{SoundManager::musicVolPref, 0.7f};
    RepairFloat(soundVol, 0, 1);
    RepairFloat(musicVol, 0, 1);
    RepairFloat(PrefKeys::Aim_Value, 0.5f, 10.0f);
    RepairInt(PcPrefs::WindowMode, 0, 2);
    // Zero is allowed for width and height because it means no chosen size; ApplyWindow asks for a
    // resolution only when both are positive.
    RepairInt(PcPrefs::Width, 0, 16384);
    RepairInt(PcPrefs::Height, 0, 16384);
    RepairInt(PcPrefs::VSync, 0, 1);
    // Two checks: 75 passes the range but is not an offered cap, so the second check replaces it
    // with the default.
    const int cap = RepairInt(PcPrefs::FrameCap, -1, 1000);
    const auto& caps = FrameCaps();
    if (std::find(caps.begin(), caps.end(), cap) == caps.end()) {
        Log::Warning("Settings: stored PC_FrameCap " + std::to_string(cap) + " is not one of the offered caps; using the default");
        PcPrefs::FrameCap.Set(PcPrefs::FrameCap.defaultValue);
    }
    RepairFloat(PcPrefs::FieldOfView, kFovMin, kFovMax);
    RepairFloat(PcPrefs::MouseSensitivity, kMouseMin, kMouseMax);
    RepairInt(PcPrefs::InvertLook, 0, 1);
    RepairFloat(PcPrefs::GamepadLook, kPadMin, kPadMax);
    RepairInt(PcPrefs::Subtitles, 0, 1);
    RepairInt(PcPrefs::FilmEffects, 0, 1);
}

void PcSettings::Awake() {
    // A second copy, such as one arriving with a reloaded scene, removes itself before it can
    // load, apply or register anything; the first one stays the instance.
    if (instance && instance.get() != this) {
        gameObject()->SetActive(false);
        Destroy(gameObject());
        return;
    }
    instance = Ref<PcSettings>(this);
    DontDestroyOnLoad(gameObject());
    // Repair comes first because ApplyAll reads the preferences straight from storage, and the
    // bindings must be loaded before ApplyInput builds the remap from them.
    RepairStored();
    bindings.Load(KeyBindings::DefaultFile());
    ApplyAll();
    if (Engine* e = Engine::CurrentOrNull()) {
        Ref<PcSettings> self(this);
        // Newly loaded scenes bring their own player cameras, which have not had the chosen field
        // of view set. The Ref is resolved at each call, so a call after the component is gone
        // does nothing.
        sceneListener_ = e->scenes().sceneLoaded.AddListener([self](Scene&) {
            if (PcSettings* s = self.get()) s->ApplyFieldOfView();
        });
        listening_ = true;
    }
}

void PcSettings::OnDestroy() {
    if (listening_)
        if (Engine* e = Engine::CurrentOrNull()) e->scenes().sceneLoaded.RemoveListener(sceneListener_);
}

void PcSettings::ApplyAll() {
    ApplyWindow();
    ApplyInput();
    ApplyFieldOfView();
    appliedSubtitles = PcPrefs::Subtitles.Get() == 1;
}

void PcSettings::ApplyWindow() {
    const int cap = PcPrefs::FrameCap.Get();
    // Frame cap and film effects do not need a window, so they are applied before the early return
    // below.
    if (Engine* e = Engine::CurrentOrNull()) e->SetFrameRateCap(cap);
    appliedFrameCap = cap;
    appliedFilmEffects = PcPrefs::FilmEffects.Get() == 1;
    if (RenderSystem* r = Engine::System<RenderSystem>())
        if (Renderer* renderer = r->renderer()) renderer->SetPostEffects(appliedFilmEffects);
    Window* w = GameWindow();
    if (!w) {
        appliedWindow = "none";
        return;
    }
    const int mode = std::clamp(PcPrefs::WindowMode.Get(), 0, 2);
    if (!w->SetWindowMode(static_cast<WindowMode>(mode))) {
        Log::Warning(std::string("Settings: the display refused ") + kModeNames[mode] + "; back to a window");
        // The preference is changed too, so the refused mode is not tried again at the next start
        // and ValueText shows the mode in use.
        PcPrefs::WindowMode.Set(0);
        w->SetWindowMode(WindowMode::Windowed);
    }
    const Resolution want{PcPrefs::Width.Get(), PcPrefs::Height.Get()};
    if (want.width > 0 && want.height > 0 && !w->SetResolution(want)) {
        Log::Warning("Settings: the display cannot give " + std::to_string(want.width) + "x" + std::to_string(want.height) +
                     "; keeping " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
        // Forgets the refused size, so the next ApplyWindow does not ask for it again.
        PcPrefs::Width.Delete();
        PcPrefs::Height.Delete();
    }
    w->SetVsync(PcPrefs::VSync.Get() == 1);
    // Read back from the window, so it records what the display gave rather than what was asked
    // for.
    appliedWindow = std::to_string(w->width()) + "x" + std::to_string(w->height()) + " " + kModeNames[static_cast<int>(w->windowMode())];
}

// Also the way back from key capture: KeyBindRow clears the remap while it listens, and
// StopListening calls this to restore it.
void PcSettings::ApplyInput() {
    DesktopInput& d = Input::state().desktop();
    d.mouseSensitivity = PcPrefs::MouseSensitivity.Get();
    d.invertLook = PcPrefs::InvertLook.Get() == 1;
    d.gamepadLookSpeed = kBasePadLookSpeed * PcPrefs::GamepadLook.Get();
    d.SetKeyRemap(bindings.Remap());
    appliedMouseSensitivity = d.mouseSensitivity;
    appliedInvertLook = d.invertLook;
    appliedGamepadLookSpeed = d.gamepadLookSpeed;
    appliedRemap.clear();
    for (const auto& [from, to] : d.keyRemap()) {
        if (!appliedRemap.empty()) appliedRemap += ' ';
        appliedRemap += KeyCodeName(from) + ">" + KeyCodeName(to);
    }
}

void PcSettings::ApplyFieldOfView() {
    const float fov = PcPrefs::FieldOfView.Get();
    appliedFieldOfView = fov;
    // The first-person camera of every player in the loaded scenes.
    World::Current().VisitLoadedObjects([fov](GameObject* go) {
        if (FPSCharacterController* fps = go->GetComponent<FPSCharacterController>())
            if (Transform* t = fps->cameraTransform.get())
                if (Camera* cam = t->gameObject()->GetComponent<Camera>()) cam->fieldOfView = fov;
        return true;
    });
}

bool PcSettings::Rebind(GameAction action, KeyCode key, std::string* why) {
    // A refused key leaves the file and the live input untouched, with the reason in why. If
    // saving fails, the new key still holds for this run.
    if (!bindings.Rebind(action, key, why)) return false;
    bindings.Save(KeyBindings::DefaultFile());
    ApplyInput();
    return true;
}

void PcSettings::ResetKeyBindings() {
    bindings.ResetToDefaults();
    bindings.Save(KeyBindings::DefaultFile());
    ApplyInput();
}

std::string PcSettings::ValueText(PcOption option) const {
    switch (option) {
        case PcOption::Resolution: {
            const int w = PcPrefs::Width.Get(), h = PcPrefs::Height.Get();
            // The chosen size wins; without one the current window size is shown, and without a
            // window the word Default.
            if (w > 0 && h > 0) return std::to_string(w) + "x" + std::to_string(h);
            if (Window* win = GameWindow()) return std::to_string(win->width()) + "x" + std::to_string(win->height());
            return "Default";
        }
        case PcOption::WindowMode: return kModeNames[std::clamp(PcPrefs::WindowMode.Get(), 0, 2)];
        case PcOption::VSync: return PcPrefs::VSync.Get() == 1 ? "On" : "Off";
        case PcOption::FrameCap: {
            const int cap = PcPrefs::FrameCap.Get();
            return cap < 0 ? "Auto" : cap == 0 ? "Unlimited" : std::to_string(cap) + " fps";
        }
        case PcOption::FieldOfView: return Fixed(PcPrefs::FieldOfView.Get(), 0) + "\xC2\xB0";
        case PcOption::MouseSensitivity: return Fixed(PcPrefs::MouseSensitivity.Get(), 1);
        case PcOption::InvertLook: return PcPrefs::InvertLook.Get() == 1 ? "On" : "Off";
        case PcOption::GamepadLook: return Fixed(PcPrefs::GamepadLook.Get(), 1);
        case PcOption::Subtitles: return PcPrefs::Subtitles.Get() == 1 ? "On" : "Off";
        case PcOption::FilmEffects: return PcPrefs::FilmEffects.Get() == 1 ? "On" : "Off";
    }
    return "";
}

void PcSettings::Step(PcOption option, int direction) {
    // Adding count before the second modulo handles stepping below zero: from mode 0 backwards, -1
    // % 3 is -1, plus 3 gives 2, so Windowed goes to Borderless.
    auto cycle = [direction](int v, int count) { return ((v + direction) % count + count) % count; };
    switch (option) {
        case PcOption::Resolution: {
            Window* w = GameWindow();
            if (!w) return;
            std::vector<Resolution> modes = w->AvailableResolutions();
            std::reverse(modes.begin(), modes.end());  // smallest first
            const Resolution now{w->width(), w->height()};
            auto it = std::find(modes.begin(), modes.end(), now);
            // The search uses the size the window has now, not the stored one. A size not in the
            // list counts as the smallest, so Next moves on to the second entry. The index stops
            // at the ends instead of wrapping.
            int index = it == modes.end() ? 0 : static_cast<int>(it - modes.begin());
            index = std::clamp(index + direction, 0, static_cast<int>(modes.size()) - 1);
            PcPrefs::Width.Set(modes[static_cast<size_t>(index)].width);
            PcPrefs::Height.Set(modes[static_cast<size_t>(index)].height);
            ApplyWindow();
            return;
        }
        case PcOption::WindowMode:
            PcPrefs::WindowMode.Set(cycle(PcPrefs::WindowMode.Get(), 3));
            ApplyWindow();
            return;
        case PcOption::VSync:
            // Flipping with 1 - v relies on the stored value being 0 or 1, which RepairStored sees
            // to at start.
            PcPrefs::VSync.Set(1 - PcPrefs::VSync.Get());
            ApplyWindow();
            return;
        case PcOption::FrameCap: {
            const auto& caps = FrameCaps();
            auto it = std::find(caps.begin(), caps.end(), PcPrefs::FrameCap.Get());
            const int index = it == caps.end() ? 0 : static_cast<int>(it - caps.begin());
            // After 144 comes 0 (Unlimited), and one more step wraps from index 5 to index 0,
            // Auto. A stored cap not in the list is treated as Auto.
            PcPrefs::FrameCap.Set(caps[static_cast<size_t>(cycle(index, static_cast<int>(caps.size())))]);
            ApplyWindow();
            return;
        }
        case PcOption::FieldOfView:
            PcPrefs::FieldOfView.Set(Stepped(PcPrefs::FieldOfView.Get(), kFovStep, direction, kFovMin, kFovMax));
            ApplyFieldOfView();
            return;
        case PcOption::MouseSensitivity:
            PcPrefs::MouseSensitivity.Set(Stepped(PcPrefs::MouseSensitivity.Get(), kMouseStep, direction, kMouseMin, kMouseMax));
            ApplyInput();
            return;
        case PcOption::InvertLook:
            PcPrefs::InvertLook.Set(1 - PcPrefs::InvertLook.Get());
            ApplyInput();
            return;
        case PcOption::GamepadLook:
            PcPrefs::GamepadLook.Set(Stepped(PcPrefs::GamepadLook.Get(), kPadStep, direction, kPadMin, kPadMax));
            ApplyInput();
            return;
        case PcOption::Subtitles:
            PcPrefs::Subtitles.Set(1 - PcPrefs::Subtitles.Get());
            // Nothing to push: Captions reads the preference in each Update.
            appliedSubtitles = PcPrefs::Subtitles.Get() == 1;
            return;
        case PcOption::FilmEffects:
            PcPrefs::FilmEffects.Set(1 - PcPrefs::FilmEffects.Get());
            // ApplyWindow is also where the renderer's post effects are switched.
            ApplyWindow();
            return;
    }
}

void PcSettingsLink::ResetKeyBindings() {
    PlayClick();
    if (PcSettings* s = PcSettings::instance.get()) s->ResetKeyBindings();
    // The rows show the keys again.
    World::Current().VisitLoadedObjects([](GameObject* go) {
        // A row's key text is written in Refresh, so each loaded row has to be told that the
        // bindings changed.
        if (KeyBindRow* row = go->GetComponent<KeyBindRow>()) row->Refresh();
        return true;
    });
}

// ---- a row of the PC page

void PcOptionRow::Next() {
    PlayClick();
    if (PcSettings* s = PcSettings::instance.get()) s->Step(option, +1);
    // Reads the value back after the step, so a change the display refused shows what is in force
    // instead.
    Refresh();
}

void PcOptionRow::Previous() {
    PlayClick();
    if (PcSettings* s = PcSettings::instance.get()) s->Step(option, -1);
    Refresh();
}

void PcOptionRow::Refresh() {
    if (Text* t = valueText.get()) {
        PcSettings* s = PcSettings::instance.get();
        t->text = s ? s->ValueText(option) : "-";
    }
}

void PcOptionRow::OnEnable() { Refresh(); }

// ---- a key binding row

bool KeyBindRow::AnyListening() { return gListeningRows > 0; }

void KeyBindRow::Refresh() {
    PcSettings* s = PcSettings::instance.get();
    if (Text* t = keyText.get()) t->text = listening_ ? "..." : s ? KeyCodeName(s->bindings.key(action)) : "-";
}

void KeyBindRow::OnEnable() { Refresh(); }
// A panel closed while waiting must give the key remap back and lower the count, or MenuNavigator
// would go on ignoring input everywhere.
void KeyBindRow::OnDisable() { StopListening(); }

void KeyBindRow::Listen() {
    // The listening_ check keeps the count at one per row; without settings there is nowhere to
    // store a key.
    if (!PcSettings::instance || listening_) return;
    PlayClick();
    listening_ = true;
    ++gListeningRows;
    // The keys themselves are wanted now, not what they stand for.
    Input::state().desktop().SetKeyRemap({});
    if (Text* m = messageText.get())
        m->text = std::string("Press a key for ") + KeyBindings::ActionLabel(action) + " (Escape cancels)";
    Refresh();
}

void KeyBindRow::StopListening() {
    // Returns early for a row that is not listening, so OnDisable can call it unconditionally and
    // the count never drops twice.
    if (!listening_) return;
    listening_ = false;
    --gListeningRows;
    // Listen lifted the remap; this puts it back, on a cancel or refusal as well as after a
    // successful Rebind.
    if (PcSettings* s = PcSettings::instance.get()) s->ApplyInput();
    Refresh();
}

void KeyBindRow::Update() {
    if (!listening_) return;
    PcSettings* s = PcSettings::instance.get();
    if (!s) {
        StopListening();
        return;
    }
    // Handled before the scan because IsReserved would skip Escape there and the row would go on
    // waiting.
    if (Input::GetKeyDown(KeyCode::Escape)) {
        if (Text* m = messageText.get()) m->text = "";
        StopListening();
        return;
    }
    // Stops short of the gamepad buttons, which IsReserved refuses as well. The lowest bindable
    // code wins if several keys went down in the same frame.
    for (int code = 1; code < static_cast<int>(KeyCode::JoystickButton0); ++code) {
        if (!IsKnownKeyCode(code)) continue;
        const KeyCode key = static_cast<KeyCode>(code);
        if (!Input::GetKeyDown(key)) continue;
        if (KeyBindings::IsReserved(key)) continue;  // a mouse click on the row itself
        std::string why;
        const bool ok = s->Rebind(action, key, &why);
        if (Text* m = messageText.get())
            m->text = ok ? std::string(KeyBindings::ActionLabel(action)) + ": " + KeyCodeName(key) : why;
        // A key taken by another action also ends the listening, with the reason left in the
        // message; the player has to start again.
        StopListening();
        return;
    }
}

}  // namespace nw

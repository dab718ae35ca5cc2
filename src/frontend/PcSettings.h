#pragma once
// What a PC player expects to set, kept with the other preferences and applied at once:
// window mode, resolution, vsync, a frame-rate cap, field of view, mouse sensitivity (apart
// from the touch aim value), invert look, gamepad look sensitivity, subtitles for the cues a
// player must hear, and the keyboard bindings (KeyBindings). PcSettings is the long-lived
// service in Boot: at start it puts right stored values that are out of range, not numbers or
// of the wrong type (logged), then applies everything to the window, the frame loop and the
// desktop input, and the field of view to every scene that loads. PcOptionRow is one row of
// the settings panel's PC page (previous / next value); KeyBindRow one key binding.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "src/core/PrefKeys.h"
#include "src/frontend/KeyBindings.h"

namespace nw {

class Scene;
class Text;

namespace PcPrefs {
inline constexpr IntPref WindowMode{"PC_WindowMode", 0};       // 0 windowed, 1 fullscreen, 2 borderless
inline constexpr IntPref Width{"PC_Width", 0};                 // 0: the size the game started with
inline constexpr IntPref Height{"PC_Height", 0};
inline constexpr IntPref VSync{"PC_VSync", 1};
inline constexpr IntPref FrameCap{"PC_FrameCap", -1};          // -1 as the game asks, 0 unlimited
inline constexpr FloatPref FieldOfView{"PC_FieldOfView", 60.0f};
inline constexpr FloatPref MouseSensitivity{"PC_MouseSensitivity", 1.0f};
inline constexpr IntPref InvertLook{"PC_InvertLook", 0};
inline constexpr FloatPref GamepadLook{"PC_GamepadLook", 1.0f};
inline constexpr IntPref Subtitles{"PC_Subtitles", 0};
inline constexpr IntPref FilmEffects{"PC_FilmEffects", 1};        // the renderer's vignette and grain
}  // namespace PcPrefs

enum class PcOption : int32_t {
    Resolution, WindowMode, VSync, FrameCap, FieldOfView, MouseSensitivity, InvertLook, GamepadLook, Subtitles, FilmEffects
};

class PcSettings : public Component {
public:
    static Ref<PcSettings> instance;

    // Ranges: stored values outside them are clamped, non-numbers reset to the default.
    static constexpr float kFovMin = 50, kFovMax = 100, kFovStep = 5;
    static constexpr float kMouseMin = 0.1f, kMouseMax = 5.0f, kMouseStep = 0.1f;
    static constexpr float kPadMin = 0.2f, kPadMax = 3.0f, kPadStep = 0.1f;
    static constexpr float kBasePadLookSpeed = 60.0f;
    static const std::vector<int>& FrameCaps();  // -1, 30, 60, 120, 144, 0

    // ---- what was applied last (read by the settings rows and by scenarios)
    std::string appliedWindow = "none";  // "1280x720 Windowed", or "none" without a window
    int appliedFrameCap = -1;
    float appliedFieldOfView = 60;
    float appliedMouseSensitivity = 1;
    bool appliedInvertLook = false;
    float appliedGamepadLookSpeed = kBasePadLookSpeed;
    bool appliedSubtitles = false;
    bool appliedFilmEffects = true;
    std::string appliedRemap;  // "G>E Q>None", empty when every key is its own

    KeyBindings bindings;

    // Checks every stored setting (the volumes and the aim value too) and puts right what is
    // broken; then applies all.
    static void RepairStored();
    void ApplyAll();
    void ApplyWindow();
    void ApplyInput();
    void ApplyFieldOfView();
    // A key binding the player chose: stored in the file and applied, or refused.
    bool Rebind(GameAction action, KeyCode key, std::string* why);
    void ResetKeyBindings();

    // The text a row shows for its option, and a step to the previous / next value.
    std::string ValueText(PcOption option) const;
    void Step(PcOption option, int direction);

    void Awake() override;
    void OnDestroy() override;

private:
    uint64_t sceneListener_ = 0;
    bool listening_ = false;
};

// What panels bind to for the service (a scene cannot name PcSettings::instance).
class PcSettingsLink : public Component {
public:
    void ResetKeyBindings();
};

class PcOptionRow : public Component {
public:
    PcOption option = PcOption::WindowMode;
    Ref<Text> valueText;

    void Next();
    void Previous();
    void Refresh();
    void OnEnable() override;
    // The value can change behind the page (F11 switches the window mode), so it is shown
    // fresh every frame.
    void Update() override { Refresh(); }
};

class KeyBindRow : public Component {
public:
    GameAction action = GameAction::Interact;
    Ref<Text> keyText;
    Ref<Text> messageText;  // shared line under the list: "Press a key", refusals

    void Listen();   // the next key pressed is the new binding (Escape cancels)
    void Refresh();
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    bool listening() const { return listening_; }
    // True while any row waits for a key (menus then leave Escape and the arrows alone).
    static bool AnyListening();

private:
    void StopListening();
    bool listening_ = false;
};

}  // namespace nw

#pragma once
// The settings panel of the main menu and of the gameplay: effects and music volume sliders,
// the row of haptic choice buttons, the aim (touch look) sensitivity slider and the version
// line, each slider mirrored by a fill bar. Everything is read from the stored preferences
// when the panel opens and written back at once. VolumeControl gives any other audio source
// the stored effects or music volume whenever its object comes on.
#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class AudioSource;
class GameObject;
class Image;
class Slider;
class Text;

enum class VolumeType : int32_t {
    Sound = 0,  // effects volume
    Audio = 1,  // music volume
};

class SettingPanel : public Component {
public:
    bool canHideadd = true;  // hide the big banner when the panel closes
    Ref<Slider> soundSlider;
    Ref<Image> soundFillbar;
    Ref<Slider> musicSlider;
    Ref<Image> musicFillbar;
    std::vector<Ref<GameObject>> hapticButtons;  // one highlight per choice; exactly one shows
    Ref<Slider> aimSlider;
    Ref<Image> aimFillbar;
    Ref<Text> versionNum;

    // Stored aim values outside this range are clamped back into it when the panel opens.
    static constexpr float kAimMin = 0.5f;
    static constexpr float kAimMax = 10.0f;

    void Btn_Sound_VolSet();
    void Btn_Music_VolSet();
    void Set_Haptic(int Index);
    void SetAimValue();
    void SavePlayerValue();
    // The aim bar's fill for an aim value: clamp((value - 2) x 0.25, 0, 1).
    static float AimFill(float value);

    void OnEnable() override;
    void OnDisable() override;
};

class VolumeControl : public Component {
public:
    VolumeType volumeType = VolumeType::Sound;
    Ref<AudioSource> audioSource;

    void OnEnable() override;
};

}  // namespace nw

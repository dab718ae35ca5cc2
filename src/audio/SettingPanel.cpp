/*
 * Keeps the sliders, their fill bars and the stored preferences in step. Opening the panel first
 * repairs bad stored volumes, then lets SoundManager load both volume sliders and copies the
 * slider values to the bars; the haptic choice and the aim value follow from their own
 * preferences. A slider change updates its bar and is stored at once, volumes through SoundManager
 * and aim directly. SavePlayerValue then hands the stored aim to the running player, and
 * VolumeControl copies a volume to its own source each time it is enabled.
 */
#include "src/ads/AdManager.h"
#include "src/audio/SettingPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "src/audio/SoundManager.h"
#include "src/core/PrefKeys.h"
#include "src/game/GameManager.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"

namespace nw {

NW_REGISTER_ENUM(VolumeType, {{"Sound", VolumeType::Sound}, {"Audio", VolumeType::Audio}});

NW_REGISTER_COMPONENT(SettingPanel, Component) {
    t.Field("canHideadd", &SettingPanel::canHideadd);
    t.Field("soundSlider", &SettingPanel::soundSlider);
    t.Field("soundFillbar", &SettingPanel::soundFillbar);
    t.Field("musicSlider", &SettingPanel::musicSlider);
    t.Field("musicFillbar", &SettingPanel::musicFillbar);
    t.Field("hapticButtons", &SettingPanel::hapticButtons);
    t.Field("aimSlider", &SettingPanel::aimSlider);
    t.Field("aimFillbar", &SettingPanel::aimFillbar);
    t.Field("versionNum", &SettingPanel::versionNum);
    t.Method("Btn_Sound_VolSet", &SettingPanel::Btn_Sound_VolSet);
    t.Method("Btn_Music_VolSet", &SettingPanel::Btn_Music_VolSet);
    t.Method("Set_Haptic", &SettingPanel::Set_Haptic);
    t.Method("SetAimValue", &SettingPanel::SetAimValue);
    t.Method("SavePlayerValue", &SettingPanel::SavePlayerValue);
}

NW_REGISTER_COMPONENT(VolumeControl, Component) {
    t.Field("volumeType", &VolumeControl::volumeType);
    t.Field("audioSource", &VolumeControl::audioSource);
}

namespace {
void SetFill(Image* bar, float amount) {
    if (bar) bar->SetFillAmount(amount);
}

// A stored volume that is not a number or lies outside 0..1 is said once and put right in the
// store, so the slider, the sound service and the next launch all see the same value.
void RepairVolume(std::string_view key, float fallback, const Component* who) {
    // An absent key stays absent, so each reader goes on using its own default.
    if (!Prefs::HasKey(key)) return;
    const float v = Prefs::GetFloat(key, fallback);
    if (std::isfinite(v) && v >= 0 && v <= 1) return;
    // 1.7 becomes 1.0 and -0.2 becomes 0.0, but NaN or infinity has no nearest volume and takes
    // the fallback.
    const float fixed = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
    Log::Warning("SettingPanel: stored " + std::string(key) + " " + std::to_string(v) + " is not a volume (0..1); using " +
                     std::to_string(fixed),
                 who);
    Prefs::SetFloat(key, fixed);
}
}  // namespace

// The bar covers aim values 2 to 6 only: 2.5 fills 0.125, 4 fills 0.5, anything below 2 leaves it
// empty and anything above 6 leaves it full.
float SettingPanel::AimFill(float value) { return std::clamp((value - 2.0f) * 0.25f, 0.0f, 1.0f); }

void SettingPanel::OnEnable() {
    SoundManager* sound = SoundManager::instance.get();
    // Both repairs come before the sliders are loaded, since SoundManager reads the store without
    // checking the range.
    RepairVolume(SoundManager::musicVolPref, 1.0f, this);
    RepairVolume(SoundManager::soundVolPref, 1.0f, this);
    if (sound) {
        sound->Music_Get_Vol(musicSlider.get());
        // Read back from the slider after it was loaded, so the bar matches what the slider really
        // holds.
        if (Slider* s = musicSlider.get()) SetFill(musicFillbar.get(), s->value());
        sound->Sound_VolGet(soundSlider.get());
        if (Slider* s = soundSlider.get()) SetFill(soundFillbar.get(), s->value());
    }
    // This also writes the index back, so opening the panel stores the default choice when none
    // was stored.
    Set_Haptic(PrefKeys::Haptic_Index.Get());

    float aim = PrefKeys::Aim_Value.Get();
    // Finiteness is tested on its own because NaN compares false with both limits and would pass
    // as in range. A stored 12 becomes 10, 0.1 becomes 0.5 and NaN becomes the default 2.5.
    if (!std::isfinite(aim) || aim < kAimMin || aim > kAimMax) {
        const float fixed = std::isfinite(aim) ? std::clamp(aim, kAimMin, kAimMax) : PrefKeys::Aim_Value.defaultValue;
        Log::Warning("SettingPanel: stored Aim_Value " + std::to_string(aim) + " is out of range; using " + std::to_string(fixed), this);
        aim = fixed;
        PrefKeys::Aim_Value.Set(aim);
    }
    // Set without notifying, since the value comes from the store and needs no saving again.
    if (Slider* s = aimSlider.get()) s->SetValueWithoutNotify(aim);
    SetFill(aimFillbar.get(), AimFill(aim));

    if (Text* v = versionNum.get()) v->text = std::string("Version_") + Application::version();
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBigBanner();
}

void SettingPanel::OnDisable() {
    if (canHideadd) {
        if (AdManager* ads = AdManager::instance.get()) ads->HideBigBanner();
    }
}

// Storing is SoundManager's part; without the service only the bar moves.
void SettingPanel::Btn_Sound_VolSet() {
    Slider* s = soundSlider.get();
    if (!s) return;
    SetFill(soundFillbar.get(), s->value());
    if (SoundManager* sound = SoundManager::instance.get()) sound->Sound_VolSet(s->value());
}

void SettingPanel::Btn_Music_VolSet() {
    Slider* s = musicSlider.get();
    if (!s) return;
    SetFill(musicFillbar.get(), s->value());
    if (SoundManager* sound = SoundManager::instance.get()) sound->Music_Set_Vol(s->value());
}

// Shows the highlight of the chosen button and stores the choice. An empty button list skips the
// range check, so the index is then stored as given.
void SettingPanel::Set_Haptic(int Index) {
    // A stored index that no longer names a button falls back to the default choice.
    const size_t count = hapticButtons.size();
    if (count > 0 && (Index < 0 || static_cast<size_t>(Index) >= count)) {
        // The default index is itself checked against the list: with three buttons an index of 7
        // becomes 1, with a single button it becomes 0.
        const int fallback = static_cast<size_t>(PrefKeys::Haptic_Index.defaultValue) < count ? PrefKeys::Haptic_Index.defaultValue : 0;
        Log::Warning("SettingPanel.Set_Haptic(): index " + std::to_string(Index) + " names no haptic button; using " +
                         std::to_string(fallback),
                     this);
        Index = fallback;
    }
    // Every highlight goes off before one comes on, so the previous choice need not be known.
    for (Ref<GameObject>& b : hapticButtons)
        if (GameObject* go = b.get()) go->SetActive(false);
    // Still needed after the fallback, because an empty list reaches this line with its index
    // unchecked.
    if (Index >= 0 && static_cast<size_t>(Index) < count)
        if (GameObject* go = hapticButtons[static_cast<size_t>(Index)].get()) go->SetActive(true);
    PrefKeys::Haptic_Index.Set(Index);
}

void SettingPanel::SetAimValue() {
    Slider* s = aimSlider.get();
    if (!s) return;
    PrefKeys::Aim_Value.Set(s->value());
    SetFill(aimFillbar.get(), AimFill(s->value()));
}

// Follows the chain from the game hub to the character controller; a missing link yields null and
// nothing happens, as when no player exists. It reads the stored value, so SetAimValue must have
// run first for a new slider position to count.
void SettingPanel::SavePlayerValue() {
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    PlayerController* player = gp ? gp->player.get() : nullptr;
    FPSCharacterController* fps = player ? player->characterController.get() : nullptr;
    if (fps) fps->cameraMouseSensitivity = PrefKeys::Aim_Value.Get();
}

// The source on the same object replaces whatever the field held before. The volume is copied
// once, so a later slider change is picked up the next time this component is enabled.
void VolumeControl::OnEnable() {
    audioSource = Ref<AudioSource>(gameObject()->GetComponent<AudioSource>());
    SoundManager* sound = SoundManager::instance.get();
    AudioSource* source = audioSource.get();
    if (!sound || !source) return;
    source->volume = volumeType == VolumeType::Audio ? sound->musicVol() : sound->soundVol();
}

}  // namespace nw

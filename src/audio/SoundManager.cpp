/*
 * Plays music and one-shot effects on two separate sources and keeps the player's sound choices in
 * Prefs. The first instance to wake registers itself and survives scene loads, and Start then
 * gives the music source its stored volume. Effects are looked up by name in soundData and are
 * gated by the stored "Sound" flag on each request. Music is chosen by index in musicClips, and a
 * missing music source is logged and skipped. Volume setters change the source and the store
 * together, while the sprite methods flip a flag and the button picture in one step.
 */
#include "src/audio/SoundManager.h"

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/base/Random.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Slider.h"
#include "src/core/PrefKeys.h"
#include "src/core/platform/Platform.h"

namespace nw {

NW_REGISTER_ENUM(SoundName, {{"Button_Click", SoundName::Button_Click},
                             {"TorchOn", SoundName::TorchOn},
                             {"TorchOff", SoundName::TorchOff},
                             {"PickObject", SoundName::PickObject},
                             {"PickKeys", SoundName::PickKeys},
                             {"level_complete", SoundName::level_complete},
                             {"EnterPassword", SoundName::EnterPassword},
                             {"AccessGiven", SoundName::AccessGiven},
                             {"WrongPasword", SoundName::WrongPasword},
                             {"DoorOpen", SoundName::DoorOpen}});

NW_REGISTER_RECORD(SoundData) {
    t.Field("name", &SoundData::name);
    t.Field("clip", &SoundData::clip);
}

NW_REGISTER_COMPONENT(SoundManager, Component) {
    t.Field("musicSource", &SoundManager::musicSource);
    t.Field("musicClips", &SoundManager::musicClips);
    t.Field("soundSource", &SoundManager::soundSource);
    t.Field("soundData", &SoundManager::soundData);
    t.Method("Sound_Play_Once", &SoundManager::Sound_Play_Once);
    t.Method("Sound_Stop", &SoundManager::Sound_Stop);
    t.Method("Sound_Resume", &SoundManager::Sound_Resume);
    t.Method("Sound_VolSet", &SoundManager::Sound_VolSet);
    t.Method("PlayMainmenuMusic", &SoundManager::PlayMainmenuMusic);
    t.Method("Music_MainMenu", &SoundManager::Music_MainMenu);
    t.Method("PlayGameplayMusic", &SoundManager::PlayGameplayMusic);
    t.Method("Muisc_SetRandom", &SoundManager::Muisc_SetRandom);
    t.Method("Music_Stop", &SoundManager::Music_Stop);
    t.Method("Music_Resume", &SoundManager::Music_Resume);
    t.Method("Music_Set_Vol", &SoundManager::Music_Set_Vol);
    t.Method("Set_MusiconStart", &SoundManager::Set_MusiconStart);
}

// The switch has no default case, so a value cast from outside the enumeration drops through to
// the empty string at the end.
const char* SoundNameText(SoundName name) {
    switch (name) {
        case SoundName::Button_Click: return "Button_Click";
        case SoundName::TorchOn: return "TorchOn";
        case SoundName::TorchOff: return "TorchOff";
        case SoundName::PickObject: return "PickObject";
        case SoundName::PickKeys: return "PickKeys";
        case SoundName::level_complete: return "level_complete";
        case SoundName::EnterPassword: return "EnterPassword";
        case SoundName::AccessGiven: return "AccessGiven";
        case SoundName::WrongPasword: return "WrongPasword";
        case SoundName::DoorOpen: return "DoorOpen";
    }
    return "";
}

Ref<SoundManager> SoundManager::instance;

// These strings are built during static initialisation. The keys they copy are compile-time
// constants and therefore ready, but a static initialiser in another source file cannot count on
// these strings existing yet.
const std::string SoundManager::soundPref{PrefKeys::Sound.key};
const std::string SoundManager::soundVolPref{PrefKeys::Sound_Vol.key};
const std::string SoundManager::musicPref{PrefKeys::Music.key};
const std::string SoundManager::musicVolPref{PrefKeys::Music_Vol.key};

namespace {
// The three readers of the music volume each keep their own default: music at start plays at
// 0.7, volume-controlled sources take 0.5, the settings slider shows 1.0.
constexpr float kMusicVolAtStart = PrefKeys::Music_Vol.defaultValue;
constexpr float kMusicVolProperty = PrefKeys::Music_VolPropertyDefault;
constexpr float kMusicVolSlider = PrefKeys::Music_VolSliderDefault;
constexpr float kSoundVolDefault = PrefKeys::Sound_Vol.defaultValue;
constexpr int kSoundOnDefault = PrefKeys::Sound.defaultValue;
constexpr int kMusicOnDefault = PrefKeys::Music.defaultValue;

void ShowSprite(Image* btnImage, const AssetRef<Picture>& sprite) {
    if (btnImage) btnImage->sprite = sprite;
}
}  // namespace

// ---- settings

bool SoundManager::isSoundOn() const { return Prefs::GetInt(soundPref, kSoundOnDefault) == 1; }
// Returned as stored, with no clamping; the settings panel repairs bad values when it opens.
float SoundManager::soundVol() const { return Prefs::GetFloat(soundVolPref, kSoundVolDefault); }
bool SoundManager::isMusicOn() const { return Prefs::GetInt(musicPref, kMusicOnDefault) == 1; }
float SoundManager::musicVol() const { return Prefs::GetFloat(musicVolPref, kMusicVolProperty); }

// ---- lifecycle

void SoundManager::Awake() {
    // A copy that comes with a later load of the service's scene stays an ordinary object of
    // that scene; the first one keeps serving and carries its music across loads.
    if (!instance) {
        // Registered before anything else uses the service; the reference is tested with its own
        // truth value, so once it reads as none a later copy can take over.
        instance = Ref<SoundManager>(this);
        DontDestroyOnLoad(gameObject());
    }
    // Outside the test above, so a copy that was not registered asks for it too.
    Platform::Display().SetNeverSleep(true);
}

void SoundManager::Start() { Set_MusiconStart(); }

// Sets the volume only; no track is started here. With no stored value the source gets 0.7, and
// that default is not written to the store.
void SoundManager::Set_MusiconStart() {
    if (AudioSource* music = MusicSourceOrLog("Set_MusiconStart")) music->volume = Prefs::GetFloat(musicVolPref, kMusicVolAtStart);
}

// ---- effects

void SoundManager::Sound_Play_Once(SoundName name) {
    // Checked first, so with effects off a missing clip or source is not logged either.
    if (!isSoundOn()) return;
    // Playing an effect never stops the caller: whatever is missing is said and skipped.
    const SoundData* found = nullptr;
    // The first entry with the name wins. If that entry has no clip, a later duplicate that has
    // one is not tried, and the request is logged as having no clip.
    for (const SoundData& d : soundData)
        if (d.name == name) {
            found = &d;
            break;
        }
    // The tests below run in order and keep the first reason only; the null test must precede
    // isActiveAndEnabled, which is called on the source.
    AudioSource* source = soundSource.get();
    std::string failure;
    if (!source)
        failure = "SoundManager.Sound_Play_Once(): soundSource == null";
    else if (!found || !found->clip)
        failure = std::string("SoundManager.Sound_Play_Once(): no clip for ") + SoundNameText(name);
    else if (!source->isActiveAndEnabled())
        failure = "SoundManager.Sound_Play_Once(): soundSource is switched off";
    if (!failure.empty()) {
        Log::Info("=> " + failure, this);
        return;
    }
    source->PlayOneShot(found->clip, 1.0f);
    // Recorded after the play call, so requests that were muted or failed leave no record.
    Probe::Record("sound", SoundNameText(name));
}

// The flag blocks later requests, while Stop ends what the source is playing now. The flag is
// stored even when there is no source.
void SoundManager::Sound_Stop() {
    Prefs::SetInt(soundPref, 0);
    if (AudioSource* source = soundSource.get()) source->Stop();
}

// Lets new effects through again; those cut off by Sound_Stop are not replayed.
void SoundManager::Sound_Resume() { Prefs::SetInt(soundPref, 1); }

// A toggle: the flag is read before it is changed, and the picture shows the state after the
// press. With sound on, the button gets offSprite and the flag becomes 0; the next press gives
// onSprite and 1.
void SoundManager::Sound_Sprites_Set(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite) {
    if (isSoundOn()) {
        ShowSprite(btnImage, offSprite);
        Sound_Stop();
    } else {
        ShowSprite(btnImage, onSprite);
        Sound_Resume();
    }
}

// Shows the current state without changing it, for a button that is just appearing.
void SoundManager::Sound_Sprites_Set_Start(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite) {
    ShowSprite(btnImage, isSoundOn() ? onSprite : offSprite);
}

// The value is stored as given, and also when no source is set.
void SoundManager::Sound_VolSet(float vol) {
    Prefs::SetFloat(soundVolPref, vol);
    if (AudioSource* source = soundSource.get()) source->volume = vol;
}

void SoundManager::Sound_VolGet(Slider* slider) {
    if (!slider) return;
    // The maximum is set before the value, so that the volume is applied to a scale ending at 1.
    slider->SetMaxValue(1);
    slider->SetValue(soundVol());
}

// ---- music

AudioSource* SoundManager::MusicSourceOrLog(const char* method) {
    AudioSource* music = musicSource.get();
    if (!music) Log::Error(std::string("SoundManager.") + method + "(): musicSource == null", this);
    return music;
}

// Index 0 is the menu track and index 1 the gameplay track; the log text depends on that split.
// Since an unchanged clip returns early, asking for a track that Music_Stop has paused does not
// resume it; Music_Resume does.
void SoundManager::PlayMusicClip(size_t index) {
    AudioSource* music = MusicSourceOrLog(index == 0 ? "PlayMainmenuMusic" : "PlayGameplayMusic");
    if (!music) return;
    // Must come before the indexing below: with one clip in the list, asking for gameplay music
    // (index 1) is logged and the current track stays.
    if (index >= musicClips.size()) {
        Log::Error("SoundManager: musicClips has no entry " + std::to_string(index), this);
        return;
    }
    // The same track keeps playing where it is, so moving between scenes that want it never
    // restarts it.
    if (music->clip.shared() == musicClips[index].shared()) return;
    music->clip = musicClips[index];
    music->Play();
}

void SoundManager::PlayMainmenuMusic() { PlayMusicClip(0); }
void SoundManager::Music_MainMenu() { PlayMusicClip(0); }
void SoundManager::PlayGameplayMusic() { PlayMusicClip(1); }

void SoundManager::Muisc_SetRandom() {
    // The main-menu track (index 0) is never drawn, so with fewer than two clips there is
    // nothing to pick.
    if (musicClips.size() < 2) {
        Log::Warning("Muic Clip Not Found error  =>  ", this);
        return;
    }
    AudioSource* music = MusicSourceOrLog("Muisc_SetRandom");
    if (!music) return;
    // Passing the list size relies on Range leaving out its upper bound: four clips give 1, 2 or
    // 3, and two clips give 1 each time. Drawing the current track again calls Play on it again,
    // unlike PlayMusicClip.
    const int index = Random::Range(1, static_cast<int>(musicClips.size()));
    music->clip = musicClips[static_cast<size_t>(index)];
    music->Play();
}

// Pauses rather than stops, so Music_Resume can continue from the same position. The stored
// "Music" flag is left alone.
void SoundManager::Music_Stop() {
    if (AudioSource* music = MusicSourceOrLog("Music_Stop")) music->Pause();
}

void SoundManager::Music_Resume() {
    if (AudioSource* music = MusicSourceOrLog("Music_Resume")) music->UnPause();
}

// A missing source is logged, yet the picture and the flag still flip, so the button keeps
// alternating.
void SoundManager::Music_Sprite_Set(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite) {
    AudioSource* music = MusicSourceOrLog("Music_Sprite_Set");
    // The flag is stored so that a second press undoes the first; nothing else reads it.
    if (isMusicOn()) {
        ShowSprite(btnImage, offSprite);
        if (music) music->Pause();
        Prefs::SetInt(musicPref, 0);
    } else {
        if (music) music->UnPause();
        ShowSprite(btnImage, onSprite);
        Prefs::SetInt(musicPref, 1);
    }
}

// The volume is stored even when there is no music source to apply it to.
void SoundManager::Music_Set_Vol(float vol) {
    if (AudioSource* music = MusicSourceOrLog("Music_Set_Vol")) music->volume = vol;
    Prefs::SetFloat(musicVolPref, vol);
}

// Uses the slider's own default, so with nothing stored it shows 1.0 while musicVol would report
// 0.5.
void SoundManager::Music_Get_Vol(Slider* slider) {
    if (!slider) return;
    slider->SetMaxValue(1);
    slider->SetValue(Prefs::GetFloat(musicVolPref, kMusicVolSlider));
}

}  // namespace nw

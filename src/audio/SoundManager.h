#pragma once
// The game's one long-lived sound service: the background music (menu, gameplay or a random
// track) on one source, the short interface and item effects on another, and the player's
// sound choices in the stored preferences. Reached through `instance`; every caller skips the
// call when it is none, so a scene without the service simply runs silent.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class Image;
class Picture;
class Slider;

// The named effects played through SoundManager::Sound_Play_Once.
enum class SoundName : int32_t {
    Button_Click = 0,
    TorchOn = 1,
    TorchOff = 2,
    PickObject = 3,
    PickKeys = 4,
    level_complete = 5,
    EnterPassword = 6,
    AccessGiven = 7,
    WrongPasword = 8,
    DoorOpen = 9,
};

// "Button_Click", ... as in the enumeration; "" for a value outside it.
const char* SoundNameText(SoundName name);

// One entry of the effect table.
struct SoundData {
    NW_RECORD;
    SoundName name = SoundName::Button_Click;
    AssetRef<AudioClip> clip;
};

class SoundManager : public Component {
public:
    // ---- the registered service, or none
    static Ref<SoundManager> instance;

    // ---- authored settings
    Ref<AudioSource> musicSource;
    std::vector<AssetRef<AudioClip>> musicClips;  // 0 main menu, 1 gameplay; 1.. the random pool
    Ref<AudioSource> soundSource;
    std::vector<SoundData> soundData;

    // ---- stored preference keys
    static const std::string soundPref;     // "Sound"
    static const std::string soundVolPref;  // "Sound_Vol"
    static const std::string musicPref;     // "Music"
    static const std::string musicVolPref;  // "Music_Vol"

    // ---- settings, read from the store on every access
    bool isSoundOn() const;   // "Sound" (default 1) == 1
    float soundVol() const;   // "Sound_Vol" (default 1.0)
    bool isMusicOn() const;   // "Music" (default 1) == 1
    float musicVol() const;   // "Music_Vol" (default 0.5)

    // ---- effects
    void Sound_Play_Once(SoundName name);
    void Sound_Stop();
    void Sound_Resume();
    void Sound_Sprites_Set(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite);
    void Sound_Sprites_Set_Start(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite);
    void Sound_VolSet(float vol);
    void Sound_VolGet(Slider* slider);

    // ---- music
    void PlayMainmenuMusic();
    void Music_MainMenu();
    void PlayGameplayMusic();
    void Muisc_SetRandom();
    void Music_Stop();
    void Music_Resume();
    void Music_Sprite_Set(Image* btnImage, const AssetRef<Picture>& onSprite, const AssetRef<Picture>& offSprite);
    void Music_Set_Vol(float vol);
    void Music_Get_Vol(Slider* slider);
    void Set_MusiconStart();

    // ---- lifecycle
    void Awake() override;
    void Start() override;

private:
    void PlayMusicClip(size_t index);
    AudioSource* MusicSourceOrLog(const char* method);
};

}  // namespace nw

/*
 * Steers the gameplay scene in small steps that share the level index, the time scale, the audio
 * pause and the active flags of the authored panels. Awake reads the stored index, Start picks the
 * drive or the level, and SetLevel turns the index into a placed player and an active level.
 * Pausing, the objective and winning stop both time and audio, while death stops time alone. Steps
 * that start time again go through RunGameTime, so a pending PauseCallBack is dropped with them.
 * Winning stores the next index, which counts once a later Awake reads it.
 */
#include "src/game/GamepalyManager.h"

#include "engine/audio/AudioListener.h"
#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UITweens.h"
#include "src/ads/AdManager.h"
#include "src/audio/HapticsManager.h"
#include "src/audio/SoundManager.h"
#include "src/core/PrefKeys.h"
#include "src/core/SceneNames.h"
#include "src/game/GameManager.h"
#include "src/player/PlayerHealth.h"
#include "src/player/PlayerRaycast.h"
#include "src/player/WeaponManager.h"
#include "src/world/CutSceneManager.h"

namespace nw {

namespace {

// Shows or hides an authored object; an unset one is reported, and the rest of the step goes on
// so that time scale and audio never stay half switched.
void Show(const Ref<GameObject>& go, bool on, const char* field, const Component* owner) {
    if (go)
        go->SetActive(on);
    else
        Log::Warning(std::string("GamepalyManager: ") + field + " is not set", owner);
}

// An unset image is passed over in silence, while an index outside the list is reported and leaves
// the previous picture in place. With five pictures, 0 to 4 are drawn and -1 or 5 stop here.
void SetSprite(const Ref<Image>& image, const std::vector<AssetRef<Picture>>& sprites, int index, const char* list,
               const Component* owner) {
    if (!image) return;
    // The negative test must come before the cast to size_t below, which would turn -1 into a huge
    // position.
    if (index < 0 || index >= static_cast<int>(sprites.size())) {
        Log::Error("GamepalyManager: " + std::string(list) + " has no picture at " + std::to_string(index) + " (it holds " +
                       std::to_string(sprites.size()) + ")",
                   owner);
        return;
    }
    image->sprite = sprites[static_cast<size_t>(index)];
}

void PauseAudio(bool paused) { AudioListener::SetPause(paused); }

// Sound is optional: with no SoundManager alive the request is dropped.
void PlaySound(SoundName name) {
    if (SoundManager* sound = SoundManager::instance.get()) sound->Sound_Play_Once(name);
}

// The player's low-health warning, reached through the hub; every link may be absent.
void HideLowHealthWarning() {
    GameManager* hub = GameManager::Instance.get();
    PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    PlayerHealth* health = pc ? pc->healthManager.get() : nullptr;
    if (health && health->warningEffect) health->warningEffect->SetActive(false);
}

void VibrateMedium() {
    if (HapticsManager* haptics = HapticsManager::Instance.get()) haptics->DoHaptics_Medium();
}

}  // namespace

// The index is read in Awake so that it is ready when Start calls SetLevel. A missing key gives
// the default of Level_Complete. The value is not checked here, because SetLevel brings it into
// range.
void GamepalyManager::Awake() {
    levelIndex = Prefs::GetInt(lvlPrefKey, PrefKeys::Level_Complete.defaultValue);
}

void GamepalyManager::Start() {
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBanner();
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayGameplayMusic();
    // The flag is set at the end of Play_1stLevel, so a player who has finished the drive lands
    // straight in the level on foot.
    if (PrefKeys::CarDrivingCom.IsSet()) {
        Show(panelGameplay, true, "panelGameplay", this);
        SetLevel();
        Show(carData, false, "carData", this);
        Show(panelGameplay, true, "panelGameplay", this);
        Show(playerData, true, "playerData", this);
    } else {
        // The drive comes first; the level is placed when the drive hands over.
        Show(panelGameplay, false, "panelGameplay", this);
        Show(playerData, false, "playerData", this);
        Show(carData, true, "carData", this);
    }
    // Needed after both branches, because the switch button depends on the stored torch flag and
    // not on the drive.
    SetSwicthBtnState();
}

// ---- car drive and levels

void GamepalyManager::Event_StartLevel() { StartCoroutine(Play_1stLevel()); }

Routine GamepalyManager::Play_1stLevel() {
    // Real-time waits: the objective panel opened by SetLevel stops game time.
    Show(fadeImage, true, "fadeImage", this);
    // The cover stands for two seconds: the level is placed and the car swapped for the player
    // after the first, and the cover goes after the second, so the swap is not seen.
    co_await WaitRealtime(1.0f);
    SetLevel();
    Show(carData, false, "carData", this);
    Show(playerData, true, "playerData", this);
    co_await WaitRealtime(1.0f);
    Show(fadeImage, false, "fadeImage", this);
    // Stored only when the hand-over is through, so a run that breaks off earlier begins with the
    // drive again.
    PrefKeys::CarDrivingCom.Set();
    Show(objPanel, true, "objPanel", this);
}

// Clears the stored keys but not levelIndex in memory, which is why SetLevel zeroes it right after
// the call. With CarDrivingCom gone, the next Start opens with the drive.
void GamepalyManager::DeleteProgress() {
    PrefKeys::CarDrivingCom.Delete();
    PrefKeys::Torch_Picked.Delete();
    PrefKeys::Selected_Weapon.Delete();
    Prefs::DeleteKey(lvlPrefKey);
}

// Brings levelIndex into range, then places the player and activates the level. With five levels,
// 0 to 4 are played as they are, 5 wipes the progress and plays 0, and -1 plays 0 with the other
// keys kept.
void GamepalyManager::SetLevel() {
    if (leveldata.empty()) {
        // A scene authored without levels; the stored progress is not this scene's to wipe.
        Log::Error("GamepalyManager: leveldata is empty, there is no level to play", this);
        return;
    }
    if (levelIndex >= static_cast<int>(leveldata.size())) {
        // Past the last level: the run is over, start it again from the drive.
        DeleteProgress();
        levelIndex = 0;
    } else if (levelIndex < 0) {
        // The game never stores a negative index; play the first level and keep the rest of
        // the progress, which the next win overwrites.
        Log::Error("GamepalyManager: stored \"" + lvlPrefKey + "\" is " + std::to_string(levelIndex) +
                       ", not a level index; playing level 0",
                   this);
        levelIndex = 0;
    }
    // Rain falls in levels 0, 1 and 2 and is off from 3 on. The test has to follow the range
    // checks above, so that a run starting over from 5 is treated as level 0.
    if (rainParticels) rainParticels->SetActive(levelIndex <= 2);
    Levelinfo* level = leveldata[static_cast<size_t>(levelIndex)].get();
    // An unset entry ends the step before the player is moved or activated.
    if (!level) {
        Log::Error("GamepalyManager: leveldata[" + std::to_string(levelIndex) + "] is not set", this);
        return;
    }
    // The player is positioned before being switched on, so its components wake at the start
    // point. Without a startPos it is still activated, at the place where it stands.
    if (PlayerController* pc = player.get()) {
        if (level->startPos)
            pc->transform()->SetPositionAndRotation(level->startPos->position(), level->startPos->rotation());
        else
            Log::Error("GamepalyManager: level " + std::to_string(levelIndex) + " has no startPos", this);
        pc->gameObject()->SetActive(true);
    }
    // The level goes last, so whatever runs on its activation finds the player already in place.
    level->gameObject()->SetActive(true);
}

// Gives null both for an index out of range and for an unset entry, so a caller needs one test.
// The range is checked here again because levelIndex can be read before SetLevel has corrected it.
const Levelinfo* GamepalyManager::CurrentLevel() const {
    if (levelIndex < 0 || levelIndex >= static_cast<int>(leveldata.size())) return nullptr;
    return leveldata[static_cast<size_t>(levelIndex)].get();
}

// ---- HUD

bool GamepalyManager::IstorchPicked() const { return PrefKeys::Torch_Picked.IsSet(); }

// The button follows the stored flag only when this runs, so a newly picked torch shows after the
// next call.
void GamepalyManager::SetSwicthBtnState() {
    if (switchBtn) switchBtn->SetActive(IstorchPicked());
}

void GamepalyManager::UpdateNextSwicthItem(PickItemType currentItem, int currentWeaponIndex) {
    // With the knife in hand and the torch picked, the icon is the torch in slot 0. With the torch
    // in hand and currentWeaponIndex 2, it is slot 2, the knife. Without a picked torch, a weapon
    // in hand gives the fists, on a button that the call below hides.
    const int icon = currentItem != PickItemType::Torch
                         ? static_cast<int>(IstorchPicked() ? PickItemType::Torch : PickItemType::Fists)
                         : currentWeaponIndex;
    SetSprite(nextSwicthItem, itemSprites, icon, "itemSprites", this);
    SetSwicthBtnState();
}

// The index counts the torch as 0, but weaponSprites leaves the torch out, hence index - 1: the
// knife, 2, reads slot 1. The torch and attack buttons exclude each other.
void GamepalyManager::SetWeaponSprite(int index) {
    if (index != static_cast<int>(PickItemType::Torch)) {
        Show(torchButton, false, "torchButton", this);
        Show(attackBtn, true, "attackBtn", this);
        SetSprite(weaponImage, weaponSprites, index - 1, "weaponSprites", this);
    } else {
        // Taking the torch in hand lights it, whatever its state was when it was put away.
        SetTorchState(true);
        Show(torchButton, true, "torchButton", this);
        Show(attackBtn, false, "attackBtn", this);
    }
}

// The torch button is shown only while the torch is in hand, and then the hub has found the
// torch's WeaponManager; a torch model without one is reported.
static void SwitchTorchLight(const Ref<PlayerController>& player, bool on, const Component* owner) {
    PlayerController* pc = player.get();
    if (!pc) return;
    if (WeaponManager* weapon = pc->fireWeapon.get())
        weapon->SetTorchState(on);
    else
        Log::Warning("GamepalyManager: the item in hand has no WeaponManager, the torch light stays as it is", owner);
}

// The sprite's flag and the light change together, because Btn_Torch reads the state back from the
// flag.
void GamepalyManager::SetTorchState(bool State) {
    if (torchOnOffSprite) torchOnOffSprite->SetActive(State);
    SwitchTorchLight(player, State, this);
}

void GamepalyManager::Btn_Torch() {
    // activeSelf rather than activeInHierarchy: a hidden parent must not make a lit torch count as
    // dark.
    const bool lit = torchOnOffSprite && torchOnOffSprite->activeSelf();
    PlaySound(lit ? SoundName::TorchOff : SoundName::TorchOn);
    SwitchTorchLight(player, !lit, this);
    SetTorchState(!lit);
}

void GamepalyManager::Btn_Switch_HandEquied() {
    if (player) player->SwitchEquipted();
}

// The press is handed to the player's raycast, and does nothing while there is no player or no
// raycast.
void GamepalyManager::_BtnIntreaction() {
    if (player && player->playerRaycast) player->playerRaycast->HandButton();
}

void GamepalyManager::ShowHandButton() { Show(intreactionBtn, true, "intreactionBtn", this); }
void GamepalyManager::OffHandButton() { Show(intreactionBtn, false, "intreactionBtn", this); }

// ---- pause and objective

void GamepalyManager::Btn_Pause() {
    // The panel goes up before the advertisement is requested, because PauseCallBack later looks
    // at this panel to decide whether time must be held at 0.
    Show(panelPaused, true, "panelPaused", this);
    PauseAudio(true);
    Time::SetTimeScale(0);
    // The interstitial's close schedules PauseCallBack; a switched-off placement never does.
    Ref<GamepalyManager> self(this);
    // The callback holds a weak reference, so an interstitial that closes after this manager is
    // gone finds none and schedules nothing.
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInter([self] {
            if (GamepalyManager* gp = self.get()) gp->SchedulePauseCallBack();
        });
}

// No PauseCallBack follows this one, which suits its callers here: they have all just started game
// time again.
void GamepalyManager::ShowInter_Ad() {
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInter(nullptr);
}

void GamepalyManager::SchedulePauseCallBack() {
    // Real time: the pause panel holds game time at 0, so a game-time delay would only run
    // after the player resumed and freeze the game again behind no panel.
    InvokeRealtime("PauseCallBack", 0.5f, [this] { PauseCallBack(); });
}

void GamepalyManager::PauseCallBack() {
    // Keeps the game stopped behind the pause panel after the interstitial, but never stops a
    // game the player has already resumed.
    if (panelPaused && panelPaused->activeInHierarchy()) Time::SetTimeScale(0);
}

void GamepalyManager::RunGameTime() {
    // Whatever starts game time again also drops a pending PauseCallBack, so a late one
    // cannot freeze play (or a loading screen) after the player moved on.
    CancelInvoke("PauseCallBack");
    Time::SetTimeScale(1);
}

// The panel is hidden as well as the pending call cancelled: if the interstitial closes later and
// schedules a new PauseCallBack, that one finds the panel inactive and leaves time running.
void GamepalyManager::Btn_Resume() {
    Show(panelPaused, false, "panelPaused", this);
    PauseAudio(false);
    RunGameTime();
}

void GamepalyManager::Btn_PauseOrResume() {
    // Without a pause panel the key does nothing, since a pause would leave no panel to resume
    // from.
    if (!panelPaused) return;
    if (panelPaused->activeInHierarchy()) {
        // The settings panel opened from the pause panel closes through its own buttons first.
        if (!(panelSetting && panelSetting->activeInHierarchy())) Btn_Resume();
    } else if (Time::timeScale() > 0) {
        // Only from play: not over the objective, death or win panels, which stop time.
        Btn_Pause();
    }
}

void GamepalyManager::Btn_OpenObj() {
    Show(objPanel, true, "objPanel", this);
    if (txtObj) {
        if (const Levelinfo* level = CurrentLevel())
            txtObj->text = level->levelObj;
        else
            Log::Error("GamepalyManager: no level at index " + std::to_string(levelIndex) + " for the objective", this);
    }
    // Time and audio stop even if the text could not be filled in, so Btn_CloseObj undoes the same
    // state in every case.
    Time::SetTimeScale(0);
    PauseAudio(true);
}

void GamepalyManager::Btn_CloseObj() {
    if (objPanel) objPanel->SetActive(false);
    RunGameTime();
    PauseAudio(false);
    ShowInter_Ad();
}

void GamepalyManager::Btn_ClickSound() { PlaySound(SoundName::Button_Click); }

// ---- leaving the level

void GamepalyManager::Btn_Restart() {
    // The time scale and the audio pause are static state outside this scene, so they are put back
    // before the load; otherwise the next scene could begin stopped and mute. The stored index is
    // left alone, so a restart after death plays the same level.
    RunGameTime();
    PauseAudio(false);
    // The click comes after the audio pause is lifted, as the button may sit on a panel that had
    // paused it.
    Btn_ClickSound();
    if (Engine* e = Engine::CurrentOrNull())
        e->scenes().LoadScene(restartScene.empty() ? std::string(SceneNameText(SceneNames::GameplayLoading)) : restartScene);
    ShowInter_Ad();
}

void GamepalyManager::Btn_PLay_Level_Again() {
    RunGameTime();
    PauseAudio(false);
    Btn_ClickSound();
    if (Engine* e = Engine::CurrentOrNull())
        e->scenes().LoadScene(restartScene.empty() ? std::string(SceneNameText(SceneNames::GameplayLoading)) : restartScene);
    // Undoes the step forward made by LevelComplete. After a win in level 2 the key holds 3, and
    // writing 2 back makes the loaded scene play level 2 again.
    Prefs::SetInt(lvlPrefKey, levelIndex);
    ShowInter_Ad();
}

void GamepalyManager::Btn_Home() {
    RunGameTime();
    PauseAudio(false);
    Btn_ClickSound();
    // No scene is loaded in this method; it only raises the loading panel.
    Show(panelLoadingHome, true, "panelLoadingHome", this);
    ShowInter_Ad();
}

// ---- death, win and the end

void GamepalyManager::PlayerDied() {
    // Time stops at the end of this method, so whatever is to run under the death panel must count
    // in real time, as its countdown does.
    HideLowHealthWarning();
    if (aiPlayerManager) aiPlayerManager->ChnageTarget();
    Show(panelGameplay, false, "panelGameplay", this);
    Show(panelDie, true, "panelDie", this);
    // Audio keeps playing under the death panel.
    Time::SetTimeScale(0);
}

void GamepalyManager::RevivePlayer() {
    if (player && player->healthManager) player->healthManager->ReviveHealth();
    Show(panelDie, false, "panelDie", this);
    // Death hid the HUD; a revived player needs its buttons back to fight or pause.
    Show(panelGameplay, true, "panelGameplay", this);
}

// The stored key moves on while levelIndex stays on the level just won, which Btn_PLay_Level_Again
// relies on. A win in level 2 stores 3. With five levels, a win in level 4 stores 5, which
// SetLevel takes as the end of the run.
void GamepalyManager::LevelComplete() {
    if (player) Prefs::SetInt(player->weaponKey, player->currentWeaponIndex);
    Show(panelWin, true, "panelWin", this);
    Time::SetTimeScale(0);
    PauseAudio(true);
    Prefs::SetInt(lvlPrefKey, levelIndex + 1);
    VibrateMedium();
}

void GamepalyManager::EndGame() {
    Show(panelTobeContinuce, true, "panelTobeContinuce", this);
    // The closing panel stays for three seconds before OffEndPanel leads home.
    Invoke("OffEndPanel", 3.0f, [this] { OffEndPanel(); });
}

void GamepalyManager::OffEndPanel() {
    Show(panelTobeContinuce, false, "panelTobeContinuce", this);
    Btn_Home();
    // Wiping the progress here makes the next run start from the drive, with the level index back
    // at its default.
    DeleteProgress();
}

// ---- camera and paper

void GamepalyManager::ShakeCamera() {
    // The player hub's own transform is shaken, not a separate camera object, so everything below
    // it in the hierarchy moves along.
    if (PlayerController* pc = player.get())
        Tweens::ShakePosition(pc->transform(), 1.5f, 1.5f, 10, 90, false, true);
}

void GamepalyManager::CameraZombieEffect() {
    VibrateMedium();
    Show(cameraZombie, true, "cameraZombie", this);
    ShakeCamera();
    // The effect object is hidden again by this delayed call, 1.5 seconds after it was shown.
    Invoke("CloseZombieEffect", 1.5f, [this] { CloseZombieEffect(); });
}

void GamepalyManager::CloseZombieEffect() { Show(cameraZombie, false, "cameraZombie", this); }

// Types txt onto the guide paper over timeDu and runs callBack when the typing ends, or at once if
// timeDu is zero or negative. Without a text field the paper is not raised and callBack does not
// run.
void GamepalyManager::ShowPaperDeatil(const std::string& txt, float timeDu, std::function<void()> callBack) {
    Text* text = paperguideText.get();
    if (!text) {
        Log::Error("GamepalyManager: paperguideText is not set, the guide paper cannot show", this);
        return;
    }
    // Cleared before the paper appears, so the words of an earlier paper do not show for a moment.
    text->text.clear();
    Show(guidePaper, true, "guidePaper", this);
    Ref<Text> target(text);
    // The text is held weakly: if it is gone by the end, only the tween step is skipped and
    // callBack still runs. Killing the tween comes first, so a callBack that starts new typing on
    // the same text does not have it killed straight away.
    auto done = [target, callBack = std::move(callBack)] {
        if (Text* t = target.get()) Tweens::Kill(t);
        if (callBack) callBack();
    };
    if (timeDu <= 0) {
        // No typing: the whole text at once, and the paper's callback right away.
        text->text = txt;
        done();
        return;
    }
    Tweens::TypeText(text, txt, timeDu)->OnComplete(done);
}

// The quoted names are what scene data and button bindings refer to. Changing one still compiles,
// but references stored under the old name no longer match.
NW_REGISTER_COMPONENT(GamepalyManager, Component) {
    t.Field("playerData", &GamepalyManager::playerData);
    t.Field("player", &GamepalyManager::player);
    t.Field("attackBtn", &GamepalyManager::attackBtn);
    t.Field("weaponImage", &GamepalyManager::weaponImage);
    t.Field("weaponSprites", &GamepalyManager::weaponSprites);
    t.Field("torchButton", &GamepalyManager::torchButton);
    t.Field("torchOnOffSprite", &GamepalyManager::torchOnOffSprite);
    t.Field("carData", &GamepalyManager::carData);
    t.Field("rainParticels", &GamepalyManager::rainParticels);
    t.Field("panelPaused", &GamepalyManager::panelPaused);
    t.Field("panelSetting", &GamepalyManager::panelSetting);
    t.Field("panelWin", &GamepalyManager::panelWin);
    t.Field("panelDie", &GamepalyManager::panelDie);
    t.Field("panelLoadingHome", &GamepalyManager::panelLoadingHome);
    t.Field("panelRestart", &GamepalyManager::panelRestart);
    t.Field("panelGameplay", &GamepalyManager::panelGameplay);
    t.Field("fadeImage", &GamepalyManager::fadeImage);
    t.Field("guidePaper", &GamepalyManager::guidePaper);
    t.Field("paperguideText", &GamepalyManager::paperguideText);
    t.Field("panelTobeContinuce", &GamepalyManager::panelTobeContinuce);
    t.Field("switchBtn", &GamepalyManager::switchBtn);
    t.Field("nextSwicthItem", &GamepalyManager::nextSwicthItem);
    t.Field("itemSprites", &GamepalyManager::itemSprites);
    t.Field("intreactionBtn", &GamepalyManager::intreactionBtn);
    t.Field("animTime", &GamepalyManager::animTime);
    t.Field("doorOpenTime", &GamepalyManager::doorOpenTime);
    t.Field("objPanel", &GamepalyManager::objPanel);
    t.Field("txtObj", &GamepalyManager::txtObj);
    t.Field("leveldata", &GamepalyManager::leveldata);
    t.Field("cameraZombie", &GamepalyManager::cameraZombie);
    t.Field("aiPlayerManager", &GamepalyManager::aiPlayerManager);
    t.Field("cutsceneManager", &GamepalyManager::cutsceneManager);
    t.Field("lvlPrefKey", &GamepalyManager::lvlPrefKey);
    // An authored levelIndex does not last: Awake overwrites it with the stored value or the key's
    // default.
    t.Field("levelIndex", &GamepalyManager::levelIndex);
    t.Field("restartScene", &GamepalyManager::restartScene);
    t.Method("Event_StartLevel", &GamepalyManager::Event_StartLevel);
    t.Method("SetLevel", &GamepalyManager::SetLevel);
    t.Method("SetWeaponSprite", &GamepalyManager::SetWeaponSprite);
    t.Method("Btn_Switch_HandEquied", &GamepalyManager::Btn_Switch_HandEquied);
    t.Method("_BtnIntreaction", &GamepalyManager::_BtnIntreaction);
    t.Method("ShowHandButton", &GamepalyManager::ShowHandButton);
    t.Method("Btn_PauseOrResume", &GamepalyManager::Btn_PauseOrResume);
    t.Method("OffHandButton", &GamepalyManager::OffHandButton);
    t.Method("Btn_Torch", &GamepalyManager::Btn_Torch);
    t.Method("Btn_Pause", &GamepalyManager::Btn_Pause);
    t.Method("Btn_Resume", &GamepalyManager::Btn_Resume);
    t.Method("Btn_OpenObj", &GamepalyManager::Btn_OpenObj);
    t.Method("Btn_CloseObj", &GamepalyManager::Btn_CloseObj);
    t.Method("Btn_ClickSound", &GamepalyManager::Btn_ClickSound);
    t.Method("Btn_Restart", &GamepalyManager::Btn_Restart);
    t.Method("Btn_PLay_Level_Again", &GamepalyManager::Btn_PLay_Level_Again);
    t.Method("Btn_Home", &GamepalyManager::Btn_Home);
    t.Method("PlayerDied", &GamepalyManager::PlayerDied);
    t.Method("RevivePlayer", &GamepalyManager::RevivePlayer);
    t.Method("ShakeCamera", &GamepalyManager::ShakeCamera);
    t.Method("CameraZombieEffect", &GamepalyManager::CameraZombieEffect);
    t.Method("LevelComplete", &GamepalyManager::LevelComplete);
    t.Method("EndGame", &GamepalyManager::EndGame);
    t.Method("PauseCallBack", &GamepalyManager::PauseCallBack);
    t.Method("ShowInter_Ad", &GamepalyManager::ShowInter_Ad);
    t.Method("SchedulePauseCallBack", &GamepalyManager::SchedulePauseCallBack);
    t.Method("CloseZombieEffect", &GamepalyManager::CloseZombieEffect);
    t.Method("OffEndPanel", &GamepalyManager::OffEndPanel);
}

}  // namespace nw

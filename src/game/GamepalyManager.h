#pragma once
// The gameplay manager: the choice between the opening car drive and play on foot, the current
// level, the HUD buttons and icons, and every panel of the gameplay scene (pause, objective,
// guide paper, death, win, end of story). Most operations are bound to interface buttons and
// scene events; the rest are called by the levels, the death and win panels and the player.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Text.h"
#include "src/core/PickItemType.h"
#include "src/core/PrefKeys.h"
#include "src/enemies/AIPlayerManager.h"
#include "src/game/Levelinfo.h"
#include "src/player/PlayerController.h"

namespace nw {

class CutSceneManager;

class GamepalyManager : public Component {
public:
    // ---- authored
    Ref<GameObject> playerData;       // the on-foot player: body, camera and hands
    Ref<PlayerController> player;     // the player hub
    Ref<GameObject> attackBtn;
    Ref<Image> weaponImage;
    std::vector<AssetRef<Picture>> weaponSprites;  // by PickItemType - 1: Fists, Knife, Axe, HandGun
    Ref<GameObject> torchButton;
    Ref<GameObject> torchOnOffSprite;  // its active flag is the torch's on/off state
    Ref<GameObject> carData;           // the car-drive content shown until the first level starts
    Ref<GameObject> rainParticels;
    Ref<GameObject> panelPaused;
    Ref<GameObject> panelSetting;
    Ref<GameObject> panelWin;
    Ref<GameObject> panelDie;
    Ref<GameObject> panelLoadingHome;
    Ref<GameObject> panelRestart;
    Ref<GameObject> panelGameplay;     // the HUD
    Ref<GameObject> fadeImage;         // cover during the hand-over from car to foot
    Ref<GameObject> guidePaper;
    Ref<Text> paperguideText;
    Ref<GameObject> panelTobeContinuce;
    Ref<GameObject> switchBtn;
    Ref<Image> nextSwicthItem;         // what a switch would bring
    std::vector<AssetRef<Picture>> itemSprites;  // by PickItemType: Torch, Fists, Knife, Axe, HandGun
    Ref<GameObject> intreactionBtn;
    float animTime = 0;                // open/close time of interactable objects
    float doorOpenTime = 0;            // a door's swing
    Ref<GameObject> objPanel;
    Ref<Text> txtObj;
    std::vector<Ref<Levelinfo>> leveldata;  // the position in the list is the level index
    Ref<GameObject> cameraZombie;
    Ref<AIPlayerManager> aiPlayerManager;  // the zombie group
    Ref<CutSceneManager> cutsceneManager;  // the cutscene player
    // What a restart or a replay loads: a scene name or path; empty for the gameplay loading
    // scene (which loads the gameplay again). A slice names itself, so giving up replays it.
    std::string restartScene;

    // ---- run state
    std::string lvlPrefKey{PrefKeys::Level_Complete.key};
    int levelIndex = 0;

    void Awake() override;
    void Start() override;

    // ---- car drive and levels
    void Event_StartLevel();
    void SetLevel();

    // ---- HUD
    void UpdateNextSwicthItem(PickItemType currentItem, int currentWeaponIndex);
    void SetWeaponSprite(int index);
    void Btn_Switch_HandEquied();
    void _BtnIntreaction();
    void ShowHandButton();
    void OffHandButton();
    void Btn_Torch();

    // ---- panels
    void Btn_Pause();
    void Btn_Resume();
    // Escape and a controller's start: pauses from play, resumes from the pause panel.
    void Btn_PauseOrResume();
    void Btn_OpenObj();
    void Btn_CloseObj();
    void Btn_ClickSound();
    void Btn_Restart();
    void Btn_PLay_Level_Again();
    void Btn_Home();
    void PlayerDied();
    void RevivePlayer();
    void ShakeCamera();
    void CameraZombieEffect();
    void LevelComplete();
    void ShowPaperDeatil(const std::string& txt, float timeDu, std::function<void()> callBack);
    void EndGame();
    void ShowInter_Ad();  // an interstitial with no completion action

    // ---- reached by delayed calls by name
    // What the pause interstitial runs once its flow has ended: PauseCallBack 0.5 s later.
    void SchedulePauseCallBack();
    void PauseCallBack();
    void CloseZombieEffect();
    void OffEndPanel();

    bool IstorchPicked() const;
    void SetSwicthBtnState();
    void SetTorchState(bool State);

private:
    Routine Play_1stLevel();
    const Levelinfo* CurrentLevel() const;
    void DeleteProgress();
    void RunGameTime();
};

}  // namespace nw

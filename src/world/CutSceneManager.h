#pragma once
// The gameplay scene's cutscenes. The manager's own object is the cutscene mode switch: while it
// is on, the player, the HUD and the zombie group are off. A cutscene is a named record: its
// timeline asset (played by the director) and the scene objects that exist only for it.
//
// `PlayCutScene` is bound by name with either argument form: a member name ("DrGivingCRP")
// starts that cutscene at once, a number (2) starts it one second later behind the blank image.
#include <string>
#include <vector>

#include "engine/scene/Assets.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/timeline/CutsceneDirector.h"

namespace nw {

class AIPlayerManager;

enum class CutsceneName : int32_t {
    HospitalEnter = 0,
    DrUsingMachine = 1,
    DrGivingCRP = 2,
    ExpermintFail = 3,
};

// The member name, or the number as text for a value outside the enumeration.
std::string CutsceneNameText(CutsceneName name);

struct CutSceneData {
    NW_RECORD;
    CutsceneName name = CutsceneName::HospitalEnter;
    AssetRef<CutsceneAsset> video;
    std::vector<Ref<GameObject>> objects;  // on when the cutscene starts, off when it is cleared
};

class CutSceneManager : public Component {
public:
    // ---- authored
    Ref<GameObject> blankImage;   // covers the second before a cutscene started by number
    Ref<GameObject> skipBtn;
    Ref<GameObject> cutSceneCam;
    Ref<CutsceneDirector> director;  // the director on this object when not authored
    std::vector<CutSceneData> sceneData;
    Ref<GameObject> gameCanvas;
    Ref<GameObject> Player;

    // ---- run state
    CutSceneData currentCutscene;  // the record last started; empty until one starts
    Ref<AIPlayerManager> ai;       // the zombie group switched off with cutscene mode
    int tempIndex = 3;             // the last cutscene started by number (ExpermintFail at first)

    void OnEnable() override;
    void OnDisable() override;

    void PlayCutScene(CutsceneName name);
    void PlayCutScene(int Index);
    // The skip button: a rewarded ad, and OnSkipRewarded when the reward is earned.
    void SkipCutScen();
    // What a skip does once the reward is earned: the playing cutscene jumps to its final state
    // and stops; any cutscene but the hospital entry then chains to the one numbered tempIndex.
    void OnSkipRewarded();
    void ActiveSkipBtn();
    void DirectorLoop(bool state);
    void OffDirector();
    void _OffCutsceneObjects();
    void DelayOff();

private:
    const CutSceneData* Find(int value) const;
    void StartRecord(const CutSceneData& record);
    Routine PlayNumbered(int Index);
    void SetPlayerState(bool state);
    CutsceneDirector* Director();
};

}  // namespace nw

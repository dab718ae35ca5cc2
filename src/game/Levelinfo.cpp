/*
 * Decides whether a level's mission is done and passes the result to the gameplay manager, which
 * is looked up through the GameManager at each use. MissionDone holds the rule; WinCheck_Generic
 * and EndLevel_Game both ask it and differ in what they call, LevelComplete or EndGame. Each of
 * the two paper methods shows a text and, from the callback, schedules the method that checks the
 * mission and hides the paper again.
 */
#include "src/game/Levelinfo.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "src/game/GameManager.h"
#include "src/world/LoopMachineEffect.h"

namespace nw {

const std::string Levelinfo::DrGuidePaperText =
    "\"Find the Loop Machine. Stop it.\"\r\n\r\n"
    "\"The Doctor\u2019s coming. Kill him first.\"\r\n\r\n"
    "\"He attacks? You attack harder.\"\r\n\r\n"
    "\"No time to think. Move.\"\r\n\r\n"
    "\"Break the machine. End this.\"";

const std::string Levelinfo::GirlAdressText = "Your wife is in the Surgery Room. Save her and escape the hospital!";

namespace {
// Null means the hub or its gameplay manager is missing. The error is logged here, with the
// caller's words ending the sentence, so callers only have to skip their action.
GamepalyManager* GamePlay(const Levelinfo* level, const char* what) {
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    if (!gp) Log::Error(std::string("Levelinfo: no gameplay manager to ") + what, level);
    return gp;
}
}  // namespace

void Levelinfo::OnEnable() {
    if (GamepalyManager* gp = GamePlay(this, "open the objective")) gp->Btn_OpenObj();
}

bool Levelinfo::MissionDone() const {
    // A destroyed or unset entry, or a zombie without health, counts as dead. A zombie that
    // has not been switched on yet has not found its health: it is looked up beside it.
    for (const Ref<AIPlayer>& zombie : aiPlayers) {
        const AIPlayer* z = zombie.get();
        if (!z) continue;
        const AiPlayerHealth* health = z->healthManager ? z->healthManager.get() : z->GetComponent<AiPlayerHealth>();
        // One living zombie settles the answer before the items are looked at. With one zombie
        // dead, one alive and every item picked, the result is still false.
        if (health && !health->isDead) return false;
    }
    for (const Ref<PickItem>& item : pickItems)
        if (item && !item->isPicked) return false;
    return true;
}

// Nothing in this class polls the mission, so this has to be called after the event that may
// finish it; a call made too early does nothing and leaves no trace.
void Levelinfo::WinCheck_Generic() {
    if (!MissionDone()) return;
    if (GamepalyManager* gp = GamePlay(this, "report the win")) gp->LevelComplete();
}

void Levelinfo::LoopMachineCheck() {
    const LoopMachineEffect* machine = FindObjectOfType<LoopMachineEffect>();
    // A machine that is not found counts as not stopped, so no win is reported. A stopped one is
    // not enough by itself either: the zombies and items are still checked.
    if (machine && machine->isMachineStop) WinCheck_Generic();
}

void Levelinfo::EndLevel_Game() {
    if (!MissionDone()) return;
    if (GamepalyManager* gp = GamePlay(this, "end the story")) gp->EndGame();
}

void Levelinfo::Pick_DrGuidePaper() {
    GamepalyManager* gp = GamePlay(this, "show the guide paper");
    if (!gp) return;
    // The callback is handed to the gameplay manager and may run after this level is gone, so it
    // holds a Ref and checks it instead of capturing a bare this.
    Ref<Levelinfo> self(this);
    gp->ShowPaperDeatil(DrGuidePaperText, 0, [self] {
        // The 5 seconds count from the moment the callback runs, not from the call that shows the
        // paper.
        if (Levelinfo* l = self.get()) l->Invoke("OffPaper", 5.0f, [l] { l->OffPaper(); });
    });
}

// The paper is hidden whether or not the mission check passes, so an unfinished level goes on
// without it.
void Levelinfo::OffPaper() {
    WinCheck_Generic();
    if (GamepalyManager* gp = GamePlay(this, "hide the guide paper"))
        if (gp->guidePaper) gp->guidePaper->SetActive(false);
}

void Levelinfo::Pick_GirlAdress() {
    GamepalyManager* gp = GamePlay(this, "show the guide paper");
    if (!gp) return;
    Ref<Levelinfo> self(this);
    gp->ShowPaperDeatil(GirlAdressText, 0, [self] {
        if (Levelinfo* l = self.get()) l->Invoke("GirlAdressPaperoff", 4.0f, [l] { l->GirlAdressPaperoff(); });
    });
}

// Same steps as OffPaper, but the check goes through EndLevel_Game, so a finished mission ends the
// story instead of completing the level.
void Levelinfo::GirlAdressPaperoff() {
    EndLevel_Game();
    if (GamepalyManager* gp = GamePlay(this, "hide the guide paper"))
        if (gp->guidePaper) gp->guidePaper->SetActive(false);
}

NW_REGISTER_ENUM(MissionType, {{"None", MissionType::None}, {"PickItem", MissionType::PickItem}, {"KillAi", MissionType::KillAi}});

NW_REGISTER_COMPONENT(Levelinfo, Component) {
    t.Field("missionType", &Levelinfo::missionType);
    t.Field("startPos", &Levelinfo::startPos);
    t.Field("levelObj", &Levelinfo::levelObj);
    t.Field("pickItems", &Levelinfo::pickItems);
    t.Field("aiPlayers", &Levelinfo::aiPlayers);
    t.Method("WinCheck_Generic", &Levelinfo::WinCheck_Generic);
    t.Method("LoopMachineCheck", &Levelinfo::LoopMachineCheck);
    t.Method("Pick_DrGuidePaper", &Levelinfo::Pick_DrGuidePaper);
    t.Method("Pick_GirlAdress", &Levelinfo::Pick_GirlAdress);
    t.Method("EndLevel_Game", &Levelinfo::EndLevel_Game);
    t.Method("OffPaper", &Levelinfo::OffPaper);
    t.Method("GirlAdressPaperoff", &Levelinfo::GirlAdressPaperoff);
}

}  // namespace nw

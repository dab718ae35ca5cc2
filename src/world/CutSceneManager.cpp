/*
 * Plays cutscene records through a timeline director and swaps the scene between gameplay and
 * cutscene mode. Enabling the component hides the player side and disabling it brings that side
 * back, so switching this object on or off is what changes the mode. Both forms of PlayCutScene
 * end in StartRecord, which keeps a copy of the record in currentCutscene; DelayOff and the next
 * numbered start use that copy to switch the old objects off. tempIndex carries the last requested
 * number to the skip path, where an earned reward can chain to it.
 */
#include "src/world/CutSceneManager.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "src/ads/AdManager.h"
#include "src/enemies/AIPlayerManager.h"
#include "src/game/GameManager.h"

namespace nw {

NW_REGISTER_ENUM(CutsceneName, {{"HospitalEnter", CutsceneName::HospitalEnter},
                                {"DrUsingMachine", CutsceneName::DrUsingMachine},
                                {"DrGivingCRP", CutsceneName::DrGivingCRP},
                                {"ExpermintFail", CutsceneName::ExpermintFail}});

NW_REGISTER_RECORD(CutSceneData) {
    t.Field("name", &CutSceneData::name);
    t.Field("video", &CutSceneData::video);
    t.Field("objects", &CutSceneData::objects);
}

NW_REGISTER_COMPONENT(CutSceneManager, Component) {
    t.Field("blankImage", &CutSceneManager::blankImage);
    t.Field("skipBtn", &CutSceneManager::skipBtn);
    t.Field("cutSceneCam", &CutSceneManager::cutSceneCam);
    t.Field("director", &CutSceneManager::director);
    t.Field("sceneData", &CutSceneManager::sceneData);
    t.Field("gameCanvas", &CutSceneManager::gameCanvas);
    t.Field("Player", &CutSceneManager::Player);
    t.Field("currentCutscene", &CutSceneManager::currentCutscene);
    t.Field("ai", &CutSceneManager::ai);
    t.Field("tempIndex", &CutSceneManager::tempIndex);
    t.Method("SkipCutScen", &CutSceneManager::SkipCutScen);
    t.Method("OnSkipRewarded", &CutSceneManager::OnSkipRewarded);
    t.Method("ActiveSkipBtn", &CutSceneManager::ActiveSkipBtn);
    t.Method("DirectorLoop", &CutSceneManager::DirectorLoop);
    t.Method("OffDirector", &CutSceneManager::OffDirector);
    t.Method("_OffCutsceneObjects", &CutSceneManager::_OffCutsceneObjects);
    t.Method("DelayOff", &CutSceneManager::DelayOff);
    // One bindable name for both forms: a member name starts at once, a number after the
    // blank-image second.
    MethodInfo play;
    play.name = "PlayCutScene";
    play.arity = 1;
    play.argKind = FieldKind::Enum;
    play.invoke = [](void* self, const Json& arg, GameObject*) {
        auto* m = static_cast<CutSceneManager*>(self);
        // An integer goes to the delayed overload unchecked; anything else must load as a
        // CutsceneName, and a load failure is logged here instead of reaching the code that fired
        // the event.
        if (arg.is_number_integer()) {
            m->PlayCutScene(arg.get<int>());
            return;
        }
        CutsceneName name{};
        LoadContext ctx;
        try {
            Codec<CutsceneName>::Load(name, arg, ctx, "arg");
        } catch (const LoadError& e) {
            Log::Warning(std::string("CutSceneManager.PlayCutScene: ") + e.what(), m);
            return;
        }
        m->PlayCutScene(name);
    };
    TypeOf<CutSceneManager>().ownMethods.push_back(std::move(play));
}

std::string CutsceneNameText(CutsceneName name) {
    switch (name) {
        case CutsceneName::HospitalEnter: return "HospitalEnter";
        case CutsceneName::DrUsingMachine: return "DrUsingMachine";
        case CutsceneName::DrGivingCRP: return "DrGivingCRP";
        case CutsceneName::ExpermintFail: return "ExpermintFail";
    }
    return std::to_string(static_cast<int>(name));
}

namespace {
// An unset reference is skipped, so callers need not check optional scene objects.
void SetActive(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

CutsceneDirector* CutSceneManager::Director() { return director.get(); }

void CutSceneManager::OnEnable() {
    // The group that is on now (if any) goes off with cutscene mode and comes back after it.
    ai = Ref<AIPlayerManager>(FindObjectOfType<AIPlayerManager>());
    if (ai) ai->gameObject()->SetActive(false);
    if (!director) director = Ref<CutsceneDirector>(GetComponent<CutsceneDirector>());
    SetPlayerState(false);
}

// Brings back the group that OnEnable stored in ai, without a new search; if none was found then,
// none is switched on.
void CutSceneManager::OnDisable() {
    if (ai) ai->gameObject()->SetActive(true);
    SetPlayerState(true);
}

// The panel is reached through a chain of references that may each be unset; a gap skips the panel
// but still switches the player and canvas.
void CutSceneManager::SetPlayerState(bool state) {
    SetActive(Player, state);
    SetActive(gameCanvas, state);
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    if (gp && gp->panelGameplay) gp->panelGameplay->SetActive(state);
}

// The first match wins when two records share a name. The pointer leads into sceneData, so it goes
// stale as soon as that vector is edited. Comparing as int lets a number outside the enumeration
// simply find nothing.
const CutSceneData* CutSceneManager::Find(int value) const {
    for (const CutSceneData& d : sceneData)
        if (static_cast<int>(d.name) == value) return &d;
    return nullptr;
}

void CutSceneManager::StartRecord(const CutSceneData& found) {
    const CutSceneData record = found;  // switching objects on may edit sceneData
    SetActive(cutSceneCam, true);
    for (const Ref<GameObject>& o : record.objects) SetActive(o, true);
    if (CutsceneDirector* d = Director()) {
        // The old timeline is stopped before the asset is swapped, and the time goes back to 0 so
        // that the new one plays from its beginning.
        d->Stop();
        d->playableAsset = record.video;
        d->SetTime(0);
        d->Play();
    }
    // Stored last: code run by the activations above still sees the previous record. It is stored
    // even when there is no director to play it.
    currentCutscene = record;
}

// Starts at once. Unlike the numbered form it leaves tempIndex alone and does not switch off the
// previous record's objects.
void CutSceneManager::PlayCutScene(CutsceneName name) {
    if (CutsceneDirector* d = Director()) d->gameObject()->SetActive(true);
    if (const CutSceneData* record = Find(static_cast<int>(name))) {
        StartRecord(*record);
        return;
    }
    SetActive(skipBtn, false);
    Log::Warning("Cutscene '" + CutsceneNameText(name) + "' not found in sceneData array!", this);
}

void CutSceneManager::PlayCutScene(int Index) {
    SetActive(skipBtn, false);
    // OffDirector may have left this object off, so it is switched on before the coroutine is
    // started on it.
    gameObject()->SetActive(true);
    SetActive(cutSceneCam, true);
    StartCoroutine(PlayNumbered(Index));
    tempIndex = Index;
}

Routine CutSceneManager::PlayNumbered(int Index) {
    SetActive(blankImage, true);
    co_await Wait(1.0f);
    CutsceneDirector* d = Director();
    // currentCutscene still holds the previous record here, so its objects stay on through the
    // blank second and go off just before the new ones come on.
    if (!currentCutscene.objects.empty()) {
        if (d) d->gameObject()->SetActive(false);
        // Walks a copy, because code run by a deactivation could change currentCutscene and break
        // the loop.
        for (const Ref<GameObject>& o : std::vector<Ref<GameObject>>(currentCutscene.objects)) SetActive(o, false);
    }
    // Fetched again, since the deactivations above may have changed what the reference yields.
    if ((d = Director())) {
        d->Stop();
        d->gameObject()->SetActive(true);
    }
    // A number with no record starts nothing, and currentCutscene keeps its old value.
    if (const CutSceneData* record = Find(Index)) StartRecord(*record);
}

void CutSceneManager::SkipCutScen() {
    // The rewarded ad goes through the ad placement gate, which runs OnSkipRewarded once the
    // reward is earned. With no gate in the scene the button does nothing.
    AdManager* ads = AdManager::instance.get();
    if (!ads) return;
    // The reward may arrive after this component is gone, so the callback holds a Ref and tests it
    // instead of using a bare this.
    Ref<CutSceneManager> self(this);
    ads->ShowRewradedAd([self] {
        if (CutSceneManager* m = self.get()) m->OnSkipRewarded();
    });
}

void CutSceneManager::OnSkipRewarded() {
    CutsceneDirector* d = Director();
    if (!d || !d->isPlaying()) return;  // a late reward skips nothing and chains nothing
    // Moving to the end and evaluating there applies the timeline's final state; stopping alone
    // would leave the scene at the moment of the skip.
    d->SetTime(d->duration());
    d->Evaluate();
    d->Stop();
    // With tempIndex still 3, skipping DrGivingCRP calls PlayCutScene(3), which starts
    // ExpermintFail after the blank second.
    if (!sceneData.empty() && currentCutscene.name != CutsceneName::HospitalEnter) PlayCutScene(tempIndex);
}

void CutSceneManager::ActiveSkipBtn() {
    // Shown only when the ad gate's remote flags allow a rewarded ad; without a gate the
    // button keeps its state.
    AdManager* ads = AdManager::instance.get();
    RemoteConfigChecker* flags = ads ? ads->remoteConfigChecker.get() : nullptr;
    if (flags && flags->CanShowRewarded() && skipBtn) skipBtn->SetActive(true);
}

// StartRecord sets no wrap mode, so whoever starts a cutscene chooses looping with a separate
// call.
void CutSceneManager::DirectorLoop(bool state) {
    if (CutsceneDirector* d = Director()) d->SetWrapMode(state ? DirectorWrapMode::Loop : DirectorWrapMode::None);
}

void CutSceneManager::OffDirector() {
    if (CutsceneDirector* d = Director()) {
        d->Stop();
        d->playableAsset = AssetRef<CutsceneAsset>();
    }
    // Goes last, as it ends cutscene mode: OnDisable then restores the player side.
    // currentCutscene is kept, so a later numbered start can still clear its objects.
    gameObject()->SetActive(false);
}

void CutSceneManager::_OffCutsceneObjects() {
    Log::Info("Cut Scene Object OFf", this);
    // The delay lets this call return first, so the objects are not switched off in the middle of
    // the caller's own work.
    Invoke("DelayOff", 0.01f, [this] { DelayOff(); });
}

// Reads currentCutscene when it runs, not when it was queued.
void CutSceneManager::DelayOff() {
    for (const Ref<GameObject>& o : std::vector<Ref<GameObject>>(currentCutscene.objects)) SetActive(o, false);
}

}  // namespace nw

/*
 * Turns activation changes, trigger contacts and signals into authored events, time-scale changes
 * and cutscene starts. The three components share no fields and do not call one another here;
 * authored event lists can link them. Evnet_Play_Enter is the one operation that reaches the
 * cutscene manager, which it finds through the game manager.
 */
#include "src/world/CutSceneSignals.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"
#include "src/game/GameManager.h"
#include "src/world/CutSceneManager.h"

namespace nw {

NW_REGISTER_COMPONENT(CutSceneEvent, Component) {
    t.Field("startEvent", &CutSceneEvent::startEvent);
    t.Field("endEvent", &CutSceneEvent::endEvent);
}

NW_REGISTER_COMPONENT(CutSceneSignel, Component) {
    t.Field("pausepanel", &CutSceneSignel::pausepanel);
    t.Method("FreezTime", &CutSceneSignel::FreezTime);
    t.Method("Unfreeztime", &CutSceneSignel::Unfreeztime);
    t.Method("SetTimescale", &CutSceneSignel::SetTimescale);
    t.Method("TapToContinue", &CutSceneSignel::TapToContinue);
}

NW_REGISTER_ENUM(PlayerTriggerType, {{"HospitalEnter", PlayerTriggerType::HospitalEnter},
                                     {"PlayDoctorCutScene", PlayerTriggerType::PlayDoctorCutScene},
                                     {"StopLoopMachine", PlayerTriggerType::StopLoopMachine},
                                     {"Fog", PlayerTriggerType::Fog}});

NW_REGISTER_COMPONENT(TriggerNotifer, Component) {
    t.Field("deactiveOntrigger", &TriggerNotifer::deactiveOntrigger);
    t.Field("destroyOntrigger", &TriggerNotifer::destroyOntrigger);
    t.Field("type", &TriggerNotifer::type);
    t.Field("triggerEvent", &TriggerNotifer::triggerEvent);
    t.Field("ExitEvent", &TriggerNotifer::ExitEvent);
    t.Method("Evnet_Play_Enter", &TriggerNotifer::Evnet_Play_Enter);
}

// ---- CutSceneEvent

void CutSceneEvent::OnEnable() { startEvent.Invoke(); }

void CutSceneEvent::OnDisable() {
    // Queued while the object is going off, so endEvent depends on Invoke still firing for an
    // inactive object.
    Invoke("EndEvent", 0.2f, [this] { endEvent.Invoke(); });
}

// ---- CutSceneSignel

void CutSceneSignel::FreezTime() {
    Time::SetTimeScale(0);
    if (pausepanel) pausepanel->SetActive(true);
}

// Returns to exactly 1, not to the scale before the freeze: after SetTimescale(0.5), FreezTime and
// Unfreeztime, time runs at 1.
void CutSceneSignel::Unfreeztime() {
    Time::SetTimeScale(1);
    if (pausepanel) pausepanel->SetActive(false);
}

void CutSceneSignel::SetTimescale(float timescale) { Time::SetTimeScale(timescale); }

void CutSceneSignel::TapToContinue(GameObject* activePanel) {
    if (activePanel && !activePanel->activeSelf()) activePanel->SetActive(true);
}

// ---- TriggerNotifer

void TriggerNotifer::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    // The events may destroy this component. The Ref reveals that afterwards; without the test,
    // the flags below would be read from a dead object.
    Ref<TriggerNotifer> self(this);
    triggerEvent.Invoke();
    if (!self) return;
    if (deactiveOntrigger) gameObject()->SetActive(false);
    // With both flags set the object first goes off and is then destroyed.
    if (destroyOntrigger) Destroy(gameObject());
}

void TriggerNotifer::OnTriggerExit(Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    // Nothing of this object is touched after the events, so no Ref is needed as on entry.
    ExitEvent.Invoke();
}

void TriggerNotifer::Evnet_Play_Enter() {
    GameManager* hub = GameManager::Instance.get();
    GamepalyManager* gp = hub ? hub->gamePlay.get() : nullptr;
    CutSceneManager* m = gp ? gp->cutsceneManager.get() : nullptr;
    if (!m) return;
    // Switched on before playing, because CutSceneManager looks up an unauthored director in
    // OnEnable. A gap in the chain above leaves gameplay as it is.
    m->gameObject()->SetActive(true);
    m->PlayCutScene(CutsceneName::HospitalEnter);
    m->DirectorLoop(true);
}

}  // namespace nw

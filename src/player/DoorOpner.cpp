/*
 * Turns the listed door panels when the player enters a trigger volume and stored progress allows
 * it. OnTriggerEnter asks CanDoorOpen, checks who came in, switches the linked volumes for the
 * direction and calls DoorAnim, which starts one rotation per panel. Two flags pace this:
 * isDoorAnimPlaying blocks a second start until a turn completes, and canShowTostae spaces out the
 * refusal messages.
 */
#include "src/player/DoorOpner.h"

#include "engine/io/Prefs.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/Tween.h"
#include "src/audio/SoundManager.h"
#include "src/core/PrefKeys.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerController.h"
#include "src/player/PlayerHub.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_ENUM(DoorTriggerType, {{"EnterDoor", DoorTriggerType::EnterDoor}, {"ExitDoor", DoorTriggerType::ExitDoor}});

NW_REGISTER_RECORD(DoorAnimDetail) {
    t.Field("targetDoor", &DoorAnimDetail::targetDoor);
    t.Field("targetVector", &DoorAnimDetail::targetVector);
}

NW_REGISTER_COMPONENT(DoorOpner, Component) {
    using C = DoorOpner;
    t.Field("triggerType", &C::triggerType);
    t.Field("thisSideTrigger", &C::thisSideTrigger);
    t.Field("otherSideTrigger", &C::otherSideTrigger);
    t.Field("exitTrigger", &C::exitTrigger);
    t.Field("doorAnimDetails", &C::doorAnimDetails);
    t.Field("isDoorAnimPlaying", &C::isDoorAnimPlaying);
    t.Field("canShowTostae", &C::canShowTostae);
    t.Method("ShowToate", &C::ShowToate);
    t.Method("DoorAnim", &C::DoorAnim);
}

namespace {
constexpr float kToastInterval = 1.1f;

void SetVolumeActive(const Ref<DoorOpner>& volume, bool active) {
    if (DoorOpner* v = volume.get()) v->gameObject()->SetActive(active);
}

void PlaySound(SoundName name) {
    if (SoundManager* sound = SoundManager::instance.get()) sound->Sound_Play_Once(name);
}
}  // namespace

void DoorOpner::OnEnable() {
    // The door reacts through OnTriggerEnter, which solid colliders would not raise.
    for (Collider* collider : gameObject()->GetComponents<Collider>()) collider->isTrigger = true;
}

bool DoorOpner::CanDoorOpen() {
    // Read without a default: an absent key reads as 0.
    const int level = Prefs::GetInt(PrefKeys::Level_Complete.key);
    // Only 0 and 1 keep the door shut, each with its own message; a stored 2, for example, opens
    // it.
    if (level != 0 && level != 1) return true;
    const char* message = level == 0 ? "Find Torch before Enter Hospital" : "Can't Open Door Find Mater Key";
    if (canShowTostae) {
        // The delayed ShowToate raises the flag again after 1.1 seconds. A second refusal 0.5
        // seconds after the first is silent, one after 1.2 seconds shows again; the door stays
        // shut in both cases.
        Invoke("ShowToate", kToastInterval, [this] { ShowToate(); });
        canShowTostae = false;
        ToastNotification::Show(message);
        PlaySound(SoundName::WrongPasword);
    }
    return false;
}

void DoorOpner::ShowToate() { canShowTostae = true; }

void DoorOpner::OnTriggerEnter(Collider* other) {
    // The refusal comes first, whatever has walked in.
    if (!CanDoorOpen()) return;
    GameObject* go = other ? other->gameObject() : nullptr;
    // Both the tag and the controller must be on the collider's own object, so a tagged part
    // without a PlayerController does not open the door.
    if (!go || !go->CompareTag("Player") || !go->GetComponent<PlayerController>()) return;
    if (triggerType == DoorTriggerType::EnterDoor) {
        // Entering turns both side volumes off and leaves the exit volume as the next one to
        // react; the exit branch reverses this, readying the door for another entry.
        SetVolumeActive(thisSideTrigger, false);
        SetVolumeActive(otherSideTrigger, false);
        SetVolumeActive(exitTrigger, true);
        DoorAnim();
        PlaySound(SoundName::DoorOpen);
    } else {
        SetVolumeActive(otherSideTrigger, true);
        SetVolumeActive(thisSideTrigger, true);
        SetVolumeActive(exitTrigger, false);
        DoorAnim();
    }
    // Set after DoorAnim, which returns at once when the flag is already true; set any earlier, it
    // would keep the panels from turning.
    isDoorAnimPlaying = true;
}

void DoorOpner::DoorAnim() {
    if (isDoorAnimPlaying) return;
    const GamepalyManager* gameplay = HubGameplay();
    // Without a gameplay manager the turn gets a duration of 0 instead of being skipped.
    const float duration = gameplay ? gameplay->doorOpenTime : 0.0f;
    // The tweens run on the panels and may finish after this volume is gone, so the completion
    // checks a Ref.
    const Ref<DoorOpner> self(this);
    for (const DoorAnimDetail& detail : doorAnimDetails) {
        Transform* panel = detail.targetDoor.get();
        if (!panel) continue;
        Tweens::LocalRotate(panel, detail.targetVector, duration, RotateMode::Fast)
            ->SetEase(Ease::Linear)
            ->OnComplete([self] {
                // All panels share one duration, so the first to finish can clear the flag for the
                // whole door.
                if (DoorOpner* volume = self.get()) volume->isDoorAnimPlaying = false;
            });
    }
}

}  // namespace nw

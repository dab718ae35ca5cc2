/*
 * Turns an attack animation event into one sound chosen by the held item. Each accepted event
 * lowers canPlaySound and schedules DelaySound to raise it again, so events arriving in between
 * are dropped, not queued.
 */
#include "src/player/PlayerSound.h"

#include "engine/reflect/Register.h"
#include "src/player/PlayerController.h"
#include "src/player/PlayerHub.h"

namespace nw {

NW_REGISTER_COMPONENT(PlayerSound, Component) {
    t.Field("delaySound", &PlayerSound::delaySound);
    t.Field("audioSource", &PlayerSound::audioSource);
    t.Field("clips", &PlayerSound::clips);
    t.Field("playerController", &PlayerSound::playerController);
    t.Field("canPlaySound", &PlayerSound::canPlaySound);
    t.Method("Event_Weapon_Attack", &PlayerSound::Event_Weapon_Attack);
    t.Method("DelaySound", &PlayerSound::DelaySound);
}

void PlayerSound::OnEnable() { playerController = Ref<PlayerController>(HubPlayer()); }

void PlayerSound::DelaySound() { canPlaySound = true; }

void PlayerSound::Event_Weapon_Attack() {
    if (!canPlaySound) return;
    canPlaySound = false;
    // Scheduled before any later return, so a missing player or audio source cannot leave
    // canPlaySound down for good.
    Invoke("DelaySound", delaySound, [this] { DelaySound(); });
    const PlayerController* player = playerController.get();
    if (!player) return;
    int clip = -1;
    switch (player->currentEquit) {
        case PickItemType::Fists: clip = 0; break;
        case PickItemType::Knife: clip = 1; break;
        case PickItemType::Axe: clip = 2; break;
        case PickItemType::HandGun: clip = 3; break;
        default: return;  // nothing to swing; the cooldown still runs
    }
    AudioSource* source = audioSource.get();
    // A short list is tolerated: with three clips the handgun's index 3 is out of range and
    // nothing plays.
    if (source && clip < static_cast<int>(clips.size())) source->PlayOneShot(clips[static_cast<size_t>(clip)]);
}

}  // namespace nw

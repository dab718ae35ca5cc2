/*
 * Carries out a pick-up in a fixed order: the item is hidden, progress is stored, the authored
 * event fires, and only then do the hands, haptics and toast follow. Listeners of the event can
 * therefore already read the stored progress. The sound, player and haptics objects are each
 * optional, and a missing one skips just its own part.
 */
#include "src/player/PickItem.h"

#include <string>

#include "engine/io/Prefs.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "src/audio/HapticsManager.h"
#include "src/audio/SoundManager.h"
#include "src/core/PrefKeys.h"
#include "src/player/PlayerController.h"
#include "src/player/PlayerHub.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(PickItem, Component) {
    t.Field("pickType", &PickItem::pickType);
    t.Field("canPickAgain", &PickItem::canPickAgain);
    t.Field("event", &PickItem::event);
    t.Field("isPicked", &PickItem::isPicked);
    t.Method("ItemPicked", &PickItem::ItemPicked);
    t.Method("ReactiveItem", &PickItem::ReactiveItem);
}

namespace {
constexpr float kComeBackDelay = 10.0f;
}  // namespace

void PickItem::OnEnable() {
    isPicked = false;
    if (Collider* collider = GetComponent<Collider>()) collider->isTrigger = true;
}

void PickItem::ReactiveItem() {
    gameObject()->SetActive(true);
    // Repeated from OnEnable so that the result holds even if activation does not run it.
    isPicked = false;
}

void PickItem::ItemPicked() {
    if (canPickAgain) Invoke("ReactiveItem", kComeBackDelay, [this] { ReactiveItem(); });
    isPicked = true;
    gameObject()->SetActive(false);

    if (SoundManager* sound = SoundManager::instance.get())
        sound->Sound_Play_Once(pickType == PickItemType::Key ? SoundName::PickKeys : SoundName::PickObject);

    PlayerController* player = HubPlayer();
    switch (pickType) {
        case PickItemType::Torch:
            // The player names the key to store under; without a player the default torch key is
            // used.
            Prefs::SetInt(player ? player->torchKey : std::string(PrefKeys::Torch_Picked.key), 1);
            break;
        case PickItemType::Knife:
        case PickItemType::Axe:
        case PickItemType::HandGun:
            // The enum number doubles as the weapon index, so renumbering PickItemType changes
            // what is stored here.
            if (player) player->currentWeaponIndex = static_cast<int>(pickType);
            break;
        case PickItemType::Key: PrefKeys::key_Picked.Set(1); break;
        case PickItemType::ScrewDriver: PrefKeys::ScrewDriver.Set(1); break;
        default: break;
    }
    event.Invoke();

    // Hand items go into the hands; the player hub ignores the rest.
    if (player) player->HandItem(pickType);
    if (HapticsManager* haptics = HapticsManager::Instance.get()) haptics->DoHaptics_Mini();
    ToastNotification::Show(std::string(PickItemTypeName(pickType)) + " Picked");
}

}  // namespace nw

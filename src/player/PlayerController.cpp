/*
 * Keeps the hands, aim flags, fist colliders and HUD in step with one held item. Start launches a
 * routine that reads the carried weapon from Prefs and equips it through HandItem, the same path
 * SwitchEquipted takes. An equip has two stages: currentEquit, the selector and the aim flags
 * change first, then after a short wait the weapon component is looked up and the HUD is told. HUD
 * steps are skipped while there is no gameplay manager.
 */
#include "src/player/PlayerController.h"

#include "engine/base/Log.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "src/core/PrefKeys.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerHealth.h"
#include "src/player/PlayerHub.h"
#include "src/player/PlayerRaycast.h"
#include "src/player/WeaponManager.h"

namespace nw {

NW_REGISTER_COMPONENT(PlayerController, Component) {
    using C = PlayerController;
    t.Field("currentEquit", &C::currentEquit);
    t.Field("playerRaycast", &C::playerRaycast);
    t.Field("characterController", &C::characterController);
    t.Field("handController", &C::handController);
    t.Field("itemSelector", &C::itemSelector);
    t.Field("handAnim", &C::handAnim);
    t.Field("fireWeapon", &C::fireWeapon);
    t.Field("healthManager", &C::healthManager);
    t.Field("rightHand", &C::rightHand);
    t.Field("leftHand", &C::leftHand);
    t.Field("handrender", &C::handrender);
    t.Field("bloodyMat", &C::bloodyMat);
    t.Field("simpleMat", &C::simpleMat);
    t.Field("currentWeaponIndex", &C::currentWeaponIndex);
    t.Field("weaponKey", &C::weaponKey);
    t.Field("torchKey", &C::torchKey);
    t.Field("handIndexing", &C::handIndexing);
    t.Method("SwitchEquipted", &C::SwitchEquipted);
    t.Method("HandItem", &C::HandItem);
    t.Method("SetBloodyMat", &C::SetBloodyMat);
}

namespace {
constexpr float kStartDelay = 0.1f;
// The model in hand needs a moment to be spawned before its weapon component can be found.
constexpr float kWeaponLookupDelay = 0.15f;
constexpr int kLastHandItem = static_cast<int>(PickItemType::HandGun);
}  // namespace

const char* PlayerController::IdleStateOf(PickItemType item) {
    switch (item) {
        case PickItemType::Torch: return "Flashlight_Idle";
        case PickItemType::Knife: return "KombatKnife_Idle";
        case PickItemType::Axe: return "Axe_Idle";
        default: return "Fists_Idle";
    }
}

void PlayerController::Start() { StartCoroutine(StartUp()); }

Routine PlayerController::StartUp() {
    // Level index 3 and up gives bloody hands; index 2 still gives the simple material.
    if (GamepalyManager* gameplay = HubGameplay()) SetBloodyMat(gameplay->levelIndex > 2);
    healthManager = Ref<PlayerHealth>(GetComponent<PlayerHealth>());
    // A mover assigned beforehand is kept; only an empty reference is filled from this object.
    if (!characterController) characterController = Ref<FPSCharacterController>(GetComponent<FPSCharacterController>());
    // The objective panel stops game time at a level's start, so this resumes once it is closed.
    co_await Wait(kStartDelay);
    // With no saved weapon this yields fists. It is stored before HandItem because the equip
    // routine later passes it to the HUD as the carried weapon.
    currentWeaponIndex = Prefs::GetInt(weaponKey, static_cast<int>(PickItemType::Fists));
    HandItem(static_cast<PickItemType>(currentWeaponIndex));
    if (FPSCharacterController* body = characterController.get())
        body->cameraMouseSensitivity = Prefs::GetFloat(PrefKeys::Aim_Value.key, PrefKeys::Aim_Value.defaultValue);
}

void PlayerController::HandItem(PickItemType pickItem) { StartCoroutine(HandItemRoutine(pickItem)); }

Routine PlayerController::HandItemRoutine(PickItemType pickItem) {
    const int item = static_cast<int>(pickItem);
    // Refused before anything changes, so a value such as 5 or -1 leaves the held item, the aim
    // flags and the HUD as they were.
    if (item > kLastHandItem || item < 0) co_return;
    currentEquit = pickItem;
    if (FPSItemSelector* selector = itemSelector.get())
        selector->EquitItem(item);
    else
        Log::Error("PlayerController.HandItem(): itemSelector == null", this);
    if (FPSHandsController* hands = handController.get()) {
        hands->IsAiming = pickItem == PickItemType::HandGun;
        hands->itemAims = hands->IsAiming;
    }
    // currentEquit already names the new item during this pause, while fireWeapon still holds the
    // result of the previous lookup.
    co_await Wait(kWeaponLookupDelay);
    fireWeapon = Ref<WeaponManager>(FindObjectOfType<WeaponManager>());
    if (GamepalyManager* gameplay = HubGameplay()) {
        gameplay->SetWeaponSprite(item);
        gameplay->UpdateNextSwicthItem(pickItem, currentWeaponIndex);
    }
}

// Starting from handIndexing 1 with a knife carried, the first call brings the torch or fists and
// sets 2, the second brings the knife and sets 1 again. Calling HandItem directly does not move
// this alternation.
void PlayerController::SwitchEquipted() {
    if (handIndexing == 2) {
        HandItem(static_cast<PickItemType>(currentWeaponIndex));
        handIndexing = 1;
    } else if (handIndexing == 1) {
        // Only the presence of the key counts here, not the value stored under it.
        HandItem(Prefs::HasKey(torchKey) ? PickItemType::Torch : PickItemType::Fists);
        handIndexing = 2;
    }
    // Reads currentEquit straight after HandItem, so it depends on the equip routine having run up
    // to its wait by now. The fist colliders are live only with bare fists.
    const bool fists = currentEquit == PickItemType::Fists;
    if (BoxCollider* c = rightHand.get()) c->SetEnabled(fists);
    if (BoxCollider* c = leftHand.get()) c->SetEnabled(fists);
    if (GamepalyManager* gameplay = HubGameplay()) gameplay->UpdateNextSwicthItem(currentEquit, currentWeaponIndex);
}

void PlayerController::PlayAnimation(Animator* animator) { PlayAnimation(animator, currentEquit); }

void PlayerController::PlayAnimation(Animator* animator, PickItemType State) {
    if (animator) animator->Play(IdleStateOf(State));
}

void PlayerController::SetBloodyMat(bool state) {
    if (MeshRenderer* renderer = handrender.get()) renderer->SetMaterial(state ? bloodyMat : simpleMat);
}

}  // namespace nw

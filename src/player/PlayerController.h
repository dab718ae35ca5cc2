#pragma once
// The player hub, on the player's body next to the first-person mover and the player's health.
// It owns what the player holds: the item in hand (currentEquit), the carried weapon
// (currentWeaponIndex), the two-way switch between the torch (or bare fists) and the carried
// weapon, the link from the held item to its HUD icons and to the weapon or torch component of
// the model in hand, and the look of the hands (clean or bloody).
//
// Item mapping: for the hand items, the PickItemType value indexes every item table (selector
// options, HUD icons); the selector's options must hold the torch, fists, knife, axe and handgun
// at positions 0 to 4. Values 5 and up are never put in the hands.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "src/core/PickItemType.h"
#include "src/player/FPSCharacterController.h"
#include "src/player/FPSHandsController.h"
#include "src/player/FPSItemSelector.h"

namespace nw {

class PlayerRaycast;
class PlayerHealth;
class WeaponManager;

class PlayerController : public Component {
public:
    PickItemType currentEquit = PickItemType::Torch;
    Ref<PlayerRaycast> playerRaycast;
    Ref<FPSCharacterController> characterController;
    Ref<FPSHandsController> handController;
    Ref<FPSItemSelector> itemSelector;
    Ref<Animator> handAnim;             // not driven here
    Ref<WeaponManager> fireWeapon;      // the weapon component of the model in hand, or none
    Ref<PlayerHealth> healthManager;    // found at start on this object
    Ref<BoxCollider> rightHand;         // the fists' contact colliders
    Ref<BoxCollider> leftHand;
    Ref<MeshRenderer> handrender;
    Material bloodyMat;
    Material simpleMat;
    int currentWeaponIndex = 0;         // PickItemType of the carried weapon (1..4), set at start
    std::string weaponKey = "Selected_Weapon";
    std::string torchKey = "Torch_Picked";
    int handIndexing = 1;               // what the next switch brings: 1 the torch (or fists), 2 the weapon

    // Alternates between the torch (or fists) and the carried weapon.
    void SwitchEquipted();
    // Puts a hand item in the hands (a timed routine; other item types are ignored).
    void HandItem(PickItemType pickItem);
    // Plays, on `animator`, the idle state matching the item in hand (or the given item).
    void PlayAnimation(Animator* animator);
    void PlayAnimation(Animator* animator, PickItemType State);
    void SetBloodyMat(bool state);

    // The idle state an item is shown with on a body ("Flashlight_Idle", ...).
    static const char* IdleStateOf(PickItemType item);

    void Start() override;

private:
    Routine StartUp();
    Routine HandItemRoutine(PickItemType pickItem);
};

}  // namespace nw

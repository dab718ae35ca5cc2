/*
 * Casts a ray each frame, sorts what it hits into one of three usable kinds, and shows the
 * matching button. Update fills at most one of currentHitObject, pickItem and currentDoor and
 * clears the others, and HandButton later acts on whichever is set. The two therefore communicate
 * only through those references.
 */
#include "src/player/PlayerRaycast.h"

#include "engine/physics/Physics.h"
#include "engine/reflect/Register.h"

namespace nw {

NW_REGISTER_RECORD(RaycastHitRecord) {
    t.Field("point", &RaycastHitRecord::point);
    t.Field("normal", &RaycastHitRecord::normal);
    t.Field("distance", &RaycastHitRecord::distance);
    t.Field("collider", &RaycastHitRecord::collider);
}

NW_REGISTER_COMPONENT(PlayerRaycast, Component) {
    using C = PlayerRaycast;
    t.Field("canRayCast", &C::canRayCast);
    t.Field("rayLength", &C::rayLength);
    t.Field("layerMask", &C::layerMask);
    t.Field("pickupButton", &C::pickupButton);
    t.Field("aimButton", &C::aimButton);
    t.Field("allowDebug", &C::allowDebug);
    t.Field("missColor", &C::missColor);
    t.Field("hitColor", &C::hitColor);
    t.Field("hitSphereSize", &C::hitSphereSize);
    t.Field("hitCollider", &C::hitCollider);
    t.Field("didHitCollider", &C::didHitCollider);
    t.Field("currentHitObject", &C::currentHitObject);
    t.Field("pickItem", &C::pickItem);
    t.Field("currentDoor", &C::currentDoor);
    t.Method("HandButton", &C::HandButton);
    t.Method("HandBtnState", &C::HandBtnState);
}

void PlayerRaycast::Update() {
    // While casting is off, the targets and buttons keep the state the last cast gave them.
    if (!canRayCast) return;
    RaycastHit hit;
    // Pick-ups are trigger volumes, so the ray sees triggers; volumes that should not stop it
    // (doors, rooms) sit on layers the mask leaves out.
    didHitCollider = Physics::Raycast(transform()->position(), transform()->forward(), hit, rayLength, layerMask, true);
    // Rebuilt on each cast, so a miss leaves a default record and not the previous hit.
    hitCollider = didHitCollider ? RaycastHitRecord{hit.point, hit.normal, hit.distance, Ref<Collider>(hit.collider)}
                                 : RaycastHitRecord{};
    GameObject* target = didHitCollider && hit.collider ? hit.collider->gameObject() : nullptr;
    if (target) {
        // The checks run in priority order and the first match ends the frame's work: an object
        // that is both an interactable and an item counts as an interactable.
        if (auto* usable = target->GetComponent<IntreactableObject>()) {
            currentHitObject = Ref<IntreactableObject>(usable);
            HandBtnState(true);
            pickItem.reset();
            currentDoor.reset();
            return;
        }
        // An item already picked is passed over, so the same object can still match as a door
        // below.
        if (auto* item = target->GetComponent<PickItem>(); item && !item->isPicked) {
            pickItem = Ref<PickItem>(item);
            HandBtnState(true);
            currentHitObject.reset();
            currentDoor.reset();
            return;
        }
        // A door counts only while its trig flag is set; otherwise it is treated like a miss.
        if (Door* door = Door::Of(target); door && door->trig) {
            currentDoor = Ref<Door>(door);
            HandBtnState(true);
            currentHitObject.reset();
            pickItem.reset();
            return;
        }
    }
    // Reached on a miss and on a hit with nothing usable. Clearing all three keeps HandButton from
    // acting on something no longer aimed at.
    currentHitObject.reset();
    pickItem.reset();
    currentDoor.reset();
    HandBtnState(false);
}

// The two buttons are opposites: true shows the interaction button and hides the aim button, false
// the reverse. Either may be unassigned.
void PlayerRaycast::HandBtnState(bool state) {
    if (GameObject* button = pickupButton.get()) button->SetActive(state);
    if (GameObject* button = aimButton.get()) button->SetActive(!state);
}

// Tests the references in the same order as Update. With none set, a press does nothing.
void PlayerRaycast::HandButton() {
    if (IntreactableObject* usable = currentHitObject.get())
        usable->PlayAnim();
    else if (PickItem* item = pickItem.get())
        item->ItemPicked();
    else if (Door* door = currentDoor.get())
        door->Toggle();
}

}  // namespace nw

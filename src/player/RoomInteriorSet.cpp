/*
 * Sets a room interior to one fixed state when the player enters the trigger. The entering object
 * must carry both the Player tag and a PlayerController, so a child collider on its own object
 * without them is ignored.
 */
#include "src/player/RoomInteriorSet.h"

#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "src/player/PlayerController.h"

namespace nw {

NW_REGISTER_COMPONENT(RoomInteriorSet, Component) {
    t.Field("interiorState", &RoomInteriorSet::interiorState);
    t.Field("roomInterior", &RoomInteriorSet::roomInterior);
}

void RoomInteriorSet::OnTriggerEnter(Collider* other) {
    GameObject* go = other ? other->gameObject() : nullptr;
    if (!go || !go->CompareTag("Player") || !go->GetComponent<PlayerController>()) return;
    if (GameObject* interior = roomInterior.get()) interior->SetActive(interiorState);
}

}  // namespace nw

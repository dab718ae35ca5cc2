#pragma once
// A trigger volume at a room's door: when the player walks in, the room's interior is switched
// on (or off). Leaving changes nothing.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

class RoomInteriorSet : public Component {
public:
    bool interiorState = false;
    Ref<GameObject> roomInterior;

    void OnTriggerEnter(Collider* other) override;
};

}  // namespace nw

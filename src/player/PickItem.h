#pragma once
// Something the player can pick up by aiming at it and pressing the interaction button: the
// pick-up sounds, vibrates, shows "<Type> Picked", records progress, puts hand items into the
// hands and raises the item's authored event (mission checks and the story listen to it).
#include "engine/events/EventList.h"
#include "engine/scene/Component.h"
#include "src/core/PickItemType.h"

namespace nw {

class PickItem : public Component {
public:
    PickItemType pickType = PickItemType::Torch;
    bool canPickAgain = false;  // back, unpicked, 10 s after each pick-up
    EventList event;            // raised on every pick-up
    bool isPicked = false;      // from the pick-up until the item comes back

    void ItemPicked();
    void ReactiveItem();

    // A live item is unpicked, and its collider is a trigger volume the aim ray finds.
    void OnEnable() override;
};

}  // namespace nw

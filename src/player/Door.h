#pragma once
// A simple door: while the player stands in its trigger volume, E opens or closes it by a fixed
// turn about the vertical axis, and a prompt says which. The interaction button does the same
// while the aim ray rests on the door (PlayerRaycast), so the door opens on a touch screen too;
// there the prompt leaves the key out.
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace nw {

class Door : public Component {
public:
    bool trig = false;  // the player is inside the volume
    bool open = false;
    float smooth = 2;
    float DoorOpenAngle = 90;  // about the vertical axis; negative opens the other way
    Vector3 defaulRot;  // closed Euler angles, set at start
    Vector3 openRot;    // open Euler angles, set at start
    Ref<Text> txt;      // the prompt

    // Opens a closed door, closes an open one; only while the player is in the volume.
    void Toggle();
    // The door this collider belongs to (the panel's own object or its parent's), if any.
    static Door* Of(GameObject* hit);

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

private:
    uint64_t toggledFrame_ = ~uint64_t{0};
};

}  // namespace nw

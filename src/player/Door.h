#pragma once
// A simple door: while the player stands in its trigger volume, E opens or closes it by a fixed
// turn about the vertical axis, and a prompt says which.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/Text.h"

namespace nw {

class Door : public Component {
public:
    bool trig = false;  // the player is inside the volume
    bool open = false;
    float smooth = 2;
    float DoorOpenAngle = 90;
    Vector3 defaulRot;  // closed Euler angles, set at start
    Vector3 openRot;    // open Euler angles, set at start
    Ref<Text> txt;      // the prompt

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
};

}  // namespace nw

#pragma once
// A trigger volume serving a door pair: an entry volume on each side and one exit volume beyond.
// Walking into an entry volume swings the panels open, switches the entry volumes off and the
// exit volume on; walking into the exit volume swings them to its (closed) pose and restores
// the entry volumes. Early in the story the doors refuse, with a toast and a sound at most once
// per 1.1 s per volume: at stored level index 0 the torch must be found first, at 1 the key.
#include <string>
#include <vector>

#include "engine/base/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace nw {

enum class DoorTriggerType : int32_t {
    EnterDoor = 0,
    ExitDoor = 1,
};

// One door panel and the local Euler angles (degrees) this volume turns it to.
struct DoorAnimDetail {
    NW_RECORD;
    Ref<Transform> targetDoor;
    Vector3 targetVector;
};

class DoorOpner : public Component {
public:
    DoorTriggerType triggerType = DoorTriggerType::EnterDoor;
    Ref<DoorOpner> thisSideTrigger;
    Ref<DoorOpner> otherSideTrigger;
    Ref<DoorOpner> exitTrigger;
    std::vector<DoorAnimDetail> doorAnimDetails;  // entry volumes hold the open pose, the exit one the closed
    bool isDoorAnimPlaying = false;
    bool canShowTostae = true;

    // The refusal test: true when the stored level index lets doors open.
    bool CanDoorOpen();
    // Allows the next refusal toast.
    void ShowToate();
    void DoorAnim();

    void OnEnable() override;
    void OnTriggerEnter(Collider* other) override;
};

}  // namespace nw

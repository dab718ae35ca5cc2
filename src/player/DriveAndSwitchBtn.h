#pragma once
// Keyboard shortcuts that fire authored events (drive, switch, exit), at most one every 2 s.
#include "engine/events/EventList.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

namespace nw {

class DriveAndSwitchBtn : public Component {
public:
    KeyCode drivekey = KeyCode::None;
    EventList driveEvent;
    KeyCode switchkey = KeyCode::None;
    EventList switchEvent;
    KeyCode exitkey = KeyCode::None;
    EventList exitEvent;
    float timeCount = 0;  // since the last event

    void Update() override;
};

}  // namespace nw

#pragma once
// Hides its object a fixed time after each activation, or at its first collision: bullets go
// back to their pool this way.
#include "engine/events/EventList.h"
#include "engine/scene/Component.h"

namespace nw {

class DeactiveObject : public Component {
public:
    bool deactiveOnHit = false;  // hide at the first collision (without the event)
    float deactiveTime = 10;     // lifetime after each activation
    EventList deactiveEvent;     // raised when the lifetime ends

    void Deactive();

    void OnEnable() override;
    void OnDisable() override;
    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace nw

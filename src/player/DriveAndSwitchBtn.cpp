/*
 * Polls three keys per frame and invokes the event list of the held one, with one timer shared by
 * all three.
 */
#include "src/player/DriveAndSwitchBtn.h"

#include "engine/input/Input.h"
#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(DriveAndSwitchBtn, Component) {
    using C = DriveAndSwitchBtn;
    t.Field("drivekey", &C::drivekey);
    t.Field("driveEvent", &C::driveEvent);
    t.Field("switchkey", &C::switchkey);
    t.Field("switchEvent", &C::switchEvent);
    t.Field("exitkey", &C::exitkey);
    t.Field("exitEvent", &C::exitEvent);
    t.Field("timeCount", &C::timeCount);
}

namespace {
constexpr float kRepeatTime = 2.0f;
}  // namespace

void DriveAndSwitchBtn::Update() {
    // The timer starts at 0 unless authored otherwise, so keys do nothing for the first 2 s; a key
    // held down repeats its event about every 2 s.
    if (timeCount > kRepeatTime) {
        // The first held key wins.
        EventList* fired = nullptr;
        if (Input::GetKey(drivekey))
            fired = &driveEvent;
        else if (Input::GetKey(switchkey))
            fired = &switchEvent;
        else if (Input::GetKey(exitkey))
            fired = &exitEvent;
        if (fired) {
            fired->Invoke();
            timeCount = 0;
        }
    }
    timeCount += Time::deltaTime();
}

}  // namespace nw

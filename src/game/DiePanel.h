#pragma once
// The death panel: a 3-2-1 countdown in real time (game time is stopped while it is up) that
// ends in giving up, and the revive choices of its buttons.
#include <functional>

#include "engine/scene/Component.h"
#include "engine/time/Routine.h"
#include "engine/ui/Text.h"

namespace nw {

class DiePanel : public Component {
public:
    int maxTime = 3;         // first number of the countdown
    Ref<Text> countingText;
    bool isHealthRest = false;  // a choice was made: the countdown stops

    void OnEnable() override;

    void GiveUp();
    void Revive();
    void Revive_Ad();

    // What the rewarded advertisement runs once the reward is earned; made on first use and
    // shared by every later request.
    const std::function<void()>& RewardCallBack();

private:
    Routine Countdown();
    std::function<void()> rewardCallBack_;
};

}  // namespace nw

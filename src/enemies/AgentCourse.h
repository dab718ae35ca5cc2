#pragma once
// Sends an enemy's agent on its way. The AIs repeat the order every frame so that they follow a
// moving target; repeating it to the very point the agent already heads for changes nothing,
// so an agent that has stopped short of a standing target stays stopped.
#include "engine/base/Math.h"
#include "engine/nav/NavAgent.h"

namespace nw {

class AgentCourse {
public:
    // False when the agent could not be sent (no agent, no mesh near the target).
    bool Send(NavAgent* agent, Vector3 target) {
        if (!agent) return false;
        if (valid_ && agent->hasPath() && (target - last_).sqrMagnitude() < 1e-8f) return true;
        valid_ = agent->SetDestination(target);
        last_ = target;
        return valid_;
    }

private:
    Vector3 last_;
    bool valid_ = false;
};

}  // namespace nw

#pragma once
// A droid walking a loop of waypoints; when its target (the transformer, or the car once that is
// active) comes within chase_Distance it walks up to it, stops 7 units short and idles facing it.
#include <vector>

#include "engine/nav/NavAgent.h"
#include "src/enemies/AgentCourse.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace nw {

class DroidAi : public Component {
public:
    Ref<GameObject> Target;                 // replaced each frame by Transformer or Car when active
    Ref<NavAgent> droid;                    // its object also carries the droid's animator
    std::vector<Ref<GameObject>> Waypoints; // the loop, in order
    int CurrentWayPoint = 0;
    float chase_Distance = 10;
    bool chasing = false;                   // following the waypoints
    bool walk = false;
    bool idle = false;
    bool waypointtrigger = false;           // inside a waypoint's trigger
    Ref<GameObject> Transformer;
    Ref<GameObject> Car;                    // wins over Transformer when both are active

    void Update() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

private:
    AgentCourse course_;
    std::string reported_;  // a broken setup is reported once per problem, not every frame
    void Report(const std::string& problem);
};

}  // namespace nw

#pragma once
// Walks a figure through fixed waypoints without navigation, at a constant speed with its run
// animation on, turning towards the point it heads for; loops or stops at the last point. Used
// by figures inside cutscenes and scripted scenes.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace nw {

class TimelineZombieMove : public Component {
public:
    bool loop = true;             // after the last waypoint, the first again
    bool smoothRotation = true;   // turn gradually; false faces the waypoint at once
    float movementSpeed = 5;      // units per second
    float rotationSpeed = 5;      // turning factor per second
    Ref<Animator> playerAnimator;  // its bool "Run" is set while walking
    std::vector<Ref<Transform>> waypoints;
    bool drawGizmos = true;       // draw the route in the authoring view
    int currentWaypointIndex = 0;
    bool isMoving = true;

    // Stands the figure on the first waypoint; the index and the walk keep their state.
    void OnEnable() override;
    void Update() override;
};

}  // namespace nw

/*
 * Update steps the figure straight towards the current waypoint, turns it along what is left of
 * the way, and moves the index on within 0.1 units of the point. Progress between frames lives in
 * currentWaypointIndex and isMoving.
 */
#include "src/world/TimelineZombieMove.h"

#include "engine/reflect/Register.h"
#include "engine/time/Time.h"

namespace nw {

NW_REGISTER_COMPONENT(TimelineZombieMove, Component) {
    t.Field("loop", &TimelineZombieMove::loop);
    t.Field("smoothRotation", &TimelineZombieMove::smoothRotation);
    t.Field("movementSpeed", &TimelineZombieMove::movementSpeed);
    t.Field("rotationSpeed", &TimelineZombieMove::rotationSpeed);
    t.Field("playerAnimator", &TimelineZombieMove::playerAnimator);
    t.Field("waypoints", &TimelineZombieMove::waypoints);
    t.Field("drawGizmos", &TimelineZombieMove::drawGizmos);
    t.Field("currentWaypointIndex", &TimelineZombieMove::currentWaypointIndex);
    t.Field("isMoving", &TimelineZombieMove::isMoving);
}

void TimelineZombieMove::OnEnable() {
    // An empty route (or a missing first point) leaves the figure where it stands.
    if (!waypoints.empty() && waypoints[0]) transform()->SetPosition(waypoints[0]->position());
}

void TimelineZombieMove::Update() {
    if (!isMoving || waypoints.empty()) return;
    // An index out of range, such as 7 with three waypoints, starts the route over.
    if (currentWaypointIndex < 0 || currentWaypointIndex >= static_cast<int>(waypoints.size())) currentWaypointIndex = 0;
    const Transform* target = waypoints[currentWaypointIndex].get();
    Transform* t = transform();
    if (target) {
        const Vector3 goal = target->position();
        t->SetPosition(Vector3::MoveTowards(t->position(), goal, movementSpeed * Time::deltaTime()));
        if (playerAnimator) playerAnimator->SetBool("Run", true);
        // Taken after the step, so it is zero on arrival; the figure then keeps its rotation, as
        // there is no direction to face.
        const Vector3 to = goal - t->position();
        if (smoothRotation) {
            const float d = to.magnitude();
            if (d > 0.00001f) {
                const Quaternion look = Quaternion::LookRotation(to / d);
                // At 60 frames a second a speed of 5 closes about 8% of the remaining angle per
                // frame, so the turn slows as it nears the goal.
                t->SetRotation(Quaternion::Slerp(t->rotation(), look, rotationSpeed * Time::deltaTime()));
            }
        } else if (to.sqrMagnitude() > 0) {
            t->SetRotation(Quaternion::LookRotation(to));
        }
    }
    // A missing waypoint counts as reached.
    if (!target || Vector3::Distance(t->position(), target->position()) < 0.1f) {
        ++currentWaypointIndex;
        if (currentWaypointIndex >= static_cast<int>(waypoints.size())) {
            // Without loop the index stays one past the end, so setting isMoving again restarts at
            // the first waypoint.
            if (loop) currentWaypointIndex = 0;
            else isMoving = false;
        }
    }
}

}  // namespace nw

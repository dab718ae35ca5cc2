/*
 * Each frame picks a target, measures the agent's distance to it and sends the agent either to the
 * current waypoint or to the target. The trigger callbacks advance CurrentWayPoint, so the route
 * moves on when a collider tagged "Waypoint" is entered, not when the agent reports arrival. The
 * chasing flag links the two halves: Update sets it while the route is being followed, and
 * OnTriggerEnter advances the index only then.
 */
#include "src/enemies/DroidAi.h"

#include "engine/anim/Animator.h"
#include "engine/base/Log.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace nw {

NW_REGISTER_COMPONENT(DroidAi, Component) {
    t.Field("Target", &DroidAi::Target);
    t.Field("droid", &DroidAi::droid);
    t.Field("Waypoints", &DroidAi::Waypoints);
    t.Field("CurrentWayPoint", &DroidAi::CurrentWayPoint);
    t.Field("chase_Distance", &DroidAi::chase_Distance);
    t.Field("chasing", &DroidAi::chasing);
    t.Field("walk", &DroidAi::walk);
    t.Field("idle", &DroidAi::idle);
    t.Field("waypointtrigger", &DroidAi::waypointtrigger);
    t.Field("Transformer", &DroidAi::Transformer);
    t.Field("Car", &DroidAi::Car);
}

void DroidAi::Report(const std::string& problem) {
    if (problem != reported_) Log::Error("DroidAi: " + problem, this);
    reported_ = problem;
}

void DroidAi::Update() {
    // An inactive pair leaves Target as it was, so the last one chosen, or one set beforehand,
    // stays in use.
    if (Transformer && Transformer->activeInHierarchy()) Target = Transformer;
    if (Car && Car->activeInHierarchy()) Target = Car;
    NavAgent* agent = droid.get();
    if (!agent) return Report("no droid agent set");
    if (!Target) return Report("no Target, and neither Transformer nor Car is active");
    Transform* self = agent->transform();
    Animator* anim = agent->GetComponent<Animator>();
    const Vector3 targetPos = Target->transform()->position();
    const float d = Vector3::Distance(self->position(), targetPos);
    // At exactly chase_Distance the droid already heads for the target: with the default of 10, a
    // distance of 10 takes the else branch and 10.1 follows the route.
    if (d > chase_Distance) {
        // CurrentWayPoint is a registered field and the list may hold empty entries, so both are
        // checked before indexing.
        if (CurrentWayPoint < 0 || CurrentWayPoint >= static_cast<int>(Waypoints.size()) || !Waypoints[static_cast<size_t>(CurrentWayPoint)])
            return Report("waypoint " + std::to_string(CurrentWayPoint) + " of " + std::to_string(Waypoints.size()) + " is missing");
        course_.Send(agent, Waypoints[static_cast<size_t>(CurrentWayPoint)]->transform()->position());
        chasing = true;
        agent->stoppingDistance = 0;
        // The animator is written only when the mode changes. Both flags start false, so the first
        // frame in either mode sets its bools.
        if (!walk) {
            if (anim) {
                anim->SetBool("Walk", true);
                anim->SetBool("Idle", false);
            }
            walk = true;
            idle = false;
        }
    } else {
        chasing = false;
        course_.Send(agent, targetPos);
        self->LookAt(targetPos, Vector3::up());
        agent->stoppingDistance = 7;
        if (!idle) {
            if (anim) {
                anim->SetBool("Walk", false);
                anim->SetBool("Idle", true);
            }
            walk = false;
            idle = true;
        }
    }
    // Reached only by a frame that found all it needed, so a problem that comes back later is
    // logged again.
    reported_.clear();
}

void DroidAi::OnTriggerEnter(Collider* other) {
    // One entry counts until an exit clears waypointtrigger, so overlapping waypoint colliders do
    // not advance the route twice.
    if (!other || !other->gameObject()->CompareTag("Waypoint") || waypointtrigger) return;
    if (chasing && !Waypoints.empty()) {
        if (CurrentWayPoint >= 0 && CurrentWayPoint < static_cast<int>(Waypoints.size())) {
            Transform* self = droid ? droid->transform() : transform();
            // Turns to the angles authored on the waypoint just reached, before the index moves to
            // the next one.
            if (GameObject* wp = Waypoints[static_cast<size_t>(CurrentWayPoint)].get())
                Tweens::Rotate(self, wp->transform()->eulerAngles(), 0.5f, RotateMode::Fast);
        }
        // Wraps at the end: with 3 waypoints the index goes 0, 1, 2 and back to 0.
        CurrentWayPoint = CurrentWayPoint + 1 >= static_cast<int>(Waypoints.size()) ? 0 : CurrentWayPoint + 1;
    }
    waypointtrigger = true;
}

void DroidAi::OnTriggerExit(Collider* other) {
    if (other && other->gameObject()->CompareTag("Waypoint")) waypointtrigger = false;
}

}  // namespace nw

/*
 * Passes an agent's requests to the NavSystem and reads back the state that system keeps in the
 * agent. Enabling registers the agent and disabling unregisters it. Calls look the system up
 * afresh and cope with its absence. The path getters have the system refresh the cached corners
 * and remaining length before they return them.
 */
#include "engine/nav/NavAgent.h"

#include "engine/nav/NavSystem.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"

namespace nw {

NW_REGISTER_COMPONENT(NavAgent, Component) {
    t.Field("speed", &NavAgent::speed);
    t.Field("acceleration", &NavAgent::acceleration);
    t.Field("angularSpeed", &NavAgent::angularSpeed);
    t.Field("stoppingDistance", &NavAgent::stoppingDistance);
    t.Field("radius", &NavAgent::radius);
    t.Field("height", &NavAgent::height);
    t.Field("baseOffset", &NavAgent::baseOffset);
    t.Field("updatePosition", &NavAgent::updatePosition);
    t.Field("updateRotation", &NavAgent::updateRotation);
    t.Field("isStopped", &NavAgent::isStopped);
    t.Method("ResetPath", &NavAgent::ResetPath);
}

void NavAgent::OnEnable() {
    if (NavSystem* s = Engine::System<NavSystem>()) s->Register(*this);
}

void NavAgent::OnDisable() {
    if (NavSystem* s = Engine::System<NavSystem>()) s->Unregister(*this);
}

bool NavAgent::SetDestination(Vector3 target) {
    NavSystem* s = Engine::System<NavSystem>();
    return s && isActiveAndEnabled() && s->SetDestination(*this, target);
}

Vector3 NavAgent::destination() const {
    if (hasPath_) return destination_;
    // Both positions include baseOffset, so it is taken off to give the point on the mesh: an
    // object at y 1.5 with baseOffset 0.5 gives y 1.
    return simulated_ ? nextPosition_ - Vector3{0, baseOffset, 0} : transform()->position() - Vector3{0, baseOffset, 0};
}

void NavAgent::ResetPath() {
    if (NavSystem* s = Engine::System<NavSystem>()) s->ResetPath(*this);
}

bool NavAgent::Warp(Vector3 position) {
    NavSystem* s = Engine::System<NavSystem>();
    return s && s->Warp(*this, position);
}

float NavAgent::remainingDistance() const {
    if (!hasPath_) return std::numeric_limits<float>::infinity();
    if (NavSystem* s = Engine::System<NavSystem>()) s->RefreshCorners(*this);
    return remaining_;
}

std::vector<Vector3> NavAgent::corners() const {
    if (!hasPath_) return {};
    if (NavSystem* s = Engine::System<NavSystem>()) s->RefreshCorners(*this);
    return corners_;
}

Vector3 NavAgent::steeringTarget() const {
    std::vector<Vector3> c = corners();
    // Corner 0 is the agent's own position, so the next turn is corner 1.
    return c.size() >= 2 ? c[1] : destination();
}

}  // namespace nw

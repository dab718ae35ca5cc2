/*
 * Gives Collider empty enable hooks and reads membership from proxy_ alone.
 */
#include "engine/physics/Collider.h"

namespace nw {

Collider::~Collider() = default;
bool Collider::inWorld() const { return proxy_ != nullptr; }
void Collider::OnEnable() {}
void Collider::OnDisable() {}

}  // namespace nw

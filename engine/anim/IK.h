#pragma once
// Limb solvers used by the Animator's IK pass, on the bones' world placement.
#include "engine/base/Math.h"

namespace nw {

class Transform;

// Turns `upper` and `middle` (shoulder and elbow, hip and knee) so that `end` lands on
// `target`. The limb keeps the plane it is bent in; a straight limb bends toward `pole`
// (world direction). A target out of reach gets the limb stretched straight toward it.
void SolveTwoBoneIK(Transform& upper, Transform& middle, Transform& end, Vector3 target, Vector3 pole);

// Turns `bone` (whose forward is its local +z) toward `target` by `weight` (0..1), by at most
// `maxDegrees`.
void TurnToward(Transform& bone, Vector3 target, float weight, float maxDegrees);

}  // namespace nw

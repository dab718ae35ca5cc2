#include "engine/anim/IK.h"

#include "engine/scene/Transform.h"

namespace nw {

namespace {
float AngleBetween(Vector3 a, Vector3 b) {
    const float d = Vector3::Dot(a.normalized(), b.normalized());
    return std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
}
// Rotates a bone in world space by `delta`.
void TurnWorld(Transform& t, Quaternion delta) { t.SetRotation(delta * t.rotation()); }
}  // namespace

void SolveTwoBoneIK(Transform& upper, Transform& middle, Transform& end, Vector3 target, Vector3 pole) {
    const Vector3 a = upper.position(), b = middle.position(), c = end.position();
    const float lab = (b - a).magnitude(), lcb = (c - b).magnitude();
    if (lab < 1e-6f || lcb < 1e-6f) return;
    // Just short of straight: a fully locked limb has no bend plane left for the next frame.
    const float eps = 1e-4f;
    const float lat = Mathf::Clamp((target - a).magnitude(), eps, lab + lcb - eps);

    // Bend plane: the limb's own, or toward the pole when it is (nearly) straight.
    Vector3 axis = Vector3::Cross(c - a, b - a);
    if (axis.sqrMagnitude() < 1e-10f * lab * lab * lcb * lcb) axis = Vector3::Cross(c - a, pole);
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(c - a, Vector3::right());
    if (axis.sqrMagnitude() < 1e-12f) axis = Vector3::Cross(c - a, Vector3::forward());
    axis = axis.normalized();

    // 1. Open or close the middle joint to the angle the law of cosines asks for.
    const float bendNow = AngleBetween(a - b, c - b);
    const float bendWant = std::acos(Mathf::Clamp((lab * lab + lcb * lcb - lat * lat) / (2.0f * lab * lcb), -1.0f, 1.0f));
    TurnWorld(middle, Quaternion::AngleAxis((bendWant - bendNow) * Mathf::Rad2Deg, axis));

    // 2. Swing the whole limb about the root joint so the end points at the target.
    const Vector3 c2 = end.position();
    TurnWorld(upper, Quaternion::FromToRotation(c2 - a, target - a));
}

void TurnToward(Transform& bone, Vector3 target, float weight, float maxDegrees) {
    if (weight <= 0.0f) return;
    const Vector3 to = target - bone.position();
    if (to.sqrMagnitude() < 1e-10f) return;
    const Vector3 forward = bone.rotation() * Vector3::forward();
    Quaternion delta = Quaternion::FromToRotation(forward, to);
    const float angle = Quaternion::Angle(Quaternion::identity(), delta);
    float allowed = angle * Mathf::Clamp01(weight);
    if (allowed > maxDegrees) allowed = maxDegrees;
    if (angle > 1e-4f) delta = Quaternion::SlerpUnclamped(Quaternion::identity(), delta, allowed / angle);
    TurnWorld(bone, delta);
}

}  // namespace nw

#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/Math.h"

namespace nw {

// gtest prints these through ToString rather than as raw bytes.
inline void PrintTo(Vector3 v, std::ostream* os) { *os << ToString(v); }
inline void PrintTo(Quaternion q, std::ostream* os) { *os << ToString(q); }
inline void PrintTo(Color c, std::ostream* os) { *os << ToString(c); }

inline ::testing::AssertionResult VecNear(Vector3 actual, Vector3 expected, float tol = 1e-4f) {
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ToString(actual) << " is not within " << tol << " of "
                                         << ToString(expected);
}

// Same rotation (either sign of the quaternion) within `degrees`.
inline ::testing::AssertionResult SameRotation(Quaternion actual, Quaternion expected, float degrees = 0.01f) {
    // Angle of the rotation between them from its vector part: acos of a dot product near 1
    // cannot resolve less than a few hundredths of a degree in float.
    const Quaternion a = actual.normalized(), b = expected.normalized();
    const double w = double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double x = double(a.w) * b.x - double(a.x) * b.w - double(a.y) * b.z + double(a.z) * b.y;
    const double y = double(a.w) * b.y - double(a.y) * b.w - double(a.z) * b.x + double(a.x) * b.z;
    const double z = double(a.w) * b.z - double(a.z) * b.w - double(a.x) * b.y + double(a.y) * b.x;
    const double angle = 2.0 * std::atan2(std::sqrt(x * x + y * y + z * z), std::fabs(w)) * 57.29577951308232;
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ToString(actual) << " is " << angle << " degrees from "
                                         << ToString(expected);
}

// Angles compared round the circle, so 359.99 is near 0.
inline ::testing::AssertionResult AngleNear(float actual, float expected, float tol) {
    if (std::fabs(Mathf::DeltaAngle(actual, expected)) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tol << " degrees of " << expected;
}

}  // namespace nw

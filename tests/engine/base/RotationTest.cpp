// Pins the engine's rotation conventions: y up, x right, z forward, left-handed; Euler angles
// in degrees applied about z, then x, then y (world axes); Euler read-back in [0, 360).
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Random.h"
#include "tests/engine/base/MathTestSupport.h"

namespace nw {
namespace {

TEST(MathAxes, LeftHandedYUp) {
    EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward()));
    EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right()));
    EXPECT_TRUE(VecNear(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up()));
    // Turning right about y is a positive angle, as seen from above.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
}

struct AxisCase {
    Vector3 euler;
    Vector3 in;
    Vector3 out;
};

TEST(MathEuler, SingleAxisTurns) {
    const AxisCase cases[] = {
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},  // positive pitch looks down
        {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
        {{90, 0, 0}, Vector3::up(), Vector3::forward()},
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},  // positive yaw turns right
        {{0, 90, 0}, Vector3::right(), Vector3::back()},
        {{0, -90, 0}, Vector3::forward(), Vector3::left()},
        {{0, 0, 90}, Vector3::right(), Vector3::up()},  // positive roll lifts the right side
        {{0, 0, 90}, Vector3::up(), Vector3::left()},
        {{0, 180, 0}, Vector3::forward(), Vector3::back()},
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(ToString(c.euler) + " * " + ToString(c.in));
        EXPECT_TRUE(VecNear(Quaternion::Euler(c.euler) * c.in, c.out));
    }
}

TEST(MathEuler, AppliesZThenXThenYAboutWorldAxes) {
    // Each case gives a different answer for any other order.
    const AxisCase cases[] = {
        {{90, 90, 0}, Vector3::up(), Vector3::right()},       // x: up -> forward; y: -> right
        {{0, 90, 90}, Vector3::right(), Vector3::up()},       // z: right -> up; y keeps up
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // z: right -> up; x: -> forward
        {{90, 90, 90}, Vector3::right(), Vector3::right()},   // up, forward, then right
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(ToString(c.euler) + " * " + ToString(c.in));
        EXPECT_TRUE(VecNear(Quaternion::Euler(c.euler) * c.in, c.out));
    }
    const Quaternion composed = Quaternion::AngleAxis(-40, Vector3::up()) *
                                Quaternion::AngleAxis(25, Vector3::right()) *
                                Quaternion::AngleAxis(70, Vector3::forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(25, -40, 70), composed, 1e-3f));
}

struct ReadBackCase {
    Vector3 in;
    Vector3 expected;
};

TEST(MathEuler, ReadBackGivesEachAngleInZeroTo360) {
    const ReadBackCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{-10, -20, -30}, {350, 340, 330}},
        {{360, 360, 360}, {0, 0, 0}},
        {{730, -350, 0}, {10, 10, 0}},
        {{0, 359.5f, 0}, {0, 359.5f, 0}},
        // Pitch past vertical reads as the same rotation with x in [-90, 90].
        {{100, 0, 0}, {80, 180, 180}},
        {{-100, 0, 0}, {280, 180, 180}},
        // Straight down or up: all of the turn about the vertical goes into y, z reads 0.
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 30, 20}, {90, 10, 0}},
        {{270, 30, 20}, {270, 50, 0}},
        {{-90, 0, 45}, {270, 45, 0}},
        // Close to vertical, roll still survives the round trip.
        {{89.5f, 10, 170}, {89.5f, 10, 170}},
        {{89.95f, 0, 180}, {89.95f, 0, 180}},
        {{270.05f, 200, 90}, {270.05f, 200, 90}},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(ToString(c.in));
        const Quaternion q = Quaternion::Euler(c.in);
        const Vector3 e = q.eulerAngles();
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
            EXPECT_TRUE(AngleNear(e[i], c.expected[i], 0.05f)) << "axis " << i;
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.005f));
    }
}

TEST(MathEuler, ReadBackRebuildsAnyRotation) {
    RandomGenerator rng(7);
    for (int i = 0; i < 5000; ++i) {
        // Half the draws sit within a degree of vertical, where read-back is hardest.
        Vector3 in{rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f), rng.Range(-720.0f, 720.0f)};
        if (i % 2) in.x = (i % 4 == 1 ? 90.0f : 270.0f) + rng.Range(-1.0f, 1.0f);
        const Quaternion q = Quaternion::Euler(in);
        const Vector3 e = q.eulerAngles();
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(e[k], 0.0f) << ToString(in);
            ASSERT_LT(e[k], 360.0f) << ToString(in);
        }
        ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 0.005f)) << ToString(in) << " read " << ToString(e);
    }
}

TEST(MathQuaternion, InverseAndComposition) {
    const Quaternion a = Quaternion::Euler(10, 20, 30), b = Quaternion::Euler(-50, 5, 80);
    const Vector3 v{1, -2, 0.5f};
    EXPECT_TRUE(VecNear((a * b) * v, a * (b * v)));
    EXPECT_TRUE(VecNear(Quaternion::Inverse(a) * (a * v), v));
    EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::identity()));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
}

TEST(MathQuaternion, AngleAxisAndFromTo) {
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity()));
    const Vector3 pairs[][2] = {
        {Vector3::forward(), Vector3::right()},
        {{1, 2, 3}, {-3, 0.5f, 2}},
        {Vector3::forward(), Vector3::back()},  // opposite: any half turn will do
        {Vector3::up(), Vector3::down()},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(ToString(p[0]) + " -> " + ToString(p[1]));
        EXPECT_TRUE(VecNear(Quaternion::FromToRotation(p[0], p[1]) * p[0].normalized(), p[1].normalized()));
    }
}

TEST(MathLookRotation, ForwardMapsToDirectionAndUpStaysClose) {
    const Vector3 cases[][2] = {
        {Vector3::forward(), Vector3::up()},
        {Vector3::right(), Vector3::up()},
        {{1, 1, 0}, Vector3::up()},
        {{0.3f, -2, 5}, Vector3::up()},
        {{-4, 1, -1}, {0.2f, 1, 0.3f}},
        {Vector3::forward(), Vector3::right()},  // rolled onto its side
        {{0, 0, 3}, {0, 5, 0}},                  // lengths do not matter
    };
    for (const auto& c : cases) {
        const Vector3 f = c[0], up = c[1];
        SCOPED_TRACE(ToString(f) + " up " + ToString(up));
        const Quaternion q = Quaternion::LookRotation(f, up);
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(q, q)), 1.0f, 1e-5f);
        EXPECT_TRUE(VecNear(q * Vector3::forward(), f.normalized()));
        // The rotated up is the wanted up with its forward part removed: the closest it can be.
        const Vector3 closest = Vector3::ProjectOnPlane(up, f).normalized();
        EXPECT_TRUE(VecNear(q * Vector3::up(), closest));
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward()), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
}

TEST(MathLookRotation, DegenerateInputs) {
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero(), Vector3::right()), Quaternion::identity()));
    // Forward along up: there is no best up, but forward still has to land.
    for (const Vector3 f : {Vector3::up(), Vector3::down(), Vector3{0, 7, 0}}) {
        const Quaternion q = Quaternion::LookRotation(f, Vector3::up());
        EXPECT_TRUE(VecNear(q * Vector3::forward(), f.normalized())) << ToString(f);
    }
}

TEST(MathSlerp, QuaternionTakesTheShortWayAtConstantSpeed) {
    const Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0), a));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    // t is clamped.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 3), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1), a));
    // The same rotation with the opposite sign must not send it the long way round.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f),
                             Quaternion::identity()));
    const Quaternion c = Quaternion::Euler(20, -60, 35), d = Quaternion::Euler(-70, 100, 10);
    const float total = Quaternion::Angle(c, d);
    for (int i = 0; i <= 10; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        const Quaternion s = Quaternion::Slerp(c, d, t);
        EXPECT_NEAR(std::sqrt(Quaternion::Dot(s, s)), 1.0f, 1e-5f);
        EXPECT_NEAR(Quaternion::Angle(c, s), total * t, 0.02f) << "t " << t;
        EXPECT_NEAR(Quaternion::Angle(s, d), total * (1 - t), 0.02f) << "t " << t;
    }
}

TEST(MathSlerp, VectorTurnsDirectionAndInterpolatesLength) {
    const Vector3 a{1, 0, 0}, b{0, 0, 2};
    for (int i = 0; i <= 8; ++i) {
        const float t = static_cast<float>(i) / 8.0f;
        const Vector3 s = Vector3::Slerp(a, b, t);
        EXPECT_NEAR(s.magnitude(), 1.0f + t, 1e-5f) << "t " << t;
        EXPECT_NEAR(Vector3::Angle(a, s), 90.0f * t, 0.01f) << "t " << t;
        EXPECT_NEAR(s.y, 0.0f, 1e-5f);  // stays in the plane of a and b
    }
    EXPECT_TRUE(VecNear(Vector3::Slerp(a, b, 0.5f), Vector3{1, 0, 1}.normalized() * 1.5f));
    EXPECT_TRUE(VecNear(Vector3::Slerp(a, b, 2), b));
    EXPECT_TRUE(VecNear(Vector3::Slerp(a, a * 3, 0.5f), a * 2));
    // Opposite directions still turn (through some perpendicular) rather than shrinking to zero.
    const Vector3 half = Vector3::Slerp(Vector3::right(), Vector3::left(), 0.5f);
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::right()), 0.0f, 1e-5f);
    // A zero end has no direction: the length still interpolates.
    EXPECT_TRUE(VecNear(Vector3::Slerp(Vector3::zero(), b, 0.5f), b * 0.5f));
}

TEST(MathVector3, RotateTowardsStepsByAngleAndLength) {
    const Vector3 from{2, 0, 0}, to{0, 0, 4};
    const Vector3 step = Vector3::RotateTowards(from, to, 30 * Mathf::Deg2Rad, 1.0f);
    EXPECT_NEAR(Vector3::Angle(from, step), 30.0f, 0.01f);
    EXPECT_NEAR(step.magnitude(), 3.0f, 1e-4f);
    EXPECT_TRUE(VecNear(Vector3::RotateTowards(from, to, 4.0f, 10.0f), to));
}

}  // namespace
}  // namespace nw

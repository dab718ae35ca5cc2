/*
 * Checks rounding, angle, wrapping, interpolation and stepping functions, the damped smoother in
 * its float, angle and vector forms, some vector helpers and Perlin noise. Simple functions are
 * compared with hand-worked values, mostly from tables. Stepping functions run in loops that feed
 * each result back in as the next current value, and the smoother's velocity is carried between
 * calls in one variable, so a loop needs its own velocity starting at zero. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/base/MathTestSupport.h"

namespace nw {
namespace {

TEST(MathRounding, HalvesGoToTheEvenNeighbour) {
    struct Case {
        float in;
        int out;
    };
    // Ties are paired so that rounding halves up or away from zero fails: 0.5 gives 0 but 1.5
    // gives 2, and 2.5 gives 2 again. The 0.49 and 0.51 rows show that the even rule applies to
    // exact halves alone.
    const Case cases[] = {{0.5f, 0},  {1.5f, 2},  {2.5f, 2},   {3.5f, 4},   {-0.5f, 0}, {-1.5f, -2},
                          {-2.5f, -2}, {0.49f, 0}, {0.51f, 1}, {-0.51f, -1}, {7.0f, 7},  {-7.0f, -7}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        // Rounding -0.5 may yield negative zero, which still compares equal to 0.
        EXPECT_EQ(Mathf::RoundToEven(c.in), static_cast<float>(c.out)) << c.in;
        EXPECT_EQ(Mathf::Round(c.in), static_cast<float>(c.out)) << c.in;
    }
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
}

TEST(MathAngles, DeltaAngleIsTheShortestSignedTurn) {
    struct Case {
        float from, to, delta;
    };
    // An exact half turn is reported as +180, also after extra turns: 540 - 360 = 180. For 0 to
    // -190 the short way is up, -190 + 360 = 170.
    const Case cases[] = {
        {0, 90, 90},   {0, 270, -90}, {350, 10, 20},  {10, 350, -20}, {0, 180, 180},
        {0, 540, 180}, {720, 30, 30}, {0, -190, 170}, {-30, 30, 60},  {45, 45, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << " -> " << c.to;
    // The result is not wrapped: 350 plus half of the 20 degree turn is 360, not 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    // Once the target is within reach it is returned as given, 10 rather than the equivalent 370.
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10.0f, 1e-4f);
}

TEST(MathAngles, RepeatAndPingPongWrapIntoRange) {
    struct Case {
        float t, length, repeat;
    };
    // Negative input wraps upwards, so -0.5 with length 2 gives 1.5 where a plain fmod would give
    // -0.5. Whole multiples give 0.
    const Case cases[] = {{370, 360, 10}, {-10, 360, 350}, {0, 3, 0},    {7.5f, 2.5f, 0},
                          {-7.5f, 2.5f, 0}, {5.5f, 2, 1.5f}, {-0.5f, 2, 1.5f}, {1.0f, 2, 1.0f}};
    for (const Case& c : cases) {
        const float r = Mathf::Repeat(c.t, c.length);
        EXPECT_NEAR(r, c.repeat, 1e-4f) << c.t << " mod " << c.length;
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, c.length);
    }
    // The value runs up to length and back down, a period of 4 here: 3 is one past the top and
    // gives 1, while 5.5 is 1.5 into the second period.
    EXPECT_NEAR(Mathf::PingPong(3, 2), 1.0f, 1e-5f);
    EXPECT_NEAR(Mathf::PingPong(4, 2), 0.0f, 1e-5f);
    EXPECT_NEAR(Mathf::PingPong(5.5f, 2), 1.5f, 1e-5f);
}

TEST(MathScalars, LerpClampAndInverseLerp) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 2), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, -1), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 2), 6.0f);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 2, 3), 0.0f);  // empty range, no division by zero
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

TEST(MathMoveTowards, StepsByAtMostMaxDeltaAndLandsExactly) {
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(10, 0, 3), 7.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 20), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5, 5, 1), 5.0f);
    const Vector3 from{1, 2, 3}, to{4, 6, 3};  // 5 apart
    // The offset is (3, 4, 0), so a step of 2 covers 2 / 5 = 0.4 of each component.
    EXPECT_TRUE(VecNear(Vector3::MoveTowards(from, to, 2), {1 + 3 * 0.4f, 2 + 4 * 0.4f, 3}));
    EXPECT_EQ(Vector3::MoveTowards(from, to, 5), to);
    EXPECT_EQ(Vector3::MoveTowards(from, to, 50), to);
    EXPECT_EQ(Vector3::MoveTowards(to, to, 1), to);
    // Walking in steps arrives in ceil(distance / step) steps and then stays.
    Vector3 p = from;
    int steps = 0;
    // The limit of 100 ends the loop with a failed count if the target is never reached.
    while (p != to && steps < 100) {
        p = Vector3::MoveTowards(p, to, 0.7f);
        ++steps;
    }
    // 5 / 0.7 is about 7.14: seven full steps cover 4.9 and the eighth lands.
    EXPECT_EQ(steps, 8);
}

// The critically damped spring the smoother approximates, from rest at x0:
// x(t) = target + (x0 - target)(1 + wt)e^(-wt) with w = 2 / smoothTime.
float CriticallyDamped(float x0, float target, float smoothTime, float t) {
    // At t = smoothTime, wt is 2 and 3e^(-2), about 0.41, of the distance remains, so a move from
    // 0 to 10 has reached about 5.94.
    const float w = 2.0f / smoothTime;
    return target + (x0 - target) * (1 + w * t) * std::exp(-w * t);
}

TEST(MathSmoothDamp, FollowsTheCriticallyDampedSpring) {
    for (const float smoothTime : {0.1f, 0.3f, 1.0f}) {
        float x = 0, v = 0;
        // A short step keeps the smoother's own approximation error small. 1800 steps make 3
        // seconds, compared with the formula every 0.1 s.
        const float dt = 1.0f / 600.0f;
        for (int i = 1; i <= 1800; ++i) {
            x = Mathf::SmoothDamp(x, 10, v, smoothTime, Mathf::Infinity, dt);
            if (i % 60 == 0) {
                ASSERT_NEAR(x, CriticallyDamped(0, 10, smoothTime, static_cast<float>(i) * dt), 0.02f)
                    << "smoothTime " << smoothTime << " step " << i;
            }
        }
    }
}

TEST(MathSmoothDamp, ConvergesWithoutOvershootAtAnyFrameRate) {
    // The longest steps exceed the 0.3 smooth time, where simple integration of a spring would
    // overshoot or diverge.
    for (const float dt : {1.0f / 120.0f, 1.0f / 30.0f, 0.2f, 0.333f, 1.0f}) {
        for (const float target : {10.0f, -10.0f}) {
            float x = 0, v = 0, last = 0;
            for (int i = 0; i < 2000; ++i) {
                // Multiplying by the target's sign below lets one pair of checks serve both
                // directions: at x = -4 with target -10 it compares 4 with 10.
                x = Mathf::SmoothDamp(x, target, v, 0.3f, Mathf::Infinity, dt);
                // Never past the target, always moving towards it.
                ASSERT_LE(x * Mathf::Sign(target), std::fabs(target)) << "dt " << dt << " step " << i;
                ASSERT_GE(x * Mathf::Sign(target), last * Mathf::Sign(target) - 1e-5f) << "dt " << dt;
                last = x;
            }
            EXPECT_NEAR(x, target, 1e-3f) << "dt " << dt;
            EXPECT_NEAR(v, 0.0f, 1e-2f) << "dt " << dt;
        }
    }
    float v = 0;
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(3, 10, v, 0.3f, Mathf::Infinity, 0), 3.0f);  // paused
    EXPECT_FLOAT_EQ(Mathf::SmoothDamp(3, 3, v, 0.3f, Mathf::Infinity, 0.02f), 3.0f);
}

TEST(MathSmoothDamp, RespectsMaxSpeed) {
    const float maxSpeed = 2.0f, dt = 1.0f / 60.0f;
    float x = 0, v = 0, fastest = 0;
    for (int i = 0; i < 3000; ++i) {
        const float before = x;
        // The target is so far away that the cap governs the whole run: 50 seconds at speed 2
        // cover at most 100 units.
        x = Mathf::SmoothDamp(x, 1000, v, 0.5f, maxSpeed, dt);
        const float speed = (x - before) / dt;
        ASSERT_LE(speed, maxSpeed * 1.001f) << "step " << i;
        // The stored velocity is checked as well as the distance moved, because it feeds the next
        // call.
        ASSERT_LE(std::fabs(v), maxSpeed * 1.001f) << "step " << i;
        fastest = std::fmax(fastest, speed);
    }
    EXPECT_GT(fastest, maxSpeed * 0.95f);  // the cap is a cap, not a crawl
    EXPECT_GT(x, 0.95f * 3000 * dt * maxSpeed);
}

TEST(MathSmoothDamp, VectorAndAngleForms) {
    Vector3 p{0, 0, 0}, v{};
    const Vector3 target{3, -4, 12};
    for (int i = 0; i < 600; ++i) {
        const Vector3 before = p;
        p = Vector3::SmoothDamp(p, target, v, 0.3f, 5.0f, 1.0f / 60.0f);
        // The cap applies to the length of the whole move, not to each axis, which could add up to
        // about 8.66.
        ASSERT_LE((p - before).magnitude() * 60.0f, 5.0f * 1.001f) << "step " << i;
        // The path starts at the origin, so distance from it measures progress, and going beyond
        // the target's length of 13 would be overshoot.
        ASSERT_LE(Vector3::Distance(p, Vector3::zero()), target.magnitude() + 1e-4f);
        // Heads straight for the target.
        ASSERT_NEAR(Vector3::Angle(p, target), 0.0f, 0.05f) << "step " << i;
    }
    EXPECT_TRUE(VecNear(p, target, 1e-3f));

    float a = 350, av = 0;
    for (int i = 0; i < 300; ++i) {
        const float before = a;
        a = Mathf::SmoothDampAngle(a, 10, av, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        ASSERT_GE(a, before - 1e-4f);  // goes up through 360, not back down through 180
    }
    // The angle climbs to about 370, so it has to be compared with 10 as an angle, not as a
    // number.
    EXPECT_TRUE(AngleNear(a, 10, 1e-2f));
}

TEST(MathVector3Helpers, ProjectionReflectionClamp) {
    EXPECT_TRUE(VecNear(Vector3::Project({3, 4, 0}, {2, 0, 0}), {3, 0, 0}));
    // A zero axis has no direction and must give zero rather than a division by zero.
    EXPECT_TRUE(VecNear(Vector3::Project({3, 4, 0}, Vector3::zero()), Vector3::zero()));
    EXPECT_TRUE(VecNear(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::up()), {3, 0, 5}));
    EXPECT_TRUE(VecNear(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
    EXPECT_TRUE(VecNear(Vector3::ClampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_TRUE(VecNear(Vector3::ClampMagnitude({3, 4, 0}, 10), {3, 4, 0}));
    // A vector this short counts as having no direction and normalizes to zero instead of being
    // scaled up.
    EXPECT_EQ(Vector3(0, 1e-7f, 0).normalized(), Vector3::zero());
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-3f);
}

TEST(MathNoise, PerlinStaysInRangeAndIsSmooth) {
    for (int i = 0; i < 200; ++i) {
        // x runs from -17 to about 17.4, so negative coordinates and many cell borders are
        // sampled.
        const float x = static_cast<float>(i) * 0.173f - 17.0f, y = static_cast<float>(i) * 0.071f;
        const float n = Mathf::PerlinNoise(x, y);
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        ASSERT_NEAR(Mathf::PerlinNoise(x + 1e-3f, y), n, 0.01f);
    }
    // A constant function would pass the loop above. These points differ by whole numbers, 5 and
    // 2, so noise that repeated in each unit cell would fail too.
    EXPECT_NE(Mathf::PerlinNoise(0.3f, 0.7f), Mathf::PerlinNoise(5.3f, 2.7f));
}

}  // namespace
}  // namespace nw

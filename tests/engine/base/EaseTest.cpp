/*
 * Tests Evaluate, which maps a time from 0 to 1 onto an easing curve, and the conversion between
 * curves and their names. Some tests walk the whole enum for rules that hold for every curve, such
 * as exact end values. Others compare hand-worked points, or sample a chosen group of curves for
 * symmetry, direction and overshoot. A new curve is picked up by the enum loops through
 * kEaseCount, but has to be added by hand to the lists in the other tests.
 */
#include "engine/base/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nw {
namespace {

// The loops rely on the enum values running from 0 to kEaseCount - 1 without gaps.
Ease EaseAt(int i) { return static_cast<Ease>(i); }

TEST(EaseCurves, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = EaseAt(i);
        SCOPED_TRACE(std::string(EaseName(e)));
        // The ends are compared exactly, so a finished ease lands on its target with no rounding
        // error left over.
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
        // Out-of-range time is clamped, never extrapolated or NaN.
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f);
        // NaN counts as the start of the curve, so a bad time cannot spread into the value being
        // eased.
        EXPECT_EQ(Evaluate(e, std::nanf("")), 0.0f);
        // Continuous at the ends (the expo curves jump by 2^-10 there on purpose, as they
        // always have; circ curves are steep, so look close).
        EXPECT_NEAR(Evaluate(e, 1e-6f), 0.0f, 2e-3f);
        // The tolerance is set by the steepest curves: a circ curve is about sqrt(2e-6) = 0.0014
        // from its end here, and an expo curve 2^-10 = 0.00098, both under 0.002.
        EXPECT_NEAR(Evaluate(e, 1.0f - 1e-6f), 1.0f, 2e-3f);
        for (int k = 0; k <= 1000; ++k) ASSERT_TRUE(std::isfinite(Evaluate(e, static_cast<float>(k) / 1000.0f)));
    }
}

TEST(EaseCurves, KnownValues) {
    // Examples of the working: Unset at 0.2 is 1 - 0.8 * 0.8 = 0.36, and InOutQuad at 0.75 is 1 -
    // 2 * 0.25 * 0.25 = 0.875. OutBounce at 0.5 is on its second arc, 7.5625 * (0.5 - 1.5 /
    // 2.75)^2 + 0.75 = 0.765625, and InBounce is 1 minus that. Flash reaches 1 at a third, is back
    // at 0 at two thirds and ends at 1.
    struct Case {
        Ease ease;
        float t;
        float value;
    };
    // Worked out by hand from the curve definitions.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::Unset, 0.5f, 0.75f},  // same as OutQuad
        {Ease::Unset, 0.2f, 0.36f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f)},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.25f, 0.03125f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.75f, 1.0f - 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.5f, 0.5f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutBack, 0.25f, 0.125f * (3.5949095f * 0.5f - 2.5949095f)},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::InOutElastic, 0.5f, 0.5f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},  // first landing
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::Flash, 1.0f / 3.0f, 1.0f},
        {Ease::Flash, 0.5f, 0.5f},
        {Ease::Flash, 2.0f / 3.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 2e-5f) << EaseName(c.ease) << " at " << c.t;
}

TEST(EaseCurves, InAndOutMirrorEachOther) {
    const Ease pairs[][2] = {{Ease::InSine, Ease::OutSine},       {Ease::InQuad, Ease::OutQuad},
                             {Ease::InCubic, Ease::OutCubic},     {Ease::InQuart, Ease::OutQuart},
                             {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
                             {Ease::InCirc, Ease::OutCirc},       {Ease::InElastic, Ease::OutElastic},
                             {Ease::InBack, Ease::OutBack},       {Ease::InBounce, Ease::OutBounce}};
    for (const auto& p : pairs)
        for (int k = 1; k < 100; ++k) {
            const float t = static_cast<float>(k) / 100.0f;
            // An out curve is its in curve turned by half a circle. With quad at t = 0.2, the out
            // value 0.36 equals 1 - 0.8 * 0.8. The ends are left out because the first test checks
            // them exactly.
            ASSERT_NEAR(Evaluate(p[1], t), 1.0f - Evaluate(p[0], 1.0f - t), 1e-5f) << EaseName(p[0]) << " " << t;
        }
    // In-out curves are point-symmetric about the middle.
    for (const Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                         Ease::InOutExpo, Ease::InOutCirc, Ease::InOutElastic, Ease::InOutBack, Ease::InOutBounce})
        for (int k = 1; k < 100; ++k) {
            const float t = static_cast<float>(k) / 100.0f;
            // At t = 0.5 both sides use the same value, so this also forces every in-out curve
            // through 0.5.
            ASSERT_NEAR(Evaluate(e, t), 1.0f - Evaluate(e, 1.0f - t), 1e-5f) << EaseName(e) << " " << t;
        }
}

// Elastic, back, bounce and flash curves are missing from this list because they reverse direction
// by design.
TEST(EaseCurves, MonotonicCurvesNeverTurnBack) {
    for (const Ease e : {Ease::Unset, Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad,
                         Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
                         Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, Ease::InQuint, Ease::OutQuint,
                         Ease::InOutQuint, Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, Ease::InCirc,
                         Ease::OutCirc, Ease::InOutCirc}) {
        float last = 0.0f;
        for (int k = 1; k <= 2000; ++k) {
            const float v = Evaluate(e, static_cast<float>(k) / 2000.0f);
            // Equal neighbours pass, since a flat stretch near an end can round to the same float.
            // Starting last at 0 also keeps the first step from dipping below the start.
            ASSERT_GE(v, last) << EaseName(e) << " at step " << k;
            ASSERT_LE(v, 1.0f) << EaseName(e);
            last = v;
        }
    }
}

// Starts with the limits the wrong way round, so that sampled values can only widen it: t = 0
// brings lo down to 0 or less, and t = 1 brings hi up to 1 or more.
struct Range {
    float lo = 1, hi = 0;
};
// Finds the extremes by sampling 4001 evenly spaced times, ends included. The true peak may lie
// between two samples, so callers compare overshoot with a tolerance or a loose bound.
Range Extent(Ease e) {
    Range r;
    for (int k = 0; k <= 4000; ++k) {
        const float v = Evaluate(e, static_cast<float>(k) / 4000.0f);
        r.lo = std::fmin(r.lo, v);
        r.hi = std::fmax(r.hi, v);
    }
    return r;
}

TEST(EaseCurves, OvershootingCurvesLeaveTheUnitRange) {
    const Range inOutElastic = Extent(Ease::InOutElastic);
    EXPECT_LT(inOutElastic.lo, -0.05f);  // swings below the start before the middle
    EXPECT_GT(inOutElastic.hi, 1.05f);   // and past the end after it
    EXPECT_LT(inOutElastic.lo, -0.1f);
    EXPECT_GT(Extent(Ease::OutElastic).hi, 1.3f);
    EXPECT_LT(Extent(Ease::InElastic).lo, -0.3f);
    // Back overshoots by about 10% at its extreme with the 1.70158 constant.
    EXPECT_NEAR(Extent(Ease::OutBack).hi, 1.1f, 0.002f);
    // The mirror of OutBack: a peak of 1.1 there is a dip to 1 - 1.1 = -0.1 here.
    EXPECT_NEAR(Extent(Ease::InBack).lo, -0.1f, 0.002f);
    // Bounce stays inside and touches the end at each landing.
    const Range bounce = Extent(Ease::OutBounce);
    EXPECT_GE(bounce.lo, 0.0f);
    EXPECT_LE(bounce.hi, 1.0f + 1e-6f);
    // Flash strobes between the ends and nowhere beyond.
    const Range flash = Extent(Ease::Flash);
    // Exact, unlike the bounce check above: Flash may not pass either end even by a rounding
    // error.
    EXPECT_EQ(flash.lo, 0.0f);
    EXPECT_EQ(flash.hi, 1.0f);
}

TEST(EaseCurves, NamesRoundTrip) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = EaseAt(i);
        // Going there and back also proves the names distinct, because a name shared by two curves
        // could lead back to only one of them.
        const auto back = EaseFromName(EaseName(e));
        ASSERT_TRUE(back.has_value()) << i;
        EXPECT_EQ(*back, e);
    }
    EXPECT_EQ(EaseName(Ease::InOutElastic), "InOutElastic");
    EXPECT_EQ(EaseName(Ease::Unset), "Unset");
    EXPECT_EQ(EaseName(Ease::Flash), "Flash");
    // A value outside the enum still gets a printable name, but that name is refused when read
    // back, as the list below shows.
    EXPECT_EQ(EaseName(static_cast<Ease>(999)), "Unknown");
    // Lookup wants the exact name: wrong case, a trailing space or newline, and a partial name all
    // fail.
    for (const char* bad : {"", "inoutelastic", "InOutElastic ", "Elastic", "Unknown", "OutQuad\n"})
        EXPECT_FALSE(EaseFromName(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
}  // namespace nw

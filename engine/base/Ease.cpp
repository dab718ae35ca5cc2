/*
 * Turns normalised time into eased progress through one switch over the curves, and converts
 * curves to and from their text names. Evaluate settles both ends before the switch, so the
 * formulas see only values strictly between 0 and 1. The elastic and bounce shapes sit in helpers
 * shared by their in, out and in-out cases; the other formulas are written in place. The name
 * table is indexed by the enum's integer value, which ties its order to the enum. No state is kept
 * between calls.
 */
#include "engine/base/Ease.h"

#include <array>
#include <cmath>

namespace nw {

namespace {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.0f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.45f;

// Four parabolas of equal steepness, each shifted to its own centre and lifted so that neighbours
// meet at 1. At t = 0.5 the second applies: 0.5 - 0.5455 = -0.0455, and 7.5625 * 0.00207 + 0.75 is
// about 0.766.
float OutBounce(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
// The out curve with time and value both flipped, so t = 0.5 gives about 1 - 0.766 = 0.234.
float InBounce(float t) { return 1.0f - OutBounce(1.0f - t); }

// Amplitude 1 means the phase shift is a quarter period.
float InElastic(float t, float period) {
    // A quarter-period shift makes the sine -1 when the shifted t reaches 0, so the negated
    // product ends on exactly 1.
    const float s = period * 0.25f;
    t -= 1.0f;
    return -(std::exp2(10.0f * t) * std::sin((t - s) * kTwoPi / period));
}
float OutElastic(float t, float period) {
    const float s = period * 0.25f;
    return std::exp2(-10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}

// A new enumerator needs its name at the same position. Too few names still compile and leave
// empty views at the tail.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Unset",     "Linear",     "InSine",       "OutSine",   "InOutSine",  "InQuad",
    "OutQuad",   "InOutQuad",  "InCubic",      "OutCubic",  "InOutCubic", "InQuart",
    "OutQuart",  "InOutQuart", "InQuint",      "OutQuint",  "InOutQuint", "InExpo",
    "OutExpo",   "InOutExpo",  "InCirc",       "OutCirc",   "InOutCirc",  "InElastic",
    "OutElastic", "InOutElastic", "InBack",    "OutBack",   "InOutBack",  "InBounce",
    "OutBounce", "InOutBounce", "Flash",
};
}  // namespace

float Evaluate(Ease ease, float t) {
    // The ends are returned directly because some formulas miss them: InExpo would give 2^-10,
    // about 0.001, at t = 0.
    if (!(t > 0.0f)) return 0.0f;  // also catches NaN
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InQuad: return t * t;
        case Ease::Unset:
        case Ease::OutQuad: return -t * (t - 2.0f);
        // In-out cases double t and join two half-height curves. Here t = 0.75 becomes 1.5, then
        // 0.5, and -0.5 * (0.5 * -1.5 - 1) = 0.875.
        case Ease::InOutQuad:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t;
            t -= 1.0f;
            return -0.5f * (t * (t - 2.0f) - 1.0f);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1.0f; return t * t * t + 1.0f;
        case Ease::InOutCubic:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t;
            t -= 2.0f;
            return 0.5f * (t * t * t + 2.0f);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: t -= 1.0f; return -(t * t * t * t - 1.0f);
        case Ease::InOutQuart:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t * t;
            t -= 2.0f;
            // t is negative or zero here and an even power loses that sign, so the term is
            // negated, where the cubic and quintic add it.
            return -0.5f * (t * t * t * t - 2.0f);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1.0f; return t * t * t * t * t + 1.0f;
        case Ease::InOutQuint:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * t * t * t * t * t;
            t -= 2.0f;
            return 0.5f * (t * t * t * t * t + 2.0f);
        case Ease::InExpo: return std::exp2(10.0f * (t - 1.0f));
        case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * std::exp2(10.0f * (t - 1.0f));
            return 0.5f * (2.0f - std::exp2(-10.0f * (t - 1.0f)));
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: t -= 1.0f; return std::sqrt(1.0f - t * t);
        case Ease::InOutCirc:
            t *= 2.0f;
            if (t < 1.0f) return -0.5f * (std::sqrt(1.0f - t * t) - 1.0f);
            t -= 2.0f;
            return 0.5f * (std::sqrt(1.0f - t * t) + 1.0f);
        case Ease::InElastic: return InElastic(t, kElasticPeriod);
        case Ease::OutElastic: return OutElastic(t, kElasticPeriod);
        case Ease::InOutElastic:
            // Each half is the in or out curve run at double speed, with a longer period so
            // the swing stays readable in half the time.
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * InElastic(t, kElasticInOutPeriod);
            return 0.5f * OutElastic(t - 1.0f, kElasticInOutPeriod) + 0.5f;
        // Negative until t passes kBack / (kBack + 1), about 0.63, which is the pull back below
        // the start.
        case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: t -= 1.0f; return t * t * ((kBack + 1.0f) * t + kBack) + 1.0f;
        case Ease::InOutBack:
            t *= 2.0f;
            if (t < 1.0f) return 0.5f * (t * t * ((kBackInOut + 1.0f) * t - kBackInOut));
            t -= 2.0f;
            return 0.5f * (t * t * ((kBackInOut + 1.0f) * t + kBackInOut) + 2.0f);
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Both halves meet at 0.5, since InBounce(1) is 1 and OutBounce(0) is 0.
            if (t < 0.5f) return InBounce(t * 2.0f) * 0.5f;
            return OutBounce(t * 2.0f - 1.0f) * 0.5f + 0.5f;
        case Ease::Flash: {
            // Triangle strokes: 0 -> 1, 1 -> 0, 0 -> 1.
            const float u = t * 3.0f;
            const float stroke = std::floor(u);
            const float f = u - stroke;
            // The whole part of u picks the stroke and the fraction is the position in it: t = 0.4
            // gives u = 1.2, stroke 1, result 0.8.
            return static_cast<int>(stroke) == 1 ? 1.0f - f : f;
        }
    }
    return t;  // a value outside the enum eases linearly rather than freezing the tween
}

std::string_view EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    if (i < 0 || i >= kEaseCount) return "Unknown";
    return kNames[static_cast<size_t>(i)];
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // Case-sensitive linear scan. "Unset" is accepted, while the "Unknown" that EaseName can
    // return is not.
    for (int i = 0; i < kEaseCount; ++i)
        if (kNames[static_cast<size_t>(i)] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace nw

#pragma once
// Easing curves for tweens: the classic Penner set plus a flash. Evaluate maps normalised time
// t in [0, 1] to eased progress; every curve gives 0 at t = 0 and 1 at t = 1. Back curves
// overshoot by 1.70158, elastic ones swing with amplitude 1 and period 0.3 (0.45 for in-out),
// the constants tweens have always used, so authored timings feel the same.
#include <optional>
#include <string_view>

namespace nw {

enum class Ease {
    Unset,  // a tween that names no ease: behaves as OutQuad, the usual tween default
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    // Strobes between start and end: up, back down, up again, in three equal strokes.
    Flash,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::Flash) + 1;

// t is clamped to [0, 1] (NaN reads as 0), so a tween that runs a frame long never lands on
// a value the curve does not have.
float Evaluate(Ease ease, float t);

// The member's name as written in content files ("InOutElastic"); "Unknown" for a value
// outside the enum.
std::string_view EaseName(Ease ease);
// Exact member name; nullopt for anything else, so a loader can report the bad name.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace nw

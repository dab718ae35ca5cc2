/*
 * Keeps the hit flash and low-health levels in file-wide state that game events raise, Advance()
 * fades and the render side reads. Levels are stored whatever the toggles say; the toggles apply
 * only on reading.
 */
#include "engine/render/PostEffects.h"

#include <algorithm>

#include "engine/reflect/Register.h"

namespace nw {

namespace {
PostEffectSettings gSettings;
float gFlash = 0.0f;
float gLowHealth = 0.0f;
}  // namespace

namespace PostEffects {
PostEffectSettings& Settings() { return gSettings; }
// Takes the larger value, so a weak hit does not dim a stronger flash still fading.
void FlashHit(float strength) { gFlash = std::max(gFlash, std::clamp(strength, 0.0f, 1.0f)); }
void SetLowHealth(float amount) { gLowHealth = std::clamp(amount, 0.0f, 1.0f); }
float HitFlash() { return gSettings.hitFlash ? gFlash : 0.0f; }
float Fringe() {
    if (!gSettings.chromaticFringe || gLowHealth <= kLowHealthStart) return 0.0f;
    // Rescales the range above the threshold to 0..1: an amount of 0.75 gives 0.5.
    return (gLowHealth - kLowHealthStart) / (1.0f - kLowHealthStart);
}
void Advance(float realSeconds) { gFlash = std::max(0.0f, gFlash - std::max(realSeconds, 0.0f) / kHitFlashSeconds); }
// The player's toggles are kept; only the two levels are cleared.
void Reset() {
    gFlash = 0.0f;
    gLowHealth = 0.0f;
}
}  // namespace PostEffects

NW_REGISTER_RECORD(PostEffectSettings) {
    t.Field("vignette", &PostEffectSettings::vignette);
    t.Field("filmGrain", &PostEffectSettings::filmGrain);
    t.Field("hitFlash", &PostEffectSettings::hitFlash);
    t.Field("chromaticFringe", &PostEffectSettings::chromaticFringe);
}

}  // namespace nw

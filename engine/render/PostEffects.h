#pragma once
// The screen effects a horror player expects, each switchable: a vignette and film grain on
// the world, a red flash when the player is hit, and a chromatic fringe that creeps in as the
// player's health runs low. The settings panel writes `PostEffects::Settings()`; the game
// calls `FlashHit` on a hit and `SetLowHealth` as health changes. Headless runs keep the
// state (so a run's state does not depend on a window) and draw nothing.
#include "engine/reflect/Reflect.h"

namespace nw {

struct PostEffectSettings {
    NW_RECORD;
    bool vignette = true;
    bool filmGrain = true;
    bool hitFlash = true;
    bool chromaticFringe = true;
};

namespace PostEffects {
// The toggles, read every frame.
PostEffectSettings& Settings();
// A red flash over the view, `strength` 0..1, fading out over kHitFlashSeconds of real time.
void FlashHit(float strength = 1.0f);
// 0 at ease .. 1 near death; the fringe grows with it (none below kLowHealthStart).
void SetLowHealth(float amount);
// The flash left now (0..1) and the fringe strength now (0..1), with the toggles applied.
float HitFlash();
float Fringe();
// Advances the flash's fade; the render system calls it once a frame with the real frame time.
void Advance(float realSeconds);
// Back to no flash and full health (a scene switch, a test).
void Reset();

inline constexpr float kHitFlashSeconds = 0.45f;
inline constexpr float kLowHealthStart = 0.5f;
}  // namespace PostEffects

}  // namespace nw

/*
 * Computes a lamp's brightness from game time and writes it to the Light on the same object and to
 * an optional glowing mesh. Start must record the mesh's emission before the first Update, which
 * scales from that record. The pattern itself keeps no state: IntensityAt can be asked about any
 * time, in any order.
 */
#include "engine/render/LightFlicker.h"

#include <cmath>

#include "engine/reflect/Register.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

namespace nw {

namespace {
// Uniform in [0, 1) for an integer slot of time; the same everywhere for the same inputs.
float SlotHash(int64_t slot, float seed) {
    // The seed counts in steps of a thousandth, so seeds closer than that can share a pattern.
    uint64_t h = static_cast<uint64_t>(slot) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(std::llround(seed * 1000.0f)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(h >> 40) / static_cast<float>(1ull << 24);
}
}  // namespace

float LightFlicker::IntensityAt(float time) const {
    // Swapped limits still work.
    const float lo = std::min(minIntensity, maxIntensity), hi = std::max(minIntensity, maxIntensity);
    const float t = time * std::max(speed, 0.0f);
    switch (mode) {
        case FlickerMode::Steady: return hi;
        case FlickerMode::Pulse: {
            const float wave = 0.5f + 0.5f * std::sin(t * Mathf::PI + seed * 7.0f);
            // Squaring makes the glow linger near the low end: a half-way wave gives a quarter of
            // the span. One cycle takes 2 seconds at speed 1.
            return lo + (hi - lo) * wave * wave;
        }
        case FlickerMode::Flicker: {
            // Quarter-second slots: a slot is either steady with a faint hum, or a stutter in
            // which the tube blinks fast between dim and nearly on.
            const int64_t slot = static_cast<int64_t>(std::floor(t * 4.0f));
            if (SlotHash(slot, seed) < Mathf::Clamp01(dropout)) {
                const int64_t blink = static_cast<int64_t>(std::floor(t * 30.0f));
                // The offset keeps blink numbers from reusing the hashes of nearby slots. About
                // 55% of blinks are dim; with limits 0.2 and 1.2 the others reach 0.9.
                return SlotHash(blink + 7919, seed) < 0.55f ? lo : lo + (hi - lo) * 0.7f;
            }
            const float hum = Mathf::PerlinNoise(t * 6.0f, seed * 3.1f + 0.5f);
            return hi - (hi - lo) * 0.12f * hum;
        }
    }
    return hi;
}

void LightFlicker::Start() {
    if (MeshRenderer* r = glow.get()) glowBase_ = r->material.emissionColor;
}

void LightFlicker::Update() {
    const float value = IntensityAt(Time::time());
    // Runs on each update, so an intensity set elsewhere is overwritten.
    if (Light* light = GetComponent<Light>()) light->intensity = value;
    if (MeshRenderer* r = glow.get()) {
        const float k = std::max(minIntensity, maxIntensity) > 0 ? value / std::max(minIntensity, maxIntensity) : 0.0f;
        // Scales the recorded colour, not the current one; otherwise the dimming would compound
        // from frame to frame and the glow would not come back.
        r->material.emissionColor = Color(glowBase_.r * k, glowBase_.g * k, glowBase_.b * k, glowBase_.a);
    }
}

NW_REGISTER_ENUM(FlickerMode, {{"Steady", FlickerMode::Steady}, {"Flicker", FlickerMode::Flicker}, {"Pulse", FlickerMode::Pulse}});

NW_REGISTER_COMPONENT(LightFlicker, Component) {
    t.Field("mode", &LightFlicker::mode);
    t.Field("minIntensity", &LightFlicker::minIntensity);
    t.Field("maxIntensity", &LightFlicker::maxIntensity);
    t.Field("speed", &LightFlicker::speed);
    t.Field("dropout", &LightFlicker::dropout);
    t.Field("seed", &LightFlicker::seed);
    t.Field("glow", &LightFlicker::glow);
}

}  // namespace nw

#pragma once
// The light falloff curves, shared by the renderer's shaders (which repeat them in GLSL) and
// by code that asks how lit a point is. Inverse square (softened near the lamp) faded to zero
// at the range; spot cones fade from the inner angle to the outer one.
#include <cmath>

#include "engine/base/Math.h"

namespace nw::LightMath {

inline float DistanceFalloff(float distance, float range) {
    if (range <= 0 || distance >= range) return 0.0f;
    const float x = distance / range;
    const float window = Mathf::Clamp01(1.0f - x * x * x * x);
    return window * window / (1.0f + distance * distance);
}

// cosToAxis: cosine of the angle between the light's forward and the direction to the point.
inline float ConeFalloff(float cosToAxis, float spotAngle, float innerSpotAngle) {
    const float outer = std::cos(Mathf::Clamp(spotAngle, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
    const float innerAngle = Mathf::Clamp(innerSpotAngle, 0.0f, spotAngle - 0.5f);
    const float inner = std::cos(innerAngle * 0.5f * Mathf::Deg2Rad);
    const float t = Mathf::Clamp01((cosToAxis - outer) / std::max(inner - outer, 1e-4f));
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace nw::LightMath

/*
 * Finds the settings component in force, turns a distance from the eye into a fog fraction, and
 * registers the fog modes and fields by name with the reflection system. Nothing is cached here:
 * each call reads the components as they are at that moment.
 */
#include "engine/render/RenderSettings.h"

#include <cmath>

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

RenderSettings* RenderSettings::Active() {
    for (RenderSettings* s : FindObjectsOfType<RenderSettings>())
        if (s->enabled()) return s;
    return nullptr;
}

float RenderSettings::FogAmount(float distance) const {
    if (!fog || distance <= 0) return 0.0f;
    switch (fogMode) {
        case FogMode::Linear:
            // When the end is not past the start, the ramp would divide by zero or run backwards,
            // so it becomes a step at the end distance. With 0 and 30, distance 15 gives 0.5.
            return fogEndDistance > fogStartDistance ? Mathf::Clamp01((distance - fogStartDistance) / (fogEndDistance - fogStartDistance))
                                                     : (distance >= fogEndDistance ? 1.0f : 0.0f);
        case FogMode::Exponential: return 1.0f - std::exp(-std::max(fogDensity, 0.0f) * distance);
        case FogMode::ExponentialSquared: {
            const float k = std::max(fogDensity, 0.0f) * distance;
            // With density 0.1, distance 5 gives k = 0.5 and about 0.22 fog, against 0.39 in the
            // plain exponential mode.
            return 1.0f - std::exp(-k * k);
        }
    }
    return 0.0f;
}

NW_REGISTER_ENUM(FogMode, {{"Linear", FogMode::Linear},
                           {"Exponential", FogMode::Exponential},
                           {"ExponentialSquared", FogMode::ExponentialSquared}});

NW_REGISTER_COMPONENT(RenderSettings, Component) {
    t.Field("ambientLight", &RenderSettings::ambientLight);
    t.Field("fog", &RenderSettings::fog);
    t.Field("fogMode", &RenderSettings::fogMode);
    t.Field("fogColor", &RenderSettings::fogColor);
    t.Field("fogDensity", &RenderSettings::fogDensity);
    t.Field("fogStartDistance", &RenderSettings::fogStartDistance);
    t.Field("fogEndDistance", &RenderSettings::fogEndDistance);
    t.Field("fogScattering", &RenderSettings::fogScattering);
}

}  // namespace nw

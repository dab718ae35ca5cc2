/*
 * Works out how strongly a light reaches a point, without shadows, and registers the light's
 * fields and setters for content. The result is built by multiplying factors: intensity, then
 * distance falloff, then the cone for spot lights.
 */
#include "engine/render/Light.h"

#include "engine/reflect/Register.h"
#include "engine/render/LightMath.h"
#include "engine/scene/Transform.h"

namespace nw {

float Light::Illuminance(Vector3 worldPoint) const {
    if (!isActiveAndEnabled() || intensity <= 0) return 0.0f;
    const Transform* t = transform();
    // Returns before any falloff, because a directional light has no meaningful position or range.
    if (type == LightType::Directional) return intensity;
    const Vector3 toPoint = worldPoint - t->position();
    const float d = toPoint.magnitude();
    // With intensity 1 and range 10, a point 5 away gets 0.9375 squared over 26, about 0.034.
    float v = intensity * LightMath::DistanceFalloff(d, range);
    if (type == LightType::Spot && v > 0) {
        // A point at the lamp itself has no direction, so it counts as lying on the axis.
        const Vector3 dir = d > 1e-6f ? toPoint / d : t->forward();
        v *= LightMath::ConeFalloff(Vector3::Dot(dir, t->forward()), spotAngle, innerSpotAngle);
    }
    return v;
}

NW_REGISTER_ENUM(LightType, {{"Spot", LightType::Spot}, {"Directional", LightType::Directional}, {"Point", LightType::Point}});
NW_REGISTER_ENUM(LightShadows, {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});

NW_REGISTER_COMPONENT(Light, Component) {
    t.Field("type", &Light::type);
    t.Field("color", &Light::color);
    t.Field("intensity", &Light::intensity);
    t.Field("range", &Light::range);
    t.Field("spotAngle", &Light::spotAngle);
    t.Field("innerSpotAngle", &Light::innerSpotAngle);
    t.Field("shadows", &Light::shadows);
    t.Field("shadowStrength", &Light::shadowStrength);
    t.Method("SetIntensity", &Light::SetIntensity);
    t.Method("SetColor", &Light::SetColor);
}

}  // namespace nw

#pragma once
// A light. Spot lights (the torch) shine in a cone of `spotAngle` degrees (full angle) out to
// `range`, softening from `innerSpotAngle` to the edge; point lamps shine all round out to
// `range`; a directional light (moonlight through windows) shines along its object's forward.
// The game animates `intensity` (flicker, torch battery); 0 is off.
//
// One spot light casts shadows at a time: the brightest enabled spot light with shadows on.
// Point and directional lights never cast shadows.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace nw {

enum class LightType { Spot, Directional, Point };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float innerSpotAngle = 20.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;  // 0 lets the light through shadows, 1 blocks it all

    void SetIntensity(float value) { intensity = value; }
    void SetColor(Color value) { color = value; }
    // How much of this light reaches a point (no shadows): 0 outside its range or cone,
    // intensity times the falloff inside. For gameplay (is the player lit?) and particles.
    float Illuminance(Vector3 worldPoint) const;
};

}  // namespace nw

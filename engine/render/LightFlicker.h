#pragma once
// Drives a Light's intensity on the engine clock: a failing fluorescent tube (Flicker: mostly on,
// with stutters and short drop-outs), a slow breathing glow (Pulse) or a steady light (Steady).
// Deterministic: the pattern is a function of game time and `seed`, so headless and windowed
// runs see the same intensities.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class Light;
class MeshRenderer;

enum class FlickerMode { Steady, Flicker, Pulse };

class LightFlicker : public Component {
public:
    FlickerMode mode = FlickerMode::Flicker;
    float minIntensity = 0.2f;
    float maxIntensity = 1.2f;
    float speed = 1.0f;      // pattern speed: higher flickers faster
    float dropout = 0.15f;   // Flicker: share of the time the light stutters off (0..1)
    float seed = 0.0f;       // offsets the pattern so two lamps do not flicker in step
    // A lamp shade or bulb whose glow follows the light (its emission scales with intensity).
    Ref<MeshRenderer> glow;

    void Start() override;
    void Update() override;
    // The intensity the pattern gives at a game time.
    float IntensityAt(float time) const;

private:
    Color glowBase_ = Color::black();
};

}  // namespace nw

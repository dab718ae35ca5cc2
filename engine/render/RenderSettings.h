#pragma once
// The scene's air: the ambient light every surface gets and the distance fog that swallows the
// far end of a corridor. The first enabled one on an active object wins; with none, the
// ambient is a faint grey and there is no fog.
#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace nw {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings : public Component {
public:
    Color ambientLight{0.05f, 0.05f, 0.06f, 1};
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.02f, 0.02f, 0.025f, 1};
    float fogDensity = 0.1f;           // exponential modes
    float fogStartDistance = 0.0f;     // linear mode
    float fogEndDistance = 30.0f;      // linear mode
    float fogScattering = 1.0f;        // how much the fog glows where lights shine through it

    // The settings in force: the first enabled RenderSettings on an active object, else null.
    static RenderSettings* Active();
    // 0 (clear air) .. 1 (only fog) at a distance from the eye.
    float FogAmount(float distance) const;
};

}  // namespace nw

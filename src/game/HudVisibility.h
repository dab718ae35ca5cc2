#pragma once
// Shows the gameplay HUD (stick, look pad, buttons, crosshair) only while the player plays: it
// fades out and lets pointers through while game time stands still (the objective, pause,
// death and win panels stop it) and while the player's body is not in the level (the arrival
// card before the first level). It works through a CanvasGroup on the same object, so the
// HUD's own state (which buttons show) is kept for when it comes back.
#include "engine/scene/Component.h"

namespace nw {

class HudVisibility : public Component {
public:
    bool shown = true;  // run-time state, as last applied

    void Update() override;

private:
    void Apply(bool show);
};

}  // namespace nw

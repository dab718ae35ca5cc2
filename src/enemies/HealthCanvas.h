#pragma once
// The small health bar over an enemy's head. It keeps turning to face the camera, so the bar
// reads the same from wherever the player looks at it.
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/ui/Image.h"

namespace nw {

class HealthCanvas : public Component {
public:
    Ref<Camera> cameraCanvas;  // found at run time: the scene's main camera
    Ref<Image> fillBar;        // filled image; its fill amount is the bar's length

    void Update() override;
    // Expected 0..1. The health components write the fill directly instead.
    void UpdateHealthBar(float healthCount);
};

}  // namespace nw

/*
 * Turns its object toward the main camera every frame and passes health values on to the fill
 * image.
 */
#include "src/enemies/HealthCanvas.h"

#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"

namespace nw {

NW_REGISTER_COMPONENT(HealthCanvas, Component) {
    t.Field("cameraCanvas", &HealthCanvas::cameraCanvas);
    t.Field("fillBar", &HealthCanvas::fillBar);
    t.Method("UpdateHealthBar", &HealthCanvas::UpdateHealthBar);
}

void HealthCanvas::Update() {
    if (!cameraCanvas) {
        // The first frame only stores a camera, which later serves as the fallback when no main
        // camera exists.
        cameraCanvas = Ref<Camera>(Camera::main());
        return;
    }
    // Face whichever camera is the main one now (cutscenes switch it).
    Camera* cam = Camera::main();
    if (!cam) cam = cameraCanvas.get();
    const Vector3 to = cam->transform()->position() - transform()->position();
    // A camera within about 0.00001 units gives no usable direction, so the last rotation is kept.
    if (to.sqrMagnitude() > 1e-10f) transform()->SetRotation(Quaternion::LookRotation(to));
}

void HealthCanvas::UpdateHealthBar(float healthCount) {
    if (fillBar) fillBar->SetFillAmount(healthCount);
}

}  // namespace nw

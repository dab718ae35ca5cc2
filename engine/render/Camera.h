#pragma once
// A point of view. The screen shows one camera at a time: the enabled camera on an active
// object with the highest depth (the one enabled last among equals). Cutscenes switch views by
// enabling and disabling cameras.
#include <cstdint>
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"

namespace nw {

enum class CameraClearFlags { SolidColor, Depth };

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.05f;
    float farClipPlane = 100.0f;
    Color backgroundColor = Color::black();
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0.0f;
    // Layers (a bit per layer) holding the viewer's own hands and what they carry. They are drawn
    // in a depth range of their own in front of the world, so a wall the player presses against
    // never cuts them; they cast no shadows on the world; and a light among them shines from
    // no further forward than the eye, so a torch held out never ends up behind that wall.
    uint32_t firstPersonLayers = 0;

    void OnEnable() override;
    void OnDisable() override;

    // The camera the screen shows now, or none.
    static Camera* main();
    // Enabled cameras on active objects, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    // World to view (looking along +z) and view to clip for an aspect (width / height).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix(float aspect) const;

    // Screen pixels (origin bottom-left, y up; z the distance in front of the camera) for the
    // current screen size, and back.
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    Vector3 WorldToViewportPoint(Vector3 worldPoint) const;  // x, y in 0..1 across the view

    uint64_t enableSerial() const { return enableSerial_; }

private:
    uint64_t enableSerial_ = 0;
};

}  // namespace nw

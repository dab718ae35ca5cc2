/*
 * Keeps a list of the enabled cameras, picks the one to show, and converts points between world,
 * viewport and screen space. OnEnable stamps a camera with a rising serial and appends it to the
 * list, OnDisable takes it out, and allCameras and main read the list afresh on each call. The
 * conversions build on one another: screen from viewport, viewport from the view and projection
 * matrices. ScreenPointToRay goes the other way straight from the field of view.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Screen.h"

namespace nw {

namespace {
struct Enabled {
    Ref<Camera> camera;
    uint64_t serial;
};
std::vector<Enabled>& EnabledCameras() {
    static std::vector<Enabled> list;
    return list;
}
// Starts at 1, so a serial of 0 marks a camera that has not been enabled yet.
uint64_t gNextSerial = 1;

float ScreenAspect() {
    const int w = Screen::width(), h = Screen::height();
    return h > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}
}  // namespace

void Camera::OnEnable() {
    enableSerial_ = gNextSerial++;
    EnabledCameras().push_back({Ref<Camera>(this), enableSerial_});
}

void Camera::OnDisable() {
    auto& list = EnabledCameras();
    // Also sweeps out entries whose camera no longer exists.
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Enabled& e) { return !e.camera || e.camera.get() == this; }),
               list.end());
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    for (const Enabled& e : EnabledCameras())
        if (Camera* c = e.camera.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* Camera::main() {
    Camera* best = nullptr;
    for (Camera* c : allCameras())
        if (!best || c->depth > best->depth || (c->depth == best->depth && c->enableSerial_ > best->enableSerial_)) best = c;
    return best;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Scale is left out, so a scaled object does not distort the view.
    return (Matrix4x4::Translate(t->position()) * Matrix4x4::Rotate(t->rotation())).inverse();
}

Matrix4x4 Camera::projectionMatrix(float aspect) const {
    const float n = std::max(nearClipPlane, 0.001f);
    // Far is kept beyond near so that the depth range cannot collapse to zero.
    const float f = std::max(farClipPlane, n + 0.01f);
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1.0f, 179.0f), aspect > 0 ? aspect : 1.0f, n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(worldPoint);
    const Matrix4x4 proj = projectionMatrix(ScreenAspect());
    // Avoids dividing by zero in the eye's own plane. Behind the eye z is negative and x and y
    // come out mirrored, so callers need to check the returned z.
    const float w = view.z != 0 ? view.z : 1e-6f;
    const float x = (proj(0, 0) * view.x) / w, y = (proj(1, 1) * view.y) / w;
    return {x * 0.5f + 0.5f, y * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
    const Vector3 v = WorldToViewportPoint(worldPoint);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    const float w = static_cast<float>(std::max(1, Screen::width())), h = static_cast<float>(std::max(1, Screen::height()));
    const float nx = screenPoint.x / w * 2.0f - 1.0f, ny = screenPoint.y / h * 2.0f - 1.0f;
    const float tanHalf = std::tan(Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad);
    // A point one unit ahead: at 1920x1080 and 60 degrees, pixel (1440, 540) gives nx 0.5, ny 0
    // and local (0.513, 0, 1). As z is 1, scaling by the near distance lands on the near plane;
    // the normalized direction would fall short of it.
    const Vector3 local(nx * tanHalf * (w / h), ny * tanHalf, 1.0f);
    const Transform* t = transform();
    const Vector3 dir = (t->rotation() * local).normalized();
    // Starts on the near plane, as picking expects.
    return {t->position() + t->rotation() * (local * nearClipPlane), dir};
}

NW_REGISTER_ENUM(CameraClearFlags, {{"SolidColor", CameraClearFlags::SolidColor}, {"Depth", CameraClearFlags::Depth}});

NW_REGISTER_COMPONENT(Camera, Component) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
    t.Field("backgroundColor", &Camera::backgroundColor);
    t.Field("clearFlags", &Camera::clearFlags);
    t.Field("depth", &Camera::depth);
    t.Field("firstPersonLayers", &Camera::firstPersonLayers);
}

}  // namespace nw

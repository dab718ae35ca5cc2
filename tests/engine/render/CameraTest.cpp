// Which camera the screen shows, and the camera's projections.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"
#include "engine/ui/Screen.h"

namespace nw {
namespace {

Camera* MakeCamera(const char* name, float depth) {
    auto* c = GameObject::Create(name)->AddComponent<Camera>();
    c->depth = depth;
    return c;
}

TEST(Camera, TheScreenShowsTheEnabledCameraWithTheHighestDepth) {
    Engine engine;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* player = MakeCamera("Player", 0);
    Camera* cutscene = MakeCamera("Cutscene", 5);
    EXPECT_EQ(Camera::main(), cutscene);
    EXPECT_EQ(Camera::allCameras().size(), 2u);

    // A cutscene ends by turning its camera off; the player's view comes back.
    cutscene->SetEnabled(false);
    EXPECT_EQ(Camera::main(), player);
    cutscene->SetEnabled(true);
    EXPECT_EQ(Camera::main(), cutscene);
    cutscene->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), player);
    DestroyImmediate(player->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, AmongEqualDepthsTheOneEnabledLastWins) {
    Engine engine;
    Camera* a = MakeCamera("A", 1);
    Camera* b = MakeCamera("B", 1);
    EXPECT_EQ(Camera::main(), b);
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::main(), a);
}

TEST(Camera, CamerasOfAFinishedEngineAreGone) {
    {
        Engine first;
        MakeCamera("Old", 3);
        EXPECT_NE(Camera::main(), nullptr);
    }
    Engine second;
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, ScreenPointsAndRaysAgree) {
    Engine engine;
    Screen::SetSize(800, 600);
    Camera* cam = MakeCamera("Eye", 0);
    cam->fieldOfView = 60;
    cam->transform()->SetPosition({1, 2, 3});
    cam->transform()->SetRotation(Quaternion::Euler(10, 30, 0));

    const Vector3 ahead = cam->transform()->position() + cam->transform()->forward() * 5.0f;
    const Vector3 centre = cam->WorldToScreenPoint(ahead);
    EXPECT_NEAR(centre.x, 400.0f, 1e-2f);
    EXPECT_NEAR(centre.y, 300.0f, 1e-2f);
    EXPECT_NEAR(centre.z, 5.0f, 1e-4f);

    // A point up and to the right lands up and to the right (y up on the screen).
    const Vector3 upRight = ahead + cam->transform()->right() + cam->transform()->up();
    const Vector3 s = cam->WorldToScreenPoint(upRight);
    EXPECT_GT(s.x, 400.0f);
    EXPECT_GT(s.y, 300.0f);

    // The ray through that pixel passes through the point.
    const Ray ray = cam->ScreenPointToRay({s.x, s.y});
    const Vector3 toPoint = upRight - ray.origin;
    const Vector3 closest = ray.GetPoint(Vector3::Dot(toPoint, ray.direction));
    EXPECT_LT(Vector3::Distance(closest, upRight), 1e-3f);
    EXPECT_NEAR(ray.direction.magnitude(), 1.0f, 1e-5f);

    // The top edge of the view is half the field of view above the axis.
    const Ray top = cam->ScreenPointToRay({400, 600});
    EXPECT_NEAR(Vector3::Angle(top.direction, cam->transform()->forward()), 30.0f, 0.05f);
    Screen::ClearSize();
}

}  // namespace
}  // namespace nw

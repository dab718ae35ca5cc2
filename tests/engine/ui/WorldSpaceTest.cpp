// World-space canvases: drawn only through the projection the renderer gives, under every
// overlay, and never under the finger.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UISystem.h"

using namespace nw;
using namespace nw::uitest;

namespace {
struct ProjectionScope {
    explicit ProjectionScope(UIProjection::Fn fn) { UIProjection::SetWorldToScreen(std::move(fn)); }
    ~ProjectionScope() { UIProjection::SetWorldToScreen(nullptr); }
};
}  // namespace

TEST(WorldSpaceCanvas, DrawnThroughTheProjectionBeneathOverlaysAndNotHit) {
    Engine engine(ScreenOptions(1920, 1080));
    Canvas* overlay = MakeCanvas("Hud", 5);
    MakeImage("Button", overlay->transform(), Box({0, 0}, {200, 200}));
    Canvas* world = MakeCanvas("Bar", 0);
    world->renderMode = CanvasRenderMode::WorldSpace;
    auto* rt = world->GetComponent<RectTransform>();
    rt->SetSizeDelta({100, 10});
    rt->SetLocalScale({0.01f, 0.01f, 0.01f});
    rt->SetPosition({0, 2, 5});
    world->gameObject()->AddComponent<Image>()->color = Color::red();
    engine.Frame();

    // Headless: nothing projects it, so it is not drawn at all.
    const UIDrawList& headless = UISystem::Current().BuildDrawList();
    size_t commands = 0;
    for (const auto& b : headless.canvases) commands += b.commands.size();
    EXPECT_EQ(commands, 1u) << "only the overlay button";

    {
        // A stand-in camera: 100 pixels per metre around the screen centre, nothing behind z 0.
        ProjectionScope scope([](const Vector3& w, Vector2& s) {
            if (w.z <= 0) return false;
            s = {960 + w.x * 100, 540 + w.y * 100};
            return true;
        });
        const UIDrawList& list = UISystem::Current().BuildDrawList();
        ASSERT_EQ(list.canvases.size(), 2u);
        EXPECT_EQ(list.canvases[0].canvasId, world->GetInstanceID()) << "world canvases come first, under every overlay";
        ASSERT_EQ(list.canvases[0].commands.size(), 1u);
        const UIQuad& q = list.canvases[0].commands[0].quad;
        EXPECT_NEAR(q.corners[0].x, 960 - 50, 1e-3);  // 1 m wide bar, centred
        EXPECT_NEAR(q.corners[2].x, 960 + 50, 1e-3);
        EXPECT_NEAR(q.corners[0].y, 540 + 200 - 5, 1e-3);  // 2 m up, 0.1 m tall
        EXPECT_NEAR(q.corners[2].y, 540 + 200 + 5, 1e-3);

        rt->SetPosition({0, 2, -5});  // behind the camera
        EXPECT_EQ(UISystem::Current().BuildDrawList().canvases[0].commands.size(), 0u);
    }
    // A pointer where the bar's numbers would land as screen pixels hits nothing of it.
    rt->SetPosition({960, 540, 0});
    rt->SetLocalScale({1, 1, 1});
    for (const UIRaycastHit& h : UISystem::Current().RaycastAll({960, 540})) EXPECT_NE(h.gameObject, world->gameObject());
}

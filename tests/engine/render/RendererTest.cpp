// The renderer on a real GL context (offscreen, so no display is needed): what the simulation
// holds shows up in the pixels. Scenes are small and lit by a single light, so each test can
// point at the pixel that must change.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/PostEffects.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace nw {
namespace {

using test::OffscreenEngine;
using test::Rgb;

MeshRenderer* Solid(const char* name, Vector3 position, Vector3 scale, Color color = Color(0.7f, 0.7f, 0.7f, 1)) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<MeshRenderer>();
    r->material.color = color;
    return r;
}

Camera* Eye(Vector3 position, Vector3 euler, Color background = Color::black()) {
    GameObject* go = GameObject::Create("Eye");
    go->transform()->SetPosition(position);
    go->transform()->SetRotation(Quaternion::Euler(euler));
    auto* c = go->AddComponent<Camera>();
    c->backgroundColor = background;
    return c;
}

Light* Lamp(LightType type, Vector3 position, Vector3 lookAt, float intensity, float range = 20) {
    GameObject* go = GameObject::Create("Lamp");
    go->transform()->SetPosition(position);
    if (lookAt != position) go->transform()->LookAt(lookAt);
    auto* l = go->AddComponent<Light>();
    l->type = type;
    l->intensity = intensity;
    l->range = range;
    return l;
}

void Dark(float ambient = 0.02f) {
    auto* s = GameObject::Create("Environment")->AddComponent<RenderSettings>();
    s->ambientLight = Color(ambient, ambient, ambient, 1);
}

// Image row and column of a world point as the main camera sees it.
struct Pixel {
    int x, y;
};
Pixel PixelOf(const OffscreenEngine& e, Vector3 world) {
    const Vector3 s = Camera::main()->WorldToScreenPoint(world);
    return {static_cast<int>(s.x), e.height() - 1 - static_cast<int>(s.y)};
}

TEST(Renderer, TheTorchConeIsBrighterThanTheRoomAroundIt) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Dark();
    Solid("Floor", {0, -0.05f, 0}, {20, 0.1f, 20});
    Eye({0, 3, 0}, {90, 0, 0});
    Light* torch = Lamp(LightType::Spot, {0, 3, 0}, {0, 0, 0}, 4);
    torch->spotAngle = 30;
    torch->innerSpotAngle = 10;
    e.engine->RunFrames(2);
    const double cone = e.MeanLuma(70, 50, 90, 70);
    const double outside = (e.MeanLuma(0, 0, 20, 20) + e.MeanLuma(140, 100, 160, 120)) / 2;
    EXPECT_GT(cone, 100.0);
    EXPECT_GT(cone, outside * 5 + 10) << "cone " << cone << ", outside " << outside;
    EXPECT_EQ(e.render->renderer()->stats().lights, 1);

    // Pointing the torch away takes the light off the floor.
    torch->transform()->LookAt({0, 6, 0});
    e.engine->RunFrames(1);
    EXPECT_LT(e.MeanLuma(70, 50, 90, 70), outside + 5);
}

TEST(Renderer, ABoxBetweenTheTorchAndTheFloorCastsAShadowUnlessShadowsAreOff) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Dark();
    Solid("Floor", {0, -0.05f, 1}, {20, 0.1f, 20});
    Solid("Box", {0, 1.5f, -0.5f}, {0.6f, 0.6f, 0.6f});
    Eye({0, 6, 1}, {90, 0, 0});
    // The box's shadow falls around (0, 0, 1), where the camera looks.
    Light* torch = Lamp(LightType::Spot, {0, 3, -2}, {0, 0, 1}, 6);
    torch->spotAngle = 90;
    torch->innerSpotAngle = 80;
    torch->shadows = LightShadows::Hard;
    e.engine->RunFrames(2);
    const Pixel shade = PixelOf(e, {0, 0, 1.05f});
    const Pixel lit = PixelOf(e, {1.2f, 0, 1.05f});
    const int shadowed = e.At(shade.x, shade.y).luma(), open = e.At(lit.x, lit.y).luma();
    EXPECT_TRUE(e.render->renderer()->stats().shadowMap);
    EXPECT_LT(shadowed * 3, open) << "shadow " << shadowed << ", lit " << open;

    torch->shadows = LightShadows::None;
    e.engine->RunFrames(1);
    EXPECT_FALSE(e.render->renderer()->stats().shadowMap);
    EXPECT_GT(e.At(shade.x, shade.y).luma() * 2, open);

    // A floor that does not take shadows stays lit with them on.
    torch->shadows = LightShadows::Soft;
    FindObjectOfType<MeshRenderer>()->receiveShadows = false;
    e.engine->RunFrames(1);
    EXPECT_GT(e.At(shade.x, shade.y).luma() * 2, open);
}

TEST(Renderer, FogSwallowsTheFarWallAndLeavesTheNearOne) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Dark(0);
    // Glowing panels, so only the fog changes what reaches the eye: one near on the left,
    // one far on the right.
    MeshRenderer* nearPanel = Solid("Near", {-1, 0, 2}, {1.5f, 3, 0.1f}, Color::black());
    MeshRenderer* farPanel = Solid("Far", {3, 0, 24}, {8, 30, 0.1f}, Color::black());
    nearPanel->material.emissionColor = farPanel->material.emissionColor = Color(0.8f, 0.8f, 0.8f, 1);
    Eye({0, 0, 0}, {0, 0, 0});
    e.engine->RunFrames(1);
    const Pixel n = PixelOf(e, {-1, 0, 1.9f}), f = PixelOf(e, {1.5f, 0, 23.9f});
    const int nearClear = e.At(n.x, n.y).luma(), farClear = e.At(f.x, f.y).luma();
    EXPECT_GT(nearClear, 150);
    EXPECT_NEAR(farClear, nearClear, 8);

    auto* fog = FindObjectOfType<RenderSettings>();
    fog->fog = true;
    fog->fogMode = FogMode::ExponentialSquared;
    fog->fogDensity = 0.08f;
    fog->fogColor = Color::black();
    fog->fogScattering = 0;
    e.engine->RunFrames(1);
    EXPECT_GT(e.At(n.x, n.y).luma(), nearClear - 25);
    EXPECT_LT(e.At(f.x, f.y).luma(), 25);
}

TEST(Renderer, ALampShowsTheIntensityTheGameGivesIt) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Dark();
    Solid("Floor", {0, -0.05f, 0}, {20, 0.1f, 20});
    Eye({0, 4, 0}, {90, 0, 0});
    Light* lamp = Lamp(LightType::Point, {0, 1.5f, 0}, {0, 1.5f, 0}, 0.0f, 6);
    std::vector<double> seen;
    for (float intensity : {0.0f, 0.5f, 2.0f}) {
        lamp->intensity = intensity;
        e.engine->RunFrames(1);
        seen.push_back(e.MeanLuma(60, 40, 100, 80));
    }
    EXPECT_LT(seen[0], 15);
    EXPECT_GT(seen[1], seen[0] + 20);
    EXPECT_GT(seen[2], seen[1] + 20);
    lamp->SetEnabled(false);
    e.engine->RunFrames(1);
    EXPECT_NEAR(e.MeanLuma(60, 40, 100, 80), seen[0], 2);
}

TEST(Renderer, TheScreenShowsOneCameraAtATime) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Camera* player = Eye({0, 0, 0}, {0, 0, 0}, Color(1, 0, 0, 1));
    Camera* cutscene = Eye({5, 0, 0}, {0, 0, 0}, Color(0, 0, 1, 1));
    cutscene->depth = 1;
    e.engine->RunFrames(1);
    Rgb c = e.At(80, 60);
    EXPECT_EQ(c.b, 255);
    EXPECT_EQ(c.r, 0);
    cutscene->SetEnabled(false);
    e.engine->RunFrames(1);
    c = e.At(80, 60);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.b, 0);
    player->SetEnabled(false);
    e.engine->RunFrames(1);
    EXPECT_EQ(e.At(80, 60).luma(), 0);  // no camera: nothing of the world
}

TEST(Renderer, ParticlesInTheTorchLightAreDrawn) {
    OffscreenEngine e;
    NW_REQUIRE_OFFSCREEN(e);
    Dark(0);
    Eye({0, 0, 0}, {0, 0, 0});
    Lamp(LightType::Spot, {0, 0, 0}, {0, 0, 5}, 8)->spotAngle = 60;
    GameObject* go = GameObject::Create("Smoke");
    go->SetActive(false);
    go->transform()->SetPosition({0, 0, 3});
    auto* smoke = go->AddComponent<ParticleEffect>();
    smoke->kind = ParticleKind::Smoke;
    smoke->burstCount = 40;
    smoke->startSize = 0.3f;
    smoke->startSpeed = 0.01f;
    smoke->shapeSize = {0.5f, 0.5f, 0.2f};
    go->SetActive(true);
    e.engine->RunFrames(6);
    EXPECT_GT(e.render->renderer()->stats().particles, 30);
    EXPECT_GT(e.MeanLuma(60, 40, 100, 80), 15.0);
    go->SetActive(false);
    e.engine->RunFrames(1);
    EXPECT_LT(e.MeanLuma(60, 40, 100, 80), 2.0);
}

RectTransform* Rect(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    return rt;
}

TEST(Renderer, TheInterfaceIsDrawnOnTopWithFillsTextAndGroupAlpha) {
    OffscreenEngine e(200, 100);
    NW_REQUIRE_OFFSCREEN(e);
    Eye({0, 0, 0}, {0, 0, 0});
    Solid("Wall", {0, 0, 3}, {20, 20, 0.1f})->material.emissionColor = Color(0.2f, 0.2f, 0.2f, 1);
    GameObject* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();

    // Left half: a white panel at half opacity through its canvas group.
    RectTransform* left = Rect("Panel", canvasGo->transform(), {0, 0}, {0.5f, 1});
    left->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    left->gameObject()->AddComponent<Image>()->color = Color::white();
    // Right half, top: a red bar filled a quarter of the way from the left.
    RectTransform* bar = Rect("Bar", canvasGo->transform(), {0.5f, 0.5f}, {1, 1});
    auto* fill = bar->gameObject()->AddComponent<Image>();
    fill->color = Color::red();
    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->SetFillAmount(0.25f);
    // Right half, bottom: green text.
    RectTransform* label = Rect("Label", canvasGo->transform(), {0.5f, 0}, {1, 0.5f});
    auto* text = label->gameObject()->AddComponent<Text>();
    text->text = "HELLO";
    text->fontSize = 300;
    text->alignment = TextAnchor::MiddleCenter;
    text->color = Color::green();

    e.engine->RunFrames(1);
    const Rgb wall = e.At(150, 95);  // under nothing of the interface
    const Rgb panel = e.At(50, 50);
    EXPECT_NEAR(panel.r, (255 + wall.r) / 2, 6);
    EXPECT_NEAR(panel.g, (255 + wall.g) / 2, 6);
    const Rgb filled = e.At(105, 25), unfilled = e.At(140, 25);
    EXPECT_EQ(filled.r, 255);
    EXPECT_LT(filled.g, 5);
    EXPECT_NEAR(unfilled.r, wall.r, 3);

    int green = 0, elsewhere = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgb c = e.At(x, y);
            const bool isGreen = c.g > 200 && c.r < 60 && c.b < 60;
            (x >= 100 && y >= 50 ? green : elsewhere) += isGreen;
        }
    EXPECT_GT(green, 150);
    EXPECT_EQ(elsewhere, 0);

    // Hiding the panel's group takes it off the screen.
    left->gameObject()->GetComponent<CanvasGroup>()->SetAlpha(0);
    e.engine->RunFrames(1);
    EXPECT_NEAR(e.At(50, 50).r, wall.r, 3);
}

// The player pressed against a door: the body keeps the eye 0.38 m off it, but the hands and
// the torch in them reach 0.7 m forward, into and through it.
TEST(Renderer, HandsAgainstAWallStayWholeAndTheirTorchLightsTheWall) {
    OffscreenEngine e(160, 120);
    NW_REQUIRE_OFFSCREEN(e);
    Dark();
    constexpr int kHandsLayer = 8;
    Eye({0, 1.7f, 0}, {0, 0, 0})->firstPersonLayers = 1u << kHandsLayer;
    Solid("Door", {0, 1.7f, 0.43f}, {4, 4, 0.1f});
    // The fist and the torch in it, wholly beyond the door's face.
    MeshRenderer* hand = Solid("Hand", {0.12f, 1.58f, 0.55f}, {0.06f, 0.06f, 0.3f}, Color(0.1f, 0.1f, 0.1f, 1));
    hand->material.emissionColor = Color(0.1f, 0.9f, 0.1f, 1);
    hand->gameObject()->SetLayer(kHandsLayer);
    Light* torch = Lamp(LightType::Spot, {0.1f, 1.62f, 0.7f}, {0.1f, 1.62f, 5}, 2.4f);
    torch->spotAngle = 60;
    torch->shadows = LightShadows::Soft;
    torch->gameObject()->SetLayer(kHandsLayer);
    e.engine->RunFrames(1);

    const Pixel h = PixelOf(e, {0.12f, 1.58f, 0.4f});
    const Rgb handPixel = e.At(h.x, h.y);
    EXPECT_GT(handPixel.g, 150) << "the hand is drawn over the door it reaches into";
    EXPECT_GT(handPixel.g, handPixel.r + 60);
    EXPECT_GT(e.MeanLuma(60, 30, 100, 50), 40) << "the torch lights the door in front of the eye";

    // On the world's layers the same hand is cut by the door, as a world object must be.
    hand->gameObject()->SetLayer(0);
    e.engine->RunFrames(1);
    const Rgb cut = e.At(h.x, h.y);
    EXPECT_LT(cut.g, cut.r + 30) << "the door, not the hand";
}

// A zombie's bar: hidden by the wall between it and the eye, and never wider than a quarter of
// the screen however close it comes.
TEST(Renderer, AWorldSpaceCanvasIsHiddenByWallsAndKeepsABoundedSize) {
    OffscreenEngine e(200, 100);
    NW_REQUIRE_OFFSCREEN(e);
    Dark(0.1f);
    Eye({0, 0, 0}, {0, 0, 0});
    Solid("Backdrop", {0, 0, 12}, {40, 40, 0.1f});
    MeshRenderer* wall = Solid("Wall", {0, 0, 3}, {4, 4, 0.1f});
    GameObject* barGo = GameObject::Create("Bar");
    auto* rt = barGo->AddComponent<RectTransform>();
    barGo->AddComponent<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
    rt->SetSizeDelta({100, 12});
    rt->SetLocalScale({0.008f, 0.008f, 0.008f});
    rt->SetPosition({0, 0, 6});
    barGo->AddComponent<Image>()->color = Color::red();
    auto redSpan = [&]() {
        int span = 0;
        for (int x = 0; x < e.width(); ++x) {
            const Rgb c = e.At(x, 50);
            span += c.r > 200 && c.g < 40;
        }
        return span;
    };

    e.engine->RunFrames(1);
    EXPECT_EQ(redSpan(), 0) << "the wall in front hides the bar";
    wall->gameObject()->SetActive(false);
    e.engine->RunFrames(1);
    EXPECT_GT(redSpan(), 5) << "with the wall gone the bar shows";

    rt->SetPosition({0, 0, 0.5f});  // in the player's face: 0.8 m wide, half a metre away
    e.engine->RunFrames(1);
    EXPECT_GT(redSpan(), 20);
    EXPECT_LE(redSpan(), 52) << "a quarter of the screen at most";
}

// The screen effects, each with its switch: vignette and grain, the hit flash (fading on real
// time), and the fringe of low health, which pulls red and blue apart at edges.
TEST(Renderer, ScreenEffectsShowWhenCalledForAndEachSwitchesOff) {
    OffscreenEngine e(160, 120, true);
    NW_REQUIRE_OFFSCREEN(e);
    struct Restore {
        ~Restore() {
            PostEffects::Settings() = {};
            PostEffects::Reset();
        }
    } restore;
    Dark(0.5f);
    Eye({0, 0, 0}, {0, 0, 0});
    Solid("Wall", {0, 0, 5}, {40, 40, 0.1f}, Color(0.4f, 0.4f, 0.4f, 1));
    Solid("Post", {2.2f, 0, 4.9f}, {0.5f, 40, 0.1f}, Color::white())->material.emissionColor = Color::white();
    auto& settings = PostEffects::Settings();
    settings.filmGrain = false;
    auto frame = [&]() {
        e.engine->RunFrames(1);
        return e.At(80, 60);
    };

    frame();
    const double corner = e.MeanLuma(0, 0, 10, 10), middle = e.MeanLuma(75, 55, 85, 65);
    EXPECT_LT(corner, middle * 0.8) << "the vignette darkens the corners";
    settings.vignette = false;
    frame();
    EXPECT_NEAR(e.MeanLuma(0, 0, 10, 10), e.MeanLuma(75, 55, 85, 65), 3) << "vignette off";
    const Rgb plain = e.At(80, 60);
    EXPECT_NEAR(plain.r, plain.b, 2);

    PostEffects::FlashHit(1.0f);
    const Rgb hit = frame();
    EXPECT_GT(hit.r, plain.r + 20) << "a hit flashes the view red";
    EXPECT_LT(hit.g, plain.g);
    PostEffects::Advance(PostEffects::kHitFlashSeconds);
    EXPECT_NEAR(frame().r, plain.r, 2) << "and the flash is gone after its fade";
    settings.hitFlash = false;
    PostEffects::FlashHit(1.0f);
    EXPECT_NEAR(frame().r, plain.r, 2) << "no flash while it is switched off";
    PostEffects::Reset();

    auto fringeAtThePost = [&]() {
        int most = 0;
        for (int x = 100; x < 160; ++x) {
            const Rgb c = e.At(x, 60);
            most = std::max(most, std::abs(c.r - c.b));
        }
        return most;
    };
    frame();
    EXPECT_LT(fringeAtThePost(), 4) << "at ease the bright post's edges stay grey";
    PostEffects::SetLowHealth(0.3f);
    frame();
    EXPECT_LT(fringeAtThePost(), 4) << "no fringe while health is fine";
    PostEffects::SetLowHealth(1.0f);
    frame();
    EXPECT_GT(fringeAtThePost(), 40) << "near death red and blue part at the post's edges";
    settings.chromaticFringe = false;
    frame();
    EXPECT_LT(fringeAtThePost(), 4) << "no fringe while it is switched off";
}

TEST(Renderer, ScreenshotsAreWrittenAsPngAndAFailureIsReported) {
    OffscreenEngine e(64, 48);
    NW_REQUIRE_OFFSCREEN(e);
    Eye({0, 0, 0}, {0, 0, 0}, Color(0, 1, 0, 1));
    test::TempDir dir;
    const auto path = dir.path() / "shots" / "frame.png";
    e.render->RequestScreenshot(path);
    EXPECT_TRUE(e.render->screenshotPending());
    e.engine->RunFrames(1);
    EXPECT_FALSE(e.render->screenshotPending());
    EXPECT_EQ(e.render->lastScreenshot(), path);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));

    // A folder in the way of the file: the error names the path, nothing crashes.
    std::filesystem::create_directories(dir.path() / "taken.png");
    e.render->RequestScreenshot(dir.path() / "taken.png");
    e.engine->RunFrames(1);
    EXPECT_NE(e.render->lastScreenshotError().find("taken.png"), std::string::npos) << e.render->lastScreenshotError();
    EXPECT_EQ(e.render->lastScreenshot(), path);
}

}  // namespace
}  // namespace nw

// Light falloff and cones, the flicker driver the lamps use, and the scene's fog settings.
#include <gtest/gtest.h>

#include "engine/render/Light.h"
#include "engine/render/LightFlicker.h"
#include "engine/render/LightMath.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Engine.h"

namespace nw {
namespace {

// Checks light strength from the bare formulas up to the components that use them. LightMath gives
// falloff by distance and by cone angle, and Light combines them with its type, intensity and
// enabled state. LightFlicker computes an intensity from the time and, each frame, writes it to a
// Light and to a bulb's glow. The last tests cover how much fog RenderSettings gives at a distance
// and which RenderSettings is in force. Tests of pure calculation need no Engine; those that
// create game objects build one first.
TEST(LightMath, DistanceFalloffFadesSmoothlyToNothingAtTheRange) {
    float last = LightMath::DistanceFalloff(0.0f, 5.0f);
    EXPECT_FLOAT_EQ(last, 1.0f);
    for (float d = 0.1f; d < 5.0f; d += 0.1f) {
        const float v = LightMath::DistanceFalloff(d, 5.0f);
        ASSERT_LT(v, last) << d;
        last = v;
    }
    // Close to the range the light must already be almost gone, or its edge would show as a
    // visible step.
    EXPECT_LT(LightMath::DistanceFalloff(4.95f, 5.0f), 0.002f);
    EXPECT_EQ(LightMath::DistanceFalloff(5.0f, 5.0f), 0.0f);
    EXPECT_EQ(LightMath::DistanceFalloff(9.0f, 5.0f), 0.0f);
    // A range of zero gives no light, even though distance divided by range has no value there.
    EXPECT_EQ(LightMath::DistanceFalloff(1.0f, 0.0f), 0.0f);
}

TEST(LightMath, ConeIsFullInsideTheInnerAngleAndDarkOutsideTheOuter) {
    struct Case {
        float angleFromAxis;
        float expected;
    };
    // A 40 degree cone softening from 20: full to 10 degrees off axis, nothing past 20.
    const Case cases[] = {{0, 1}, {9.9f, 1}, {20.1f, 0}, {60, 0}};
    // The function takes the cosine of the angle off the axis, but the cone's outer and inner
    // angles as full widths in degrees. A width of 40 therefore ends 20 degrees off the axis.
    for (const Case& c : cases)
        EXPECT_NEAR(LightMath::ConeFalloff(std::cos(c.angleFromAxis * Mathf::Deg2Rad), 40, 20), c.expected, 1e-3f) << c.angleFromAxis;
    // 15 degrees is midway between the inner edge at 10 and the outer edge at 20. The bounds are
    // loose, so the shape of the curve between them is left open.
    const float mid = LightMath::ConeFalloff(std::cos(15 * Mathf::Deg2Rad), 40, 20);
    EXPECT_GT(mid, 0.1f);
    EXPECT_LT(mid, 0.9f);
    // An inner angle wider than the cone is clamped, not an inverted cone.
    EXPECT_NEAR(LightMath::ConeFalloff(1.0f, 30, 50), 1.0f, 1e-4f);
}

TEST(Light, IlluminanceFollowsTypeConeRangeAndSwitches) {
    Engine engine;
    GameObject* go = GameObject::Create("Torch");
    auto* torch = go->AddComponent<Light>();
    torch->type = LightType::Spot;
    torch->intensity = 2;
    torch->range = 10;
    torch->spotAngle = 30;
    torch->innerSpotAngle = 10;
    go->transform()->SetPosition({0, 1, 0});  // shining along +z
    // The point is straight ahead, where the cone takes nothing away, so just intensity times
    // distance falloff remains.
    EXPECT_NEAR(torch->Illuminance({0, 1, 1}), 2.0f * LightMath::DistanceFalloff(1, 10), 1e-5f);
    EXPECT_EQ(torch->Illuminance({0, 1, -1}), 0.0f);  // behind
    // The point is 3 aside and 1 ahead, about 72 degrees off the axis, while the cone ends at 15.
    // Its distance, about 3.2, is well within the range.
    EXPECT_EQ(torch->Illuminance({3, 1, 1}), 0.0f);   // outside the cone
    EXPECT_EQ(torch->Illuminance({0, 1, 11}), 0.0f);  // out of range
    go->transform()->SetRotation(Quaternion::Euler(0, 90, 0));  // now along +x
    EXPECT_GT(torch->Illuminance({3, 1, 0}), 0.0f);

    torch->type = LightType::Point;
    // After the turn this point is 90 degrees off the axis, so it is lit only because a point
    // light has no cone.
    EXPECT_GT(torch->Illuminance({0, 1, -1}), 0.0f);
    torch->type = LightType::Directional;
    // The point is more than 100 units away with a range of 10: a directional light ignores both
    // position and range.
    EXPECT_FLOAT_EQ(torch->Illuminance({100, -50, 3}), 2.0f);

    // The light is still directional, so position and cone cannot explain a zero here; only the
    // switches can.
    torch->SetEnabled(false);
    EXPECT_EQ(torch->Illuminance({0, 1, 1}), 0.0f);
    torch->SetEnabled(true);
    go->SetActive(false);
    EXPECT_EQ(torch->Illuminance({0, 1, 1}), 0.0f);
}

TEST(LightFlicker, ModesStayInTheirRangeAndRepeatExactly) {
    LightFlicker f;
    f.minIntensity = 0.2f;
    f.maxIntensity = 1.5f;
    f.mode = FlickerMode::Steady;
    EXPECT_FLOAT_EQ(f.IntensityAt(3.7f), 1.5f);
    for (FlickerMode mode : {FlickerMode::Flicker, FlickerMode::Pulse}) {
        f.mode = mode;
        float lo = 10, hi = -10;
        for (int i = 0; i < 4000; ++i) {
            const float v = f.IntensityAt(static_cast<float>(i) * 0.01f);
            ASSERT_GE(v, 0.2f - 1e-5f);
            ASSERT_LE(v, 1.5f + 1e-5f);
            // Asking twice for the same time must give exactly the same value: the intensity
            // depends on time and settings, not on how often it was asked for.
            ASSERT_EQ(v, f.IntensityAt(static_cast<float>(i) * 0.01f));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_LT(lo, 0.5f) << static_cast<int>(mode);  // it really dims...
        EXPECT_GT(hi, 1.3f) << static_cast<int>(mode);  // ...and really shines
    }
}

TEST(LightFlicker, DropoutIsTheShareOfTimeTheTubeStutters) {
    LightFlicker f;
    f.minIntensity = 0;
    f.maxIntensity = 1;
    for (float dropout : {0.0f, 0.2f, 0.5f}) {
        f.dropout = dropout;
        int dim = 0;
        const int samples = 40000;  // 1000 s at 40 samples a second
        for (int i = 0; i < samples; ++i)
            if (f.IntensityAt(static_cast<float>(i) * 0.025f) < 0.5f) ++dim;
        // Stutters spend a little over half their time dim.
        EXPECT_NEAR(static_cast<double>(dim) / samples, dropout * 0.55, 0.03) << dropout;
    }
    // Two lamps with different seeds do not flicker in step.
    LightFlicker g;
    g.minIntensity = f.minIntensity;
    g.maxIntensity = f.maxIntensity;
    g.dropout = f.dropout;
    // All the other settings match, so the seed alone must make the lamps differ. f still has the
    // dropout 0.5 from the last pass of the loop.
    g.seed = 7;
    int differ = 0;
    for (int i = 0; i < 400; ++i) differ += f.IntensityAt(i * 0.1f) != g.IntensityAt(i * 0.1f);
    EXPECT_GT(differ, 200);
}

TEST(LightFlicker, DrivesTheLightAndTheGlowOfItsBulbEveryFrame) {
    Engine engine;
    GameObject* lamp = GameObject::Create("Lamp");
    auto* bulb = GameObject::Create("Bulb")->AddComponent<MeshRenderer>();
    // This starting colour is the glow at full intensity. Each frame's glow must be scaled from it
    // and not from the last frame's colour, or the dimming would add up and a bulb that once
    // reached black would stay black.
    bulb->material.emissionColor = Color(1, 0.8f, 0.6f, 1);
    auto* light = lamp->AddComponent<Light>();
    auto* flicker = lamp->AddComponent<LightFlicker>();
    flicker->mode = FlickerMode::Pulse;
    flicker->minIntensity = 0;
    flicker->maxIntensity = 2;
    flicker->glow = bulb;
    for (int i = 0; i < 50; ++i) {
        engine.Frame();
        // The time is read after the frame has run, so that it is the same time the flicker used
        // in that frame.
        const float expected = flicker->IntensityAt(Time::time());
        ASSERT_FLOAT_EQ(light->intensity, expected);
        // The glow follows intensity divided by maxIntensity: an intensity of 1 out of 2 leaves
        // red at 0.5 and green at 0.4.
        ASSERT_NEAR(bulb->material.emissionColor.r, expected / 2, 1e-5f);
        ASSERT_NEAR(bulb->material.emissionColor.g, 0.8f * expected / 2, 1e-5f);
    }
}

TEST(RenderSettings, FogAmountPerMode) {
    RenderSettings s;
    s.fog = true;
    s.fogDensity = 0.2f;
    s.fogStartDistance = 2;
    s.fogEndDistance = 12;
    struct Case {
        FogMode mode;
        float distance, expected;
    };
    // Linear fog at 7 is (7 - 2) / (12 - 2) = 0.5, and is held at 0 before the start and at 1 past
    // the end. At distance 5, density times distance is 1, so both exponential modes agree. The
    // squared mode shows itself at 2.5, where 0.5 squared gives 0.25.
    const Case cases[] = {
        {FogMode::Linear, 1, 0},     {FogMode::Linear, 7, 0.5f},  {FogMode::Linear, 20, 1},
        {FogMode::Exponential, 5, 1 - std::exp(-1.0f)},          {FogMode::ExponentialSquared, 5, 1 - std::exp(-1.0f)},
        {FogMode::ExponentialSquared, 2.5f, 1 - std::exp(-0.25f)}, {FogMode::Exponential, 0, 0},
    };
    for (const Case& c : cases) {
        s.fogMode = c.mode;
        EXPECT_NEAR(s.FogAmount(c.distance), c.expected, 1e-5f) << static_cast<int>(c.mode) << " at " << c.distance;
    }
    // The switch overrides everything else: the mode left from the loop would give fog at this
    // distance.
    s.fog = false;
    EXPECT_EQ(s.FogAmount(100), 0.0f);
}

TEST(RenderSettings, TheFirstEnabledOneIsInForce) {
    Engine engine;
    EXPECT_EQ(RenderSettings::Active(), nullptr);
    auto* a = GameObject::Create("A")->AddComponent<RenderSettings>();
    auto* b = GameObject::Create("B")->AddComponent<RenderSettings>();
    EXPECT_EQ(RenderSettings::Active(), a);
    a->SetEnabled(false);
    EXPECT_EQ(RenderSettings::Active(), b);
    b->gameObject()->SetActive(false);
    // With one disabled and the other on an inactive object, nothing is in force, so callers must
    // be ready for null.
    EXPECT_EQ(RenderSettings::Active(), nullptr);
}

}  // namespace
}  // namespace nw

/*
 * Runs the scene's ambient effects, each a separate component that shares no state with the
 * others. The lamp and the self-switching object live in coroutines started when they are enabled,
 * while the image fade hands its steps to a tween sequence that calls back into the component. The
 * rain is decided anew each frame from a flag that the trigger events keep, and the lightning runs
 * on a counter in the same frame step, whether the player is inside or not.
 */
#include "src/world/Ambient.h"

#include <cmath>

#include "engine/base/Random.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Register.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "src/player/PlayerController.h"

namespace nw {

NW_REGISTER_COMPONENT(BlinkLight, Component) {
    t.Field("lightSource", &BlinkLight::lightSource);
    t.Field("minIntensity", &BlinkLight::minIntensity);
    t.Field("maxIntensity", &BlinkLight::maxIntensity);
    t.Field("pulseSpeed", &BlinkLight::pulseSpeed);
    t.Field("flicker", &BlinkLight::flicker);
}

NW_REGISTER_COMPONENT(RainSetter, Component) {
    t.Field("player", &RainSetter::player);
    t.Field("rain", &RainSetter::rain);
    t.Field("minRange", &RainSetter::minRange);
    t.Field("maxRange", &RainSetter::maxRange);
    t.Field("lightstrikeTime", &RainSetter::lightstrikeTime);
    t.Field("off_lightstrikeTime", &RainSetter::off_lightstrikeTime);
    t.Field("lightSound", &RainSetter::lightSound);
    t.Field("flickerLight", &RainSetter::flickerLight);
    t.Field("lightOFftime", &RainSetter::lightOFftime);
    t.Field("timeCounting", &RainSetter::timeCounting);
    t.Field("isPlayerTrigger", &RainSetter::isPlayerTrigger);
}

NW_REGISTER_ENUM(ImageFadeType, {{"FadeIn", ImageFadeType::FadeIn},
                                 {"FadeOut", ImageFadeType::FadeOut},
                                 {"FadeIn_FadeOut", ImageFadeType::FadeIn_FadeOut}});

NW_REGISTER_COMPONENT(ImageFade, Component) {
    t.Field("canFade", &ImageFade::canFade);
    t.Field("fadeType", &ImageFade::fadeType);
    t.Field("startDelay", &ImageFade::startDelay);
    t.Field("fadeInTime", &ImageFade::fadeInTime);
    t.Field("fadeOutTime", &ImageFade::fadeOutTime);
    t.Field("middleDelay", &ImageFade::middleDelay);
    t.Field("endDelay", &ImageFade::endDelay);
    t.Field("onStart", &ImageFade::onStart);
    t.Field("onMiddle", &ImageFade::onMiddle);
    t.Field("onEnd", &ImageFade::onEnd);
    t.Field("_image", &ImageFade::_image);
}

NW_REGISTER_COMPONENT(autoOff, Component) {}

NW_REGISTER_COMPONENT(ActiveSceneObj, Component) { t.Field("obj", &ActiveSceneObj::obj); }

// ---- BlinkLight

void BlinkLight::OnEnable() {
    // Replaces whatever light was set before with the one on this object; if there is none,
    // SetIntensity does nothing and the routine runs on without effect.
    lightSource = Ref<Light>(GetComponent<Light>());
    StartCoroutine(flicker ? Flicker() : Pulse());
}

void BlinkLight::SetIntensity(float value) {
    if (Light* l = lightSource.get()) l->intensity = value;
}

// Each leg advances t before using it and clamps it, so its last step lands exactly on the bound.
// With the defaults and frames of 0.25 s the rise gives 1.0, 1.5, 2.0, 2.5, then the fall starts.
// The wait inside the inner loops is what lets the endless outer loop give the frame back.
Routine BlinkLight::Pulse() {
    for (;;) {
        for (float t = 0; t < 1;) {
            t += Time::deltaTime() * pulseSpeed;
            SetIntensity(minIntensity + (maxIntensity - minIntensity) * Mathf::Clamp01(t));
            co_await NextFrame();
        }
        for (float t = 0; t < 1;) {
            t += Time::deltaTime() * pulseSpeed;
            SetIntensity(maxIntensity + (minIntensity - maxIntensity) * Mathf::Clamp01(t));
            co_await NextFrame();
        }
    }
}

Routine BlinkLight::Flicker() {
    for (;;) {
        SetIntensity(Random::Range(minIntensity, maxIntensity));
        co_await Wait(Random::Range(0.05f, 0.2f));
    }
}

// ---- RainSetter

float RainSetter::SignedHeading(float degrees) {
    // fmod keeps the sign of its input, so negative remainders are lifted into 0..360 before the
    // upper half is folded down: 270 becomes -90, and -90 becomes 270 and then -90 again. Both 180
    // and -180 come out as 180.
    float h = std::fmod(degrees, 360.0f);
    if (h < 0) h += 360.0f;
    return h > 180.0f ? h - 360.0f : h;
}

// Update asks for a state every frame, so SetActive is called only on a change.
void RainSetter::SetRain(bool on) {
    if (rain && rain->activeSelf() != on) rain->SetActive(on);
}

void RainSetter::Update() {
    timeCounting += Time::deltaTime();
    if (isPlayerTrigger && player) {
        // The heading comes back from the rotation with float noise: an authored 30 may read
        // 30.00001. The range's edges count as inside, so allow a thousandth of a degree.
        const float heading = SignedHeading(player->transform()->eulerAngles().y);
        constexpr float kEdge = 0.001f;
        // Rain is off inside the range and on outside it. The range does not wrap round 180, so
        // minRange must not exceed maxRange.
        SetRain(!(minRange - kEdge <= heading && heading <= maxRange + kEdge));
    }
    if (timeCounting >= lightstrikeTime) {
        if (lightSound) lightSound->SetActive(true);
        timeCounting = 0;
        if (flickerLight) flickerLight->SetActive(true);
        Invoke("ThunderOff", off_lightstrikeTime, [this] {
            if (lightSound) lightSound->SetActive(false);
            // The count starts again when the thunder ends. With lightstrikeTime 10 and
            // off_lightstrikeTime 3, a strike at 10 s falls silent at 13 s and the next comes at
            // 23 s.
            timeCounting = 0;
        });
        Invoke("LightningOff", lightOFftime, [this] {
            if (flickerLight) flickerLight->SetActive(false);
        });
    }
}

namespace {
bool IsPlayer(const Collider* other) { return other && other->GetComponent<PlayerController>(); }
}  // namespace

void RainSetter::OnTriggerEnter(Collider* other) {
    if (IsPlayer(other)) isPlayerTrigger = true;
}

void RainSetter::OnTriggerStay(Collider* other) {
    // Repeats the entry's work while contact lasts, so the flag comes back if it was cleared with
    // the player still inside.
    if (IsPlayer(other)) isPlayerTrigger = true;
}

void RainSetter::OnTriggerExit(Collider* other) {
    if (!IsPlayer(other)) return;
    isPlayerTrigger = false;
    // Update leaves the rain alone once the flag is down, so a player who leaves while facing the
    // dry range would otherwise leave it switched off.
    SetRain(true);
}

// ---- ImageFade

void ImageFade::Awake() {
    if (!_image) _image = Ref<Image>(GetComponent<Image>());
}

void ImageFade::SetAlpha(float alpha) {
    if (Image* i = _image.get()) i->color.a = alpha;
}

TweenPtr ImageFade::FadeTo(float alpha, float seconds) {
    // The tween's functions hold their own reference to the image and not the component, and both
    // check it, so the image may go away in mid-fade.
    Ref<Image> image = _image;
    TweenPtr t = Tweens::Float(
        _image.get(), [image] { return image ? image->color.a : 0.0f; },
        [image](float a) {
            if (image) image->color.a = a;
        },
        alpha, seconds);
    t->SetEase(Ease::Linear);
    return t;
}

void ImageFade::OnEnable() {
    if (!canFade) return;
    Ref<ImageFade> self(this);
    onStart.Invoke();
    // A listener of onStart may destroy this component, so nothing of it is touched until the
    // reference has been checked.
    if (!self) return;
    // Ends the sequence of an earlier enable, which would otherwise go on writing the same alpha.
    if (sequence_) sequence_->Kill();
    sequence_ = Tweens::Sequence();
    auto fire = [self](EventList ImageFade::*list) {
        return [self, list] {
            if (ImageFade* f = self.get()) (f->*list).Invoke();
        };
    };
    const bool fadeOutOnly = fadeType == ImageFadeType::FadeOut;
    // Set before the delay, so the image waits out startDelay already at its starting alpha.
    SetAlpha(fadeOutOnly ? 1.0f : 0.0f);
    sequence_->AppendInterval(startDelay);
    if (fadeOutOnly) {
        sequence_->Append(FadeTo(0, fadeOutTime));
    } else {
        sequence_->Append(FadeTo(1, fadeInTime));
        // With the default times this type reaches full alpha at 1 s and fires onMiddle, holds
        // until 1.5 s, and is clear at 2.5 s, when onEnd fires.
        if (fadeType == ImageFadeType::FadeIn_FadeOut) {
            sequence_->AppendCallback(fire(&ImageFade::onMiddle));
            sequence_->AppendInterval(middleDelay);
            sequence_->Append(FadeTo(0, fadeOutTime));
        }
    }
    sequence_->AppendInterval(endDelay);
    sequence_->AppendCallback(fire(&ImageFade::onEnd));
}

// ---- autoOff

void autoOff::OnEnable() { StartCoroutine(Off()); }

Routine autoOff::Off() {
    co_await WaitRealtime(2.0f);
    gameObject()->SetActive(false);
}

// ---- ActiveSceneObj

void ActiveSceneObj::Awake() {
    if (obj) obj->SetActive(true);
    Destroy(gameObject());
}

}  // namespace nw

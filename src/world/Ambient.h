#pragma once
// The hospital's small atmosphere pieces, placed and set up in the scenes: a lamp that pulses or
// flickers, rain that stops while the player inside a volume faces a range of headings (and
// lightning at intervals), an interface image that fades in, out or both with events at each
// stage, an object that switches itself off two real seconds after it comes on, and an object
// that switches another on at creation and removes itself.
#include "engine/events/EventList.h"
#include "engine/render/Light.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

namespace nw {

class BlinkLight : public Component {
public:
    Ref<Light> lightSource;  // the light on this object, taken when enabled
    float minIntensity = 0.5f;
    float maxIntensity = 2.5f;
    float pulseSpeed = 1;    // a full pulse (up and down) takes 2 / pulseSpeed seconds
    bool flicker = false;    // random intensities at random short intervals instead

    // Starts the pulse (from its bottom) or the flicker; it stops when the object goes off.
    void OnEnable() override;

private:
    Routine Pulse();
    Routine Flicker();
    void SetIntensity(float value);
};

class RainSetter : public Component {
public:
    Ref<GameObject> player;
    Ref<GameObject> rain;
    float minRange = 0;             // degrees of heading, -180..180
    float maxRange = 0;
    float lightstrikeTime = 0;      // seconds between lightning strikes
    float off_lightstrikeTime = 0;  // seconds the thunder object stays on
    Ref<GameObject> lightSound;     // the thunder
    Ref<GameObject> flickerLight;   // the lightning light
    float lightOFftime = 0;         // seconds the lightning light stays on
    float timeCounting = 0;         // since the last strike
    bool isPlayerTrigger = false;   // the player is inside the volume

    void Update() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;
    void OnTriggerExit(Collider* other) override;

    // The player's heading mapped to -180..180.
    static float SignedHeading(float degrees);

private:
    void SetRain(bool on);
};

enum class ImageFadeType : int32_t {
    FadeIn = 0,
    FadeOut = 1,
    FadeIn_FadeOut = 2,
};

class ImageFade : public Component {
public:
    bool canFade = true;
    ImageFadeType fadeType = ImageFadeType::FadeIn;
    float startDelay = 0;
    float fadeInTime = 1;
    float fadeOutTime = 1;
    float middleDelay = 0.5f;  // between the two fades of FadeIn_FadeOut
    float endDelay = 0;
    EventList onStart;
    EventList onMiddle;
    EventList onEnd;
    Ref<Image> _image;  // the image on this object, taken when created

    void Awake() override;
    // Starts the fade over (the sequence runs on in game time if the object goes off).
    void OnEnable() override;

private:
    TweenPtr FadeTo(float alpha, float seconds);
    void SetAlpha(float alpha);
    SequencePtr sequence_;
};

// Switches its object off two seconds of real time after it comes on (pause or not).
class autoOff : public Component {
public:
    void OnEnable() override;

private:
    Routine Off();
};

// Switches obj on when created, then removes its own object.
class ActiveSceneObj : public Component {
public:
    Ref<GameObject> obj;

    void Awake() override;
};

}  // namespace nw

#pragma once
// The studio intro and the splash. VexmoorPresent fills the studio intro's bar; splashScene
// fills the splash bar and moves on to the main menu once, when it is full; SplashManager sets
// the frame rate and keeps the screen awake, and on the first launch puts up the privacy
// policy, which stops game time (and with it the splash bar) until it is accepted.
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class GameObject;
class Image;

class VexmoorPresent : public Component {
public:
    Ref<Image> fillBar;

    void Start() override;
    void Update() override;  // +0.15 per second of game time until full
};

class splashScene : public Component {
public:
    Ref<Image> fillBar;
    bool oneTime = false;  // the bar has passed 0.8
    bool single = false;   // the next scene has been asked for
    // Build index of the scene that follows the splash (the main menu).
    int nextBuildIndex = 2;

    void Start() override;
    void Update() override;  // +0.2 per second of game time; loads the next scene once when full
};

class SplashManager : public Component {
public:
    float policydelay = 1.0f;      // seconds of game time before the policy check
    Ref<GameObject> policyPanel;
    Ref<GameObject> loading;
    // The privacy policy's address: only http and https addresses are ever opened.
    std::string policyURL = "https://nightward.example.com/privacy";

    static constexpr int kTargetFrameRate = 60;

    void Awake() override;
    void OnEnable() override;
    void OnPolicyPanel();
    void Btn_Acceptpolicy();
    void Btn_VistPolicy();
};

}  // namespace nw

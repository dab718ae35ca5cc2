/*
 * Drives the start-up screens: two bars that fill with game time and a policy prompt that can stop
 * them. The components do not call each other; they meet in the global time scale. SplashManager
 * sets it to 0 while the policy waits for an answer, which freezes the splash bar and so delays
 * the next scene, and accepting sets it back to 1.
 */
#include "src/ads/AdManager.h"
#include "src/frontend/Splash.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "src/core/PrefKeys.h"
#include "src/core/platform/Platform.h"

namespace nw {

NW_REGISTER_COMPONENT(VexmoorPresent, Component) { t.Field("fillBar", &VexmoorPresent::fillBar); }

NW_REGISTER_COMPONENT(splashScene, Component) {
    t.Field("fillBar", &splashScene::fillBar);
    t.Field("oneTime", &splashScene::oneTime);
    t.Field("single", &splashScene::single);
    t.Field("nextBuildIndex", &splashScene::nextBuildIndex);
}

NW_REGISTER_COMPONENT(SplashManager, Component) {
    t.Field("policydelay", &SplashManager::policydelay);
    t.Field("policyPanel", &SplashManager::policyPanel);
    t.Field("loading", &SplashManager::loading);
    t.Field("policyURL", &SplashManager::policyURL);
    t.Method("OnPolicyPanel", &SplashManager::OnPolicyPanel);
    t.Method("Btn_Acceptpolicy", &SplashManager::Btn_Acceptpolicy);
    t.Method("Btn_VistPolicy", &SplashManager::Btn_VistPolicy);
}

// ---- studio intro

void VexmoorPresent::Start() {
    if (Image* bar = fillBar.get()) bar->SetFillAmount(0);
}

void VexmoorPresent::Update() {
    Image* bar = fillBar.get();
    // At normal speed the bar takes about 6.7 seconds to fill (1 / 0.15).
    if (bar && bar->fillAmount() < 1) bar->SetFillAmount(bar->fillAmount() + 0.15f * Time::deltaTime());
}

// ---- splash

void splashScene::Start() {
    if (Image* bar = fillBar.get()) bar->SetFillAmount(0);
    // Both flags are runtime state, so values authored in the scene are overwritten here.
    oneTime = false;
    single = false;
}

void splashScene::Update() {
    Image* bar = fillBar.get();
    if (!bar) return;
    if (bar->fillAmount() < 1) {
        // The fill is the splash's timer: 5 seconds at normal speed, with oneTime set after about
        // 4.
        bar->SetFillAmount(bar->fillAmount() + 0.2f * Time::deltaTime());
        if (bar->fillAmount() > 0.8f) oneTime = true;
    }
    // A separate test, not an else, so the frame that fills the bar also asks for the scene. The
    // flag stops later frames from asking again while the bar stays full.
    if (bar->fillAmount() >= 1 && !single) {
        if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene(nextBuildIndex);
        single = true;
    }
}

// ---- policy and start-up settings

void SplashManager::Awake() {
    Application::SetTargetFrameRate(kTargetFrameRate);
    Platform::Display().SetNeverSleep(true);
}

void SplashManager::OnEnable() {
    if (GameObject* l = loading.get()) l->SetActive(true);
    Invoke("OnPolicyPanel", policydelay, [this] { OnPolicyPanel(); });
}

void SplashManager::OnPolicyPanel() {
    // Once acceptance is stored, later launches skip the prompt and game time runs on; the banner
    // below is requested either way.
    if (!PrefKeys::AcceptPolicy.IsSet()) {
        Time::SetTimeScale(0);
        if (GameObject* p = policyPanel.get()) p->SetActive(true);
    }
    if (AdManager* ads = AdManager::instance.get()) ads->ShowBanner();
}

void SplashManager::Btn_Acceptpolicy() {
    if (GameObject* p = policyPanel.get()) p->SetActive(false);
    if (GameObject* l = loading.get()) l->SetActive(true);
    PrefKeys::AcceptPolicy.Set();
    Time::SetTimeScale(1);
}

void SplashManager::Btn_VistPolicy() { Platform::Browser().OpenURL(policyURL); }

}  // namespace nw

/*
 * Stands between the game and the ad layer: a placement method asks the remote switch where it has
 * one, then passes the request to AdNetwork. One AdManager survives scene changes and is reached
 * through the static instance, which is empty until its Start() has run. BigBannerShow goes
 * through that instance, while showAD finds the ad layer itself and so does not pass the switches
 * here.
 */
#include "src/ads/AdManager.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "src/ads/AppOpenAdController.h"

namespace nw {

Ref<AdManager> AdManager::instance;

void AdManager::Start() {
    // The first manager to start keeps the place; a later one destroys its own object, for example
    // when a scene that contains one is loaded again. If the earlier manager has gone, the Ref
    // tests false and the newcomer takes over.
    if (instance && instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    instance = Ref<AdManager>(this);
    DontDestroyOnLoad(gameObject());
}

// Takes a pointer to one of the checker's query methods, so the placements share a single null
// check. With no checker assigned the answer is true and the placement stays on.
bool AdManager::Switch(bool (RemoteConfigChecker::*query)() const) const {
    const RemoteConfigChecker* c = remoteConfigChecker.get();
    return c ? (c->*query)() : true;
}

void AdManager::ShowAppOpen() {
    if (AppOpenAdController* app = AppOpenAdController::Instance.get()) app->LoadAppOpenAd();
}

void AdManager::ShowBanner() {
    if (!Switch(&RemoteConfigChecker::CanShowBanner)) return;
    if (AdNetwork* n = adNetwork.get()) {
        n->showBannerOne();
        n->showBannerTwo();
    }
}

// Only the left small banner makes way for the big one; the right one is left as it is.
void AdManager::ShowBigBanner() {
    if (!Switch(&RemoteConfigChecker::CanShowBigBanner)) return;
    if (AdNetwork* n = adNetwork.get()) {
        n->hideBannerOne();
        n->showBigBanner(bigBannerPos);
    }
}

// Asks no switch, so a big banner that is already up still comes down if its switch has gone off
// meanwhile. The left banner's own switch is checked inside showBannerOne().
void AdManager::HideBigBanner() {
    if (AdNetwork* n = adNetwork.get()) {
        n->hideBigBanner();
        n->showBannerOne();
    }
}

void AdManager::ShowInter(std::function<void()> callBack) {
    if (!Switch(&RemoteConfigChecker::CanShowInter)) return;
    AdNetwork* n = adNetwork.get();
    if (!n) return;
    // Always a continuation, so the interstitial runs even while banner ads are removed.
    n->showWaitInterstitialAD([callBack] {
        // The button overloads pass nullptr, and calling an empty std::function throws, hence the
        // test.
        if (callBack) callBack();
    });
}

void AdManager::ShowRewradedAd(std::function<void()> callBack) {
    if (!Switch(&RemoteConfigChecker::CanShowRewarded)) return;
    if (AdNetwork* n = adNetwork.get()) n->showBothRewardedAD([callBack] {
            if (callBack) callBack();
        });
}

// Makes the same call as ShowRewradedAd() and differs only in the switch it asks. Which rewarded
// kind comes up depends on the alternation in showBothRewardedAD(), not on the placement chosen.
void AdManager::ShowInter_Or_Rewarded(std::function<void()> callBack) {
    if (!Switch(&RemoteConfigChecker::CanShowRewardedInter)) return;
    if (AdNetwork* n = adNetwork.get()) n->showBothRewardedAD([callBack] {
            if (callBack) callBack();
        });
}

// ---- BigBannerShow

void BigBannerShow::OnEnable() {
    // If the panel is enabled before the manager's Start() has set instance, nothing is shown.
    if (AdManager* gate = AdManager::instance.get()) gate->ShowBigBanner();
}
void BigBannerShow::OnDisable() {
    if (AdManager* gate = AdManager::instance.get()) gate->HideBigBanner();
}
void BigBannerShow::ShowInter() {
    if (AdManager* gate = AdManager::instance.get()) gate->ShowInter(nullptr);
}

// ---- showAD

namespace {
// Searches anew on each call, so no pointer is kept to a layer that may have been destroyed.
AdCalls* Layer() { return FindObjectOfType<AdCalls>(); }
}  // namespace

void showAD::showBanner1() {
    if (AdCalls* l = Layer()) l->showBannerOne();
}
void showAD::showBanner2() {
    if (AdCalls* l = Layer()) l->showBannerTwo();
}
void showAD::hideBanner1() {
    if (AdCalls* l = Layer()) l->hideBannerOne();
}
void showAD::hideBanner2() {
    if (AdCalls* l = Layer()) l->hideBannerTwo();
}
void showAD::showInterstitial() {
    Ref<showAD> self(this);
    // The continuation is never empty, so this request passes the ads-removed test in
    // showWaitInterstitialAD(). The Ref covers a button object that goes before the ad closes.
    if (AdCalls* l = Layer()) l->showWaitInterstitialAD([self] {
            if (showAD* s = self.get()) s->interstitialReward();
        });
}
void showAD::showRewardVideo() {
    Ref<showAD> self(this);
    if (AdCalls* l = Layer()) l->showBothRewardedAD([self] {
            if (showAD* s = self.get()) s->rewardInt();
        });
}
void showAD::reminder() {
    if (AdCalls* l = Layer()) l->showInternetReminder();
}
void showAD::interstitialReward() { Log::Error("Interstitial Reward Done", this); }
void showAD::rewardInt() { Log::Error("Interstitial Reward Based Done", this); }

NW_REGISTER_COMPONENT(AdManager, Component) {
    t.Field("bigBannerPos", &AdManager::bigBannerPos);
    t.Field("adNetwork", &AdManager::adNetwork);
    t.Field("remoteConfigChecker", &AdManager::remoteConfigChecker);
    t.Method("ShowAppOpen", &AdManager::ShowAppOpen);
    t.Method("ShowBanner", &AdManager::ShowBanner);
    t.Method("ShowBigBanner", &AdManager::ShowBigBanner);
    t.Method("HideBigBanner", &AdManager::HideBigBanner);
    // The name is overloaded, so the cast is needed to pick the version without arguments.
    t.Method("ShowInter", static_cast<void (AdManager::*)()>(&AdManager::ShowInter));
    t.Method("ShowRewradedAd", static_cast<void (AdManager::*)()>(&AdManager::ShowRewradedAd));
    t.Method("ShowInter_Or_Rewarded", static_cast<void (AdManager::*)()>(&AdManager::ShowInter_Or_Rewarded));
}

NW_REGISTER_COMPONENT(BigBannerShow, Component) { t.Method("ShowInter", &BigBannerShow::ShowInter); }

NW_REGISTER_COMPONENT(showAD, Component) {
    t.Method("showBanner1", &showAD::showBanner1);
    t.Method("showBanner2", &showAD::showBanner2);
    t.Method("hideBanner1", &showAD::hideBanner1);
    t.Method("hideBanner2", &showAD::hideBanner2);
    t.Method("showInterstitial", &showAD::showInterstitial);
    t.Method("showRewardVideo", &showAD::showRewardVideo);
    t.Method("reminder", &showAD::reminder);
    t.Method("interstitialReward", &showAD::interstitialReward);
    t.Method("rewardInt", &showAD::rewardInt);
}

}  // namespace nw

/*
 * Turns a request for an ad into a flow and leaves the showing itself to the derived ad layer. An
 * interstitial request fills in the waiting overlay's flags and continuation and switches its
 * panel on; the overlay takes itself down after a second, or at once when offline, and its
 * OnDisable posts a call to showInt() for the next frame. The flags stay on the overlay, so that
 * the derived layer can tell, when the interstitial closes, whether to run a continuation or grant
 * a reward. Banner statuses and the SDK flag are static, and a small engine system resets them for
 * a new run.
 */
#include "src/ads/AdCalls.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/time/Engine.h"
#include "src/ads/RemoveADsManager.h"
#include "src/core/platform/Platform.h"

namespace nw {

AdsLoadingStatus AdCalls::smallBannerleftStatus = AdsLoadingStatus::NotLoaded;
AdsLoadingStatus AdCalls::smallBanneRightstatus = AdsLoadingStatus::NotLoaded;
AdsLoadingStatus AdCalls::bigBannerStatus = AdsLoadingStatus::NotLoaded;
bool AdCalls::adhavenADsInitializationCheck = false;

void AdCalls::ResetSharedState() {
    smallBannerleftStatus = smallBanneRightstatus = bigBannerStatus = AdsLoadingStatus::NotLoaded;
    adhavenADsInitializationCheck = false;
}

bool AdCalls::NoNetwork() { return Platform::Reachability().internetReachability() == NetworkReachability::NotReachable; }

// Alternates the two rewarded kinds through a: starting at 0, the first request goes to the
// rewarded ad, the second to the rewarded interstitial, the third to the rewarded ad again. The
// value flips once the request is made, whether or not an ad came up; a value other than 0 or 1
// asks for no ad.
void AdCalls::showBothRewardedAD(RewardUserDelegate rewardAfterAd) {
    if (a == 0) {
        showRewardedAD(rewardAfterAd);
        a = 1;
    } else if (a == 1) {
        showRewardBasedInterstitial(rewardAfterAd);
        a = 0;
    }
    adhavenSDK_Reinitialized();
}

void AdCalls::watchVideoShow() {
    // The reward can arrive long after this call, so the callback holds a Ref and looks the
    // component up again instead of capturing this.
    Ref<AdCalls> self(this);
    showBothRewardedAD([self] {
        if (AdCalls* c = self.get()) c->GiveRreward();
    });
}

void AdCalls::GiveRreward() {}

void AdCalls::showWaitInterstitialAD(AfterLoading afterLoading) {
    // Only a request without a continuation is stopped when checkRemoveAdsStatus() is false; one
    // that carries a continuation goes on.
    if (!afterLoading && !RemoveADsManager::checkRemoveAdsStatus()) return;
    interstitialManager* overlay = Loading.get();
    if (!overlay) {
        Log::Warning("AdCalls.showWaitInterstitialAD(): Loading == null - no waiting overlay, no interstitial", this);
        return;
    }
    // The overlay is filled in before it is switched on, because activating it starts the
    // countdown that ends in showInt().
    overlay->afterAD = std::move(afterLoading);
    overlay->interstitial = true;
    overlay->rewardBaseInterstitial = false;
    overlay->gameObject()->SetActive(true);
    adhavenSDK_Reinitialized();
}

// The parameter is unnamed and unused: the reward travels in AdNetwork::rewardClaim, which the
// interstitial's close handler reads when rewardBaseInterstitial is set.
void AdCalls::showrRewardWaitInterstitial(AfterLoading) {
    if (NoNetwork()) {
        if (Reward_NoInternet) Reward_NoInternet->SetActive(true);
        return;
    }
    interstitialManager* overlay = Loading.get();
    if (!overlay) {
        Log::Warning("AdCalls.showrRewardWaitInterstitial(): Loading == null - no waiting overlay, no interstitial", this);
        return;
    }
    overlay->interstitial = false;
    overlay->rewardBaseInterstitial = true;
    overlay->gameObject()->SetActive(true);
}

void AdCalls::showInternetReminder() {
    if (NoNetwork() && Reminder_NoInternet) Reminder_NoInternet->SetActive(true);
}

// The panel is hidden in both cases; while still offline the Wi-Fi settings open as well. No ad is
// requested from here.
void AdCalls::RetryInternetCheck() {
    if (NoNetwork()) Platform::NetworkSettings().OpenWifiSettings();
    if (Reward_NoInternet) Reward_NoInternet->SetActive(false);
}

// ---- the overlay

void interstitialManager::OnEnable() {
    if (Platform::Reachability().internetReachability() != NetworkReachability::NotReachable)
        StartCoroutine(HideAfterASecond());
    else
        gameObject()->SetActive(false);
}

Routine interstitialManager::HideAfterASecond() {
    // Waiting in real time keeps the panel up for one second even when game time is paused or
    // scaled.
    co_await WaitRealtime(1.0f);
    gameObject()->SetActive(false);
}

void interstitialManager::OnDisable() {
    // Asked for at the next frame's start, so an overlay that goes down with its scene (or the
    // whole game shutting down) asks nothing of a layer that is going too.
    Ref<AdCalls> layer = adCall;
    // With no current engine there is no queue to post to, and the interstitial is not asked for.
    if (Engine* e = Engine::CurrentOrNull())
        e->PostToMainThread([layer] {
            if (AdCalls* c = layer.get()) c->showInt();
        });
}

namespace {
// A new run of the game starts with no banner loaded and the SDK not started.
class AdCallsRunReset final : public EngineSystem {
public:
    AdCallsRunReset() { AdCalls::ResetSharedState(); }
};
NW_REGISTER_SYSTEM(AdCallsRunReset, 0);
}  // namespace

NW_REGISTER_ENUM(AdsLoadingStatus, {{"NotLoaded", AdsLoadingStatus::NotLoaded},
                                    {"Loading", AdsLoadingStatus::Loading},
                                    {"Loaded", AdsLoadingStatus::Loaded},
                                    {"NoInventory", AdsLoadingStatus::NoInventory}});
NW_REGISTER_ENUM(AdPosition, {{"Top", AdPosition::Top},
                              {"Bottom", AdPosition::Bottom},
                              {"TopLeft", AdPosition::TopLeft},
                              {"TopRight", AdPosition::TopRight},
                              {"BottomLeft", AdPosition::BottomLeft},
                              {"BottomRight", AdPosition::BottomRight},
                              {"Center", AdPosition::Center}});

// The strings are written out separately from the C++ names, so renaming a member leaves its
// registered name as it was.
NW_REGISTER_RECORD(AdSetting) {
    t.Field("ovaroApID", &AdSetting::ovaroApID);
    t.Field("OvaroInterstitialId", &AdSetting::OvaroInterstitialId);
    t.Field("OvaroRewardedVideoId", &AdSetting::OvaroRewardedVideoId);
    t.Field("AdhavenAppId", &AdSetting::AdhavenAppId);
    t.Field("InterstitialAdUnit", &AdSetting::InterstitialAdUnit);
    t.Field("SmallBanner_1_Left", &AdSetting::SmallBanner_1_Left);
    t.Field("SmallBanner_2_Right", &AdSetting::SmallBanner_2_Right);
    t.Field("bigBannerADID", &AdSetting::bigBannerADID);
    t.Field("RewardedVideoAD", &AdSetting::RewardedVideoAD);
    t.Field("RewardedInterstitialAD", &AdSetting::RewardedInterstitialAD);
}

NW_REGISTER_COMPONENT(AdCalls, Component) {
    t.Field("Loading", &AdCalls::Loading);
    t.Field("a", &AdCalls::a);
    t.Field("Reward_NoInternet", &AdCalls::Reward_NoInternet);
    t.Field("Reminder_NoInternet", &AdCalls::Reminder_NoInternet);
    t.Method("watchVideoShow", &AdCalls::watchVideoShow);
    t.Method("GiveRreward", &AdCalls::GiveRreward);
    t.Method("showInternetReminder", &AdCalls::showInternetReminder);
    t.Method("RetryInternetCheck", &AdCalls::RetryInternetCheck);
}

NW_REGISTER_COMPONENT(interstitialManager, Component) {
    t.Field("adCall", &interstitialManager::adCall);
    t.Field("interstitial", &interstitialManager::interstitial);
    t.Field("rewardBaseInterstitial", &interstitialManager::rewardBaseInterstitial);
}

}  // namespace nw

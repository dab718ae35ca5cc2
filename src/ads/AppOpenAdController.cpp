/*
 * LoadAppOpenAd replaces the held ad and stamps its expiry when the new one arrives. Closing an
 * ad, or failing to show it, requests the next, so one successful first load keeps the cycle going
 * until a load fails or is not allowed. Showing hides the two small banners through handler, and
 * the close event shows them again. The callbacks hold a Ref to the component and test it before
 * use, because they can run long after the call that set them up.
 */
#include "src/ads/AppOpenAdController.h"

#include <chrono>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/time/Engine.h"
#include "src/ads/AdCalls.h"
#include "src/ads/RemoveADsManager.h"
#include "src/core/platform/Platform.h"
#include "src/remote/RemoteConfigChecker.h"

namespace nw {

Ref<AppOpenAdController> AppOpenAdController::Instance;
bool AppOpenAdController::AdShowing = false;

namespace {
class AppOpenRunReset final : public EngineSystem {
public:
    // Clears the static flag when this system is constructed, so a value left over from earlier
    // cannot swallow the first return to the game.
    AppOpenRunReset() { AppOpenAdController::AdShowing = false; }
};
NW_REGISTER_SYSTEM(AppOpenRunReset, 0);
}  // namespace

double AppOpenAdController::Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void AppOpenAdController::Awake() {
    Instance = Ref<AppOpenAdController>(this);
    configChecker = Ref<RemoteConfigChecker>(FindObjectOfType<RemoteConfigChecker>());
}

// Despite its name, checkRemoveAdsStatus is true while ads are still wanted, hence the negation.
// Without a config checker the answer is yes.
bool AppOpenAdController::Allowed() const {
    if (!RemoveADsManager::checkRemoveAdsStatus()) return false;
    const RemoteConfigChecker* c = configChecker.get();
    return c ? c->CanShowAppopen() : true;
}

bool AppOpenAdController::IsAdAvailable() const { return appOpenAd && appOpenAd->CanShowAd() && Now() < _expireTime; }

void AppOpenAdController::LoadAppOpenAd() {
    if (!Allowed()) return;
    // The old ad goes before the request is made, so nothing can be shown until the callback
    // delivers. After a failed load the slot stays empty until LoadAppOpenAd is called again.
    if (appOpenAd) {
        appOpenAd->Destroy();
        appOpenAd.reset();
    }
    Log::Info("Loading the app open ad.", this);
    Ref<AppOpenAdController> self(this);
    Platform::PrimaryAds().Load(FullScreenAdKind::AppOpen, _adUnitId, [self](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
        AppOpenAdController* c = self.get();
        if (!c) return;
        if (error || !ad) {
            Log::Error("app open ad failed to load an ad with error : " + (error ? error->text : std::string()), c);
            return;
        }
        Log::Info("App open ad loaded with response : " + ad->ResponseInfo(), c);
        // Freshness counts from arrival, not from the request. An ad arriving at second 1000 gets
        // 1000 + 14400 = 15400, so IsAdAvailable accepts it at 15399 and refuses it at 15400.
        c->_expireTime = Now() + kFreshSeconds;
        c->appOpenAd = ad;
        c->BindEvents(*ad);
    });
}

void AppOpenAdController::ShowAppOpenAd() {
    if (!Allowed()) return;
    if (appOpenAd && appOpenAd->CanShowAd()) {
        if (AdCalls* h = handler.get()) {
            h->hideBannerOne();
            h->hideBannerTwo();
        }
        Log::Info("Showing app open ad.", this);
        appOpenAd->Show();
    } else {
        Log::Error("App open ad is not ready yet.", this);
    }
}

void AppOpenAdController::OnApplicationPause(bool paused) {
    if (paused) return;
    // The flag is copied and cleared before the decision, so it suppresses a single return; the
    // next one can show an ad again. Going into the background leaves it untouched.
    const bool skip = AdShowing;
    AdShowing = false;
    if (!skip && IsAdAvailable()) ShowAppOpenAd();
}

void AppOpenAdController::BindEvents(FullScreenAd& ad) {
    Ref<AppOpenAdController> self(this);
    ad.OnAdPaid = [self](const AdValue& v) {
        if (auto* c = self.get()) Log::Info("App open ad paid " + std::to_string(v.value) + " " + v.currencyCode + ".", c);
    };
    ad.OnAdImpressionRecorded = [self] {
        if (auto* c = self.get()) Log::Info("App open ad recorded an impression.", c);
    };
    ad.OnAdClicked = [self] {
        if (auto* c = self.get()) Log::Info("App open ad was clicked.", c);
    };
    ad.OnAdFullScreenContentOpened = [self] {
        if (auto* c = self.get()) Log::Info("App open ad full screen content opened.", c);
    };
    ad.OnAdFullScreenContentClosed = [self] {
        auto* c = self.get();
        if (!c) return;
        c->LoadAppOpenAd();
        if (AdCalls* h = c->handler.get()) {
            h->showBannerOne();
            h->showBannerTwo();
        }
        Log::Info("App open ad full screen content closed.", c);
    };
    ad.OnAdFullScreenContentFailed = [self](const AdError& e) {
        auto* c = self.get();
        if (!c) return;
        Log::Error("App open ad failed to open full screen content with error : " + e.text, c);
        c->LoadAppOpenAd();
    };
}

NW_REGISTER_COMPONENT(AppOpenAdController, Component) {
    t.Field("_adUnitId", &AppOpenAdController::_adUnitId);
    t.Field("_expireTime", &AppOpenAdController::_expireTime);
    t.Field("handler", &AppOpenAdController::handler);
    t.Field("configChecker", &AppOpenAdController::configChecker);
    t.Method("LoadAppOpenAd", &AppOpenAdController::LoadAppOpenAd);
    t.Method("ShowAppOpenAd", &AppOpenAdController::ShowAppOpenAd);
}

}  // namespace nw

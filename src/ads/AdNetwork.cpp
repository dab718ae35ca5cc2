/*
 * Runs two ad networks behind the AdCalls interface: the primary one supplies banners,
 * interstitials and both rewarded kinds, and the second steps in when the primary has no
 * full-screen ad ready. Awake() picks the id set and builds the listener bridge, Start() starts
 * both SDKs, and the primary's callback then loads every kind of ad. A closed full-screen ad loads
 * its successor. The latest reward callback sits in the static rewardClaim, which the paths that
 * grant a reward read. Callbacks hold a Ref to the manager and do nothing once it has gone.
 */
#include "src/ads/AdNetwork.h"

#include <sstream>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/time/Engine.h"
#include "src/ads/AppOpenAdController.h"
#include "src/ads/RemoveADsManager.h"
#include "src/core/platform/Platform.h"
#include "src/remote/RemoteConfigChecker.h"
#include "src/remote/appUpdationCheck.h"

namespace nw {

bool AdNetwork::firstSmallBanner_Loaded = false;
bool AdNetwork::secondSmallBanner_Loaded = false;
bool AdNetwork::bigBanner_Loaded = false;
// A single slot for the reward callback: a new rewarded request replaces the previous one. It is
// static, so ResetSharedState() has to empty it between runs.
AdCalls::RewardUserDelegate AdNetwork::rewardClaim;
// Set to 1 when the second network reports its rewarded ad loaded, and back to 0 when a show
// starts or the rewarded show fails. The rewarded methods use that network only while it is 1.
int AdNetwork::OvaroRewardID = 0;

// The second network holds its listeners weakly; this is what it holds. It forwards to the
// manager while the manager lives and reaches nothing after.
struct AdNetwork::Bridge final : OvaroInitializationListener, OvaroLoadListener, OvaroShowListener {
    // Assigned in Awake() directly after the bridge is created, before the bridge is handed to the
    // second network.
    Ref<AdNetwork> owner;
    void OnInitializationComplete() override {
        if (AdNetwork* n = owner.get()) n->OnInitializationComplete();
    }
    void OnInitializationFailed(OvaroInitializationError e, const std::string& m) override {
        if (AdNetwork* n = owner.get()) n->OnInitializationFailed(e, m);
    }
    void OnOvaroAdsAdLoaded(const std::string& id) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsAdLoaded(id);
    }
    void OnOvaroAdsFailedToLoad(const std::string& id, OvaroLoadError e, const std::string& m) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsFailedToLoad(id, e, m);
    }
    void OnOvaroAdsShowFailure(const std::string& id, OvaroShowError e, const std::string& m) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsShowFailure(id, e, m);
    }
    void OnOvaroAdsShowStart(const std::string& id) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsShowStart(id);
    }
    void OnOvaroAdsShowClick(const std::string& id) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsShowClick(id);
    }
    void OnOvaroAdsShowComplete(const std::string& id, OvaroShowCompletionState s) override {
        if (AdNetwork* n = owner.get()) n->OnOvaroAdsShowComplete(id, s);
    }
};

namespace {
// Only NotReachable counts as offline; any other reachability lets a load go ahead.
bool NoNet() { return Platform::Reachability().internetReachability() == NetworkReachability::NotReachable; }

std::string Paid(const char* what, const AdValue& v) {
    return std::string(what) + " paid " + std::to_string(v.value) + " " + v.currencyCode + ".";
}
// Stream formatting drops trailing zeros: 1.0 becomes "1" and 0.5 becomes "0.5", where
// std::to_string would give "1.000000" and "0.500000".
std::string Amount(double amount) {
    std::ostringstream o;
    o << amount;
    return o.str();
}

// Does for the statics of AdNetwork what AdCallsRunReset does for those of the base class. Without
// it a second engine in the same process would begin with the last run's loaded flags and reward
// callback.
class AdNetworkRunReset final : public EngineSystem {
public:
    AdNetworkRunReset() { AdNetwork::ResetSharedState(); }
};
NW_REGISTER_SYSTEM(AdNetworkRunReset, 0);
}  // namespace

void AdNetwork::ResetSharedState() {
    firstSmallBanner_Loaded = secondSmallBanner_Loaded = bigBanner_Loaded = false;
    rewardClaim = nullptr;
    OvaroRewardID = 0;
}

AdNetwork::AdNetwork() = default;
AdNetwork::~AdNetwork() = default;

// Both debug helpers build a std::string from their argument, so a null pointer must not be passed
// to them.
void AdNetwork::DebugLog(const std::string& line) const {
    if (allowDebug) Log::Info(line, this);
}
void AdNetwork::DebugError(const std::string& line) const {
    if (allowDebug) Log::Error(line, this);
}
// True means ads may appear. Only the banner methods ask this; the interstitial and rewarded
// methods do not, so they keep working after ads are removed.
bool AdNetwork::AdsAllowed() const { return RemoveADsManager::checkRemoveAdsStatus(); }
bool AdNetwork::Can(bool (RemoteConfigChecker::*query)() const) const {
    // Without a checker every switch reads as its missing-key answer: on.
    const RemoteConfigChecker* c = configChecker.get();
    return c ? (c->*query)() : true;
}

// ---------------------------------------------------------------- start-up

void AdNetwork::Awake() {
    Platform::Display().SetNeverSleep(true);
    DontDestroyOnLoad(gameObject());
    // The chosen set is copied once, so changing checkTestADs or either source set later does not
    // alter the ids used for loading.
    currentAdhavenIDs = checkTestADs ? TestIDs : AdhavenAndroidAdsIDs;
    // The bridge must exist before Start(), because StartSdks() passes it to the second network.
    bridge_ = std::make_shared<Bridge>();
    bridge_->owner = Ref<AdNetwork>(this);
}

void AdNetwork::Start() {
    // The checker has to be found before the next line asks it a question. With none in the scene,
    // Can() answers true and debug logging is switched on.
    configChecker = Ref<RemoteConfigChecker>(FindObjectOfType<RemoteConfigChecker>());
    allowDebug = Can(&RemoteConfigChecker::CanDebugAd);
    StartSdks();
}

// Runs from Start() and again from adhavenSDK_Reinitialized() for as long as the primary network
// has not reported in.
void AdNetwork::StartSdks() {
    PrimaryAdsService& primary = Platform::PrimaryAds();
    // The ad callbacks change components and static state without a lock, so they have to arrive
    // on the main thread.
    primary.SetRaiseAdEventsOnMainThread(true);
    Ref<AdNetwork> self(this);
    primary.Initialize([self] {
        if (AdNetwork* n = self.get()) n->OnAdhavenInitialized();
    });
    OvaroSDKADInitialized();
    if (AppOpenAdController* app = AppOpenAdController::Instance.get()) app->LoadAppOpenAd();
}

// Sets two flags with different readers: adhavenSDKInit belongs to this component and lets the
// show methods work, while the static adhavenADsInitializationCheck stops further restarts. The
// loads follow at once so that ads are ready before the first request; each loader still applies
// its own switch and network tests.
void AdNetwork::OnAdhavenInitialized() {
    adhavenSDKInit = true;
    adhavenADsInitializationCheck = true;
    loadInterstitialAD();
    loadRewardAD();
    loadRewardBasedInterstitial();
    loadBannerOne();
    loadBannerTwo();
    loadBigBanner();
}

void AdNetwork::OvaroSDKADInitialized() {
    Platform::SecondAds().Initialize(currentAdhavenIDs.ovaroApID, checkTestADs, bridge_);
}

// The second network accepts loads only from here on, so both of its units are requested in this
// callback and not in StartSdks().
void AdNetwork::OnInitializationComplete() {
    Platform::SecondAds().Load(currentAdhavenIDs.OvaroRewardedVideoId, bridge_);
    Platform::SecondAds().Load(currentAdhavenIDs.OvaroInterstitialId, bridge_);
}

void AdNetwork::OnInitializationFailed(OvaroInitializationError error, const std::string& message) {
    DebugLog("Ovaro Ads Initialization Failed: " + std::string(OvaroErrorName(error)) + " - " + message);
}

// The request flows in AdCalls call this after asking for an ad, which gives an SDK start that has
// not succeeded another chance. Once the primary network has reported in, it returns at once.
void AdNetwork::adhavenSDK_Reinitialized() {
    if (adhavenADsInitializationCheck) return;
    StartSdks();
}

void AdNetwork::Update() {
    // Searches every frame until the object is found, and starts again if the object found is
    // later destroyed.
    if (!version) version = Ref<appUpdationCheck>(FindObjectOfType<appUpdationCheck>());
}

// Called before a full-screen ad is shown, to set the app-open controller's AdShowing flag. The
// flag is the opposite of appOpenCheck: true gives false, and false gives true. While no version
// object has been found it is true.
void AdNetwork::SetAppOpenSuppression() {
    if (!AppOpenAdController::Instance) return;
    AppOpenAdController::AdShowing = version ? !version->appOpenCheck : true;
}

// ---------------------------------------------------------------- banners

namespace {
// The log texts of one banner. A null entry means that banner has no such line, and the methods
// below must not pass it to DebugLog().
struct BannerLines {
    const char* request;   // nullptr: none
    const char* create;
    const char* loaded;
    const char* failed;
    bool failedIsError;
    const char* show;
    const char* hide;
};
constexpr BannerLines kLeft{"Load Left banner.", nullptr, "Left Banner view loaded an ad with response : ",
                            "Left Banner view failed to load an ad with error : ", false, nullptr, "Hide Left banner."};
constexpr BannerLines kRight{"Load  Right banner view.", "Create  Load banner view.", "Rigt Banner view loaded an ad with response : ",
                             "Right Banner view failed to load an ad with error : ", true, "Showing  Right banner view.", "Hide  Right banner view."};
constexpr BannerLines kBig{nullptr, nullptr, "Banner view loaded an ad with response : ", "Banner view failed to load an ad with error : ", true,
                           "Showing banner view.", nullptr};
}  // namespace

// Loads the left banner and, through the failure handler, walks its list of ids until one loads or
// the list ends. The banner is created hidden; showBannerOne() brings it up.
void AdNetwork::loadBannerOne() {
    // Each of these tests alone is enough to stop the load. The status test matters for the retry
    // below, which has to set NoInventory before it calls in again.
    if (!AdsAllowed() || checkBannerOne_Ready() || smallBannerleftStatus == AdsLoadingStatus::Loading ||
        smallBannerleftStatus == AdsLoadingStatus::Loaded || !Can(&RemoteConfigChecker::CanShowBanner) || NoNet())
        return;
    const auto& ids = currentAdhavenIDs.SmallBanner_1_Left;
    // A view left over from a failed attempt is destroyed before its replacement is created, so
    // that only one left banner exists at a time.
    if (smallBanner1View) {
        DebugLog("Destroying banner ad.");
        smallBanner1View->Destroy();
        smallBanner1View.reset();
    }
    if (ids.empty()) {
        // No id to ask for: the banner rests, as after a walk through a list that all failed.
        smallBannerleftStatus = AdsLoadingStatus::NoInventory;
        return;
    }
    // The index is a registered field and may not fit the list, so the remainder keeps it in
    // range: with three ids, index 4 picks entry 1.
    smallBanner1View = Platform::PrimaryAds().CreateBanner(ids[smallBanner1Index % ids.size()], 320, 50, positionOfBanner1);
    Ref<AdNetwork> self(this);
    // Both handlers are attached before LoadAd(), so a result that comes back quickly is not
    // missed.
    smallBanner1View->OnBannerAdLoaded = [self](const std::string& response) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog(kLeft.loaded + response);
        smallBannerleftStatus = AdsLoadingStatus::Loaded;
        firstSmallBanner_Loaded = true;
    };
    smallBanner1View->OnBannerAdLoadFailed = [self](const AdError& e) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog(kLeft.failed + e.text);
        smallBannerleftStatus = AdsLoadingStatus::NoInventory;
        firstSmallBanner_Loaded = false;
        // With three ids, a failure at index 0 moves to 1 and then to 2; a failure there finds 2 <
        // 2 false, resets the index to 0 and stops. The next outside call to loadBannerOne() then
        // starts again from the first id. The cast to int keeps the subtraction signed.
        if (n->smallBanner1Index < static_cast<int>(n->currentAdhavenIDs.SmallBanner_1_Left.size()) - 1) {
            ++n->smallBanner1Index;
            n->loadBannerOne();
        } else {
            n->smallBanner1Index = 0;
        }
    };
    smallBanner1View->LoadAd();
    // Hidden as soon as the load is requested, so the banner does not appear by itself when the ad
    // arrives.
    smallBanner1View->Hide();
    DebugLog(kLeft.request);
}

// Works like loadBannerOne() with its own id list, index, status and view; a failure goes to the
// error log instead of the plain one. A change to the walk through the ids in one usually belongs
// in the other as well.
void AdNetwork::loadBannerTwo() {
    if (!AdsAllowed() || checkBannerTwo_Ready() || smallBanneRightstatus == AdsLoadingStatus::Loading ||
        smallBanneRightstatus == AdsLoadingStatus::Loaded || !Can(&RemoteConfigChecker::CanShowBanner) || NoNet())
        return;
    const auto& ids = currentAdhavenIDs.SmallBanner_2_Right;
    DebugLog(kRight.create);
    if (smallBanner2View) {
        DebugLog("Destroying banner ad.");
        smallBanner2View->Destroy();
        smallBanner2View.reset();
    }
    if (ids.empty()) {
        // As on the left, an empty list leaves the status at NoInventory; returning here also
        // avoids a remainder by zero below.
        smallBanneRightstatus = AdsLoadingStatus::NoInventory;
        return;
    }
    smallBanner2View = Platform::PrimaryAds().CreateBanner(ids[smallBanner2Index % ids.size()], 320, 50, positionOfBanner2);
    Ref<AdNetwork> self(this);
    smallBanner2View->OnBannerAdLoaded = [self](const std::string& response) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog(kRight.loaded + response);
        smallBanneRightstatus = AdsLoadingStatus::Loaded;
        secondSmallBanner_Loaded = true;
    };
    smallBanner2View->OnBannerAdLoadFailed = [self](const AdError& e) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugError(kRight.failed + e.text);
        smallBanneRightstatus = AdsLoadingStatus::NoInventory;
        secondSmallBanner_Loaded = false;
        // The last id resets the index instead of retrying, which ends the chain of calls when no
        // id has an ad.
        if (n->smallBanner2Index < static_cast<int>(n->currentAdhavenIDs.SmallBanner_2_Right.size()) - 1) {
            ++n->smallBanner2Index;
            n->loadBannerTwo();
        } else {
            n->smallBanner2Index = 0;
        }
    };
    smallBanner2View->LoadAd();
    smallBanner2View->Hide();
    DebugLog(kRight.request);
}

void AdNetwork::loadBigBanner() {
    // Asks the big banner's own switch, and unlike the small banners it does not test for the
    // Loaded status; checkBigBanner_Ready() alone covers a banner that is already there.
    if (!AdsAllowed() || checkBigBanner_Ready() || bigBannerStatus == AdsLoadingStatus::Loading || !Can(&RemoteConfigChecker::CanShowBigBanner) ||
        NoNet())
        return;
    const auto& ids = currentAdhavenIDs.bigBannerADID;
    if (bigBannerView) {
        DebugLog("Destroying banner ad.");
        bigBannerView->Destroy();
        bigBannerView.reset();
    }
    if (ids.empty()) {
        bigBannerStatus = AdsLoadingStatus::NoInventory;
        return;
    }
    // The corner given here is only a starting place, since showBigBanner() moves the view to the
    // position its caller passes.
    bigBannerView = Platform::PrimaryAds().CreateBanner(ids[bigBannerIndex % ids.size()], 300, 250, AdPosition::BottomLeft);
    Ref<AdNetwork> self(this);
    bigBannerView->OnBannerAdLoaded = [self](const std::string& response) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog(kBig.loaded + response);
        bigBannerStatus = AdsLoadingStatus::Loaded;
        bigBanner_Loaded = true;
    };
    bigBannerView->OnBannerAdLoadFailed = [self](const AdError& e) {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugError(kBig.failed + e.text);
        bigBannerStatus = AdsLoadingStatus::NoInventory;
        bigBanner_Loaded = false;
        if (n->bigBannerIndex < static_cast<int>(n->currentAdhavenIDs.bigBannerADID.size()) - 1) {
            ++n->bigBannerIndex;
            n->loadBigBanner();
        } else {
            n->bigBannerIndex = 0;
        }
    };
    bigBannerView->LoadAd();
    bigBannerView->Hide();
}

// Shows a view that loadBannerOne() has already created and never starts a load; without a view
// the call does nothing. The view is hidden first and gets its position again after Show().
void AdNetwork::showBannerOne() {
    if (!AdsAllowed() || !adhavenSDKInit || !Can(&RemoteConfigChecker::CanShowBanner) || !smallBanner1View) return;
    hideBannerOne();
    smallBanner1View->Show();
    smallBanner1View->SetPosition(positionOfBanner1);
}

void AdNetwork::showBannerTwo() {
    if (!AdsAllowed() || !adhavenSDKInit || !Can(&RemoteConfigChecker::CanShowBanner) || !smallBanner2View) return;
    hideBannerTwo();
    DebugLog(kRight.show);
    smallBanner2View->Show();
    smallBanner2View->SetPosition(positionOfBanner2);
}

// Does not ask CanShowBigBanner itself: loadBigBanner() and AdManager::ShowBigBanner() do that.
void AdNetwork::showBigBanner(AdPosition pos) {
    if (!AdsAllowed() || !adhavenSDKInit || !bigBannerView) return;
    hideBigBanner();
    DebugLog(kBig.show);
    bigBannerView->Show();
    bigBannerView->SetPosition(pos);
}

// Hiding asks neither for the switch nor for AdsAllowed(), so a banner that is up can still be
// taken down after ads have been removed.
void AdNetwork::hideBannerOne() {
    if (!smallBanner1View) return;
    smallBanner1View->Hide();
    DebugLog(kLeft.hide);
}

void AdNetwork::hideBannerTwo() {
    if (!smallBanner2View) return;
    smallBanner2View->Hide();
    DebugLog(kRight.hide);
}

void AdNetwork::hideBigBanner() {
    if (bigBannerView) bigBannerView->Hide();
}

// ---------------------------------------------------------------- the interstitial

void AdNetwork::loadInterstitialAD() {
    if (!Can(&RemoteConfigChecker::CanShowInter)) return;
    if (NoNet()) {
        Log::Error("No internet connection. Cannot load ad.", this);
        return;
    }
    destroyInterstitialAD();
    Log::Info("Loading interstitial ad.", this);
    Ref<AdNetwork> self(this);
    Platform::PrimaryAds().Load(FullScreenAdKind::Interstitial, currentAdhavenIDs.InterstitialAdUnit,
                                [self](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
                                    AdNetwork* n = self.get();
                                    if (!n) return;
                                    // The error is tested before the ad, and the ad is stored only
                                    // when both tests pass. After a failure interstitialADView
                                    // stays empty and showInt() turns to the second network.
                                    if (error) {
                                        Log::Error("Interstitial ad failed to load an ad with error : " + error->text, n);
                                        return;
                                    }
                                    if (!ad) {
                                        Log::Error("Unexpected error: Interstitial load event fired with null ad and null error.", n);
                                        return;
                                    }
                                    Log::Info("Interstitial ad loaded with response : " + ad->ResponseInfo(), n);
                                    n->interstitialADView = ad;
                                    n->BindInterstitialEvents(*ad);
                                });
}

// Destroy() is called explicitly because dropping this shared_ptr releases only this holder's
// share of the ad.
void AdNetwork::destroyInterstitialAD() {
    if (!interstitialADView) return;
    DebugLog("Destroying interstitial ad.");
    interstitialADView->Destroy();
    interstitialADView.reset();
}

// The handlers capture a Ref to the manager and not the ad: an ad whose own handlers held its
// shared_ptr would keep itself alive.
void AdNetwork::BindInterstitialEvents(FullScreenAd& ad) {
    Ref<AdNetwork> self(this);
    ad.OnAdPaid = [self](const AdValue& v) {
        if (AdNetwork* n = self.get()) n->DebugLog(Paid("Interstitial ad", v));
    };
    ad.OnAdImpressionRecorded = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Interstitial ad recorded an impression.");
    };
    ad.OnAdClicked = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Interstitial ad was clicked.");
    };
    ad.OnAdFullScreenContentOpened = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Interstitial ad full screen content opened.");
    };
    // Asks for the next interstitial first, then finishes the flow the waiting overlay began. The
    // continuation or reward runs only when there is a network and an overlay.
    ad.OnAdFullScreenContentClosed = [self] {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog("Interstitial ad full screen content closed.");
        n->loadInterstitialAD();
        if (NoNet()) return;
        interstitialManager* overlay = n->Loading.get();
        if (!overlay) return;
        // The flags were set when the overlay went up: interstitial by showWaitInterstitialAD(),
        // rewardBaseInterstitial by showrRewardWaitInterstitial(). An interstitial shown with
        // neither set ends here without a callback.
        if (overlay->interstitial) {
            // Cleared before it runs: whatever the continuation does, it runs once.
            overlay->interstitial = false;
            AfterLoading after = std::move(overlay->afterAD);
            overlay->afterAD = nullptr;
            if (after) after();
        } else if (overlay->rewardBaseInterstitial) {
            overlay->rewardBaseInterstitial = false;
            // The callback is copied before it runs, because it may start another rewarded
            // request, which would replace rewardClaim in the middle of the call.
            if (RewardUserDelegate claim = rewardClaim) claim();
        }
    };
    ad.OnAdFullScreenContentFailed = [self](const AdError& e) {
        if (AdNetwork* n = self.get()) n->DebugError("Interstitial ad failed to open full screen content with error : " + e.text);
    };
}

// Reached from the waiting overlay once it has gone down. The primary interstitial is preferred;
// without one ready, the second network is asked to show its own.
void AdNetwork::showInt() {
    SetAppOpenSuppression();
    if (interstitialADView && interstitialADView->CanShowAd()) {
        DebugLog("Showing interstitial ad.");
        interstitialADView->Show();
        return;
    }
    Platform::SecondAds().Show(currentAdhavenIDs.OvaroInterstitialId, bridge_);
}

// ---------------------------------------------------------------- rewarded

void AdNetwork::loadRewardAD() {
    // Asks the switch and then replaces whatever is loaded, whereas Re_loadRewardAD() keeps an ad
    // that can still be shown and does not ask the switch.
    if (NoNet() || !Can(&RemoteConfigChecker::CanShowRewarded)) return;
    LoadRewardedKind(false);
}

void AdNetwork::Re_loadRewardAD() {
    if (NoNet()) return;
    if (rewardedVideoADView && rewardedVideoADView->CanShowAd()) return;
    LoadRewardedKind(false);
}

void AdNetwork::destroyRewardAD() {
    if (!rewardedVideoADView) return;
    rewardedVideoADView->Destroy();
    rewardedVideoADView.reset();
}

void AdNetwork::loadRewardBasedInterstitial() {
    if (NoNet() || !Can(&RemoteConfigChecker::CanShowRewardedInter)) return;
    LoadRewardedKind(true);
}

void AdNetwork::Re_LoadRewardedInterstitial() {
    if (NoNet()) return;
    // A rewarded interstitial that is ready is kept; only a missing or spent one is requested
    // again.
    if (interstitialRewardClaim && interstitialRewardClaim->CanShowAd()) return;
    LoadRewardedKind(true);
}

void AdNetwork::destroyRewardBasedInterstitial() {
    if (!interstitialRewardClaim) return;
    DebugLog("Destroying rewarded interstitial ad.");
    interstitialRewardClaim->Destroy();
    interstitialRewardClaim.reset();
}

// The common loader for both rewarded kinds. The flag picks the slot to clear, the ad kind and the
// unit id, and it is captured by the callback so that the result lands in the same slot.
void AdNetwork::LoadRewardedKind(bool interstitialKind) {
    if (interstitialKind) {
        destroyRewardBasedInterstitial();
        DebugLog("Loading rewarded interstitial ad.");
    } else {
        destroyRewardAD();
        DebugLog("Loading rewarded ad.");
    }
    Ref<AdNetwork> self(this);
    const FullScreenAdKind kind = interstitialKind ? FullScreenAdKind::RewardedInterstitial : FullScreenAdKind::Rewarded;
    // Both choices are members of the same type, so this binds to the member itself and makes no
    // copy.
    const std::string& unit = interstitialKind ? currentAdhavenIDs.RewardedInterstitialAD : currentAdhavenIDs.RewardedVideoAD;
    Platform::PrimaryAds().Load(kind, unit, [self, interstitialKind](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
        AdNetwork* n = self.get();
        if (!n) return;
        const std::string what = interstitialKind ? "Rewarded interstitial" : "Rewarded";
        if (error) {
            n->DebugError(what + " ad failed to load an ad with error : " + error->text);
            return;
        }
        if (!ad) {
            n->DebugError("Unexpected error: " + what + " load event fired with null ad and null error.");
            return;
        }
        n->DebugLog(what + " ad loaded with response : " + ad->ResponseInfo());
        if (interstitialKind) {
            // The ad is stored in the slot before its handlers are attached; the slot's share
            // keeps it alive until it is destroyed or replaced.
            n->interstitialRewardClaim = ad;
            n->BindRewardedInterstitialEvents(*ad);
        } else {
            n->rewardedVideoADView = ad;
            n->BindRewardedEvents(*ad);
        }
    });
}

void AdNetwork::BindRewardedEvents(FullScreenAd& ad) {
    Ref<AdNetwork> self(this);
    ad.OnAdPaid = [self](const AdValue& v) {
        if (AdNetwork* n = self.get()) n->DebugLog(Paid("Rewarded ad", v));
    };
    ad.OnAdImpressionRecorded = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded ad recorded an impression.");
    };
    ad.OnAdClicked = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded ad was clicked.");
    };
    ad.OnAdFullScreenContentOpened = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded ad full screen content opened.");
    };
    // Closing only loads the next ad. The reward comes from the callback given to Show(), so an ad
    // closed without that callback grants nothing.
    ad.OnAdFullScreenContentClosed = [self] {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog("Rewarded ad full screen content closed.");
        n->loadRewardAD();
    };
    ad.OnAdFullScreenContentFailed = [self](const AdError& e) {
        if (AdNetwork* n = self.get()) n->DebugError("Rewarded ad failed to open full screen content with error : " + e.text);
    };
}

void AdNetwork::BindRewardedInterstitialEvents(FullScreenAd& ad) {
    Ref<AdNetwork> self(this);
    ad.OnAdPaid = [self](const AdValue& v) {
        if (AdNetwork* n = self.get()) n->DebugLog(Paid("Rewarded interstitial ad", v));
    };
    ad.OnAdImpressionRecorded = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded interstitial ad recorded an impression.");
    };
    ad.OnAdClicked = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded interstitial ad was clicked.");
    };
    ad.OnAdFullScreenContentOpened = [self] {
        if (AdNetwork* n = self.get()) n->DebugLog("Rewarded interstitial ad full screen content opened.");
    };
    ad.OnAdFullScreenContentClosed = [self] {
        AdNetwork* n = self.get();
        if (!n) return;
        n->DebugLog("Rewarded interstitial ad full screen content closed.");
        // Goes through the loader that asks the switch, so turning the switch off stops the refill
        // after the current ad.
        n->loadRewardBasedInterstitial();
    };
    ad.OnAdFullScreenContentFailed = [self](const AdError& e) {
        if (AdNetwork* n = self.get()) n->DebugError("Rewarded interstitial ad failed to open full screen content with error : " + e.text);
    };
}

// Tries three sources in order: the primary rewarded ad, the second network's rewarded ad if it
// has reported one loaded, and last the waiting overlay with an interstitial that grants the
// reward on closing. The callback is stored first because each of these reads it from rewardClaim
// later.
void AdNetwork::showRewardedAD(RewardUserDelegate _delegate) {
    rewardClaim = std::move(_delegate);
    if (rewardedVideoADView && rewardedVideoADView->CanShowAd()) {
        SetAppOpenSuppression();
        Ref<AdNetwork> self(this);
        rewardedVideoADView->Show([self](const AdReward& reward) {
            AdNetwork* n = self.get();
            if (!n) return;
            n->DebugLog("Rewarded ad granted a reward: " + Amount(reward.amount) + " " + reward.type);
            if (RewardUserDelegate claim = rewardClaim) claim();
        });
        return;
    }
    if (OvaroRewardID == 1) {
        SetAppOpenSuppression();
        // The primary slot had nothing to show, so it is refilled for a later request while the
        // second network serves this one.
        Re_loadRewardAD();
        Platform::SecondAds().Show(currentAdhavenIDs.OvaroRewardedVideoId, bridge_);
        return;
    }
    Re_loadRewardAD();
    // The overlay method ignores its argument; the interstitial's close handler takes the reward
    // from rewardClaim.
    showrRewardWaitInterstitial(rewardClaim);
}

// Follows the same order as showRewardedAD(), but starts with the rewarded interstitial and
// refills that slot. The second network has one rewarded unit, which serves both methods.
void AdNetwork::showRewardBasedInterstitial(RewardUserDelegate _delegate) {
    rewardClaim = std::move(_delegate);
    if (interstitialRewardClaim && interstitialRewardClaim->CanShowAd()) {
        SetAppOpenSuppression();
        Ref<AdNetwork> self(this);
        interstitialRewardClaim->Show([self](const AdReward& reward) {
            AdNetwork* n = self.get();
            if (!n) return;
            n->DebugLog("Rewarded interstitial ad rewarded : " + Amount(reward.amount));
            if (RewardUserDelegate claim = rewardClaim) claim();
        });
        return;
    }
    if (OvaroRewardID == 1) {
        SetAppOpenSuppression();
        Re_LoadRewardedInterstitial();
        Platform::SecondAds().Show(currentAdhavenIDs.OvaroRewardedVideoId, bridge_);
        return;
    }
    Re_LoadRewardedInterstitial();
    showrRewardWaitInterstitial(rewardClaim);
}

// ---------------------------------------------------------------- second network

void AdNetwork::OnOvaroAdsAdLoaded(const std::string& adUnitId) {
    if (adUnitId != AdhavenAndroidAdsIDs.OvaroInterstitialId && adUnitId == AdhavenAndroidAdsIDs.OvaroRewardedVideoId) OvaroRewardID = 1;
}

void AdNetwork::OnOvaroAdsFailedToLoad(const std::string& adUnitId, OvaroLoadError error, const std::string& message) {
    DebugLog("Error loading Ad Unit: " + adUnitId + " - " + OvaroErrorName(error) + " - " + message);
}

void AdNetwork::OnOvaroAdsShowFailure(const std::string& adUnitId, OvaroShowError error, const std::string& message) {
    DebugLog("Error showing Ad Unit " + adUnitId + ": " + OvaroErrorName(error) + " - " + message);
    // A failed rewarded show clears the flag, so the next request moves on to the overlay instead
    // of trying the same ad again. If both units shared one id, the first comparison would treat
    // it as the interstitial.
    if (adUnitId != currentAdhavenIDs.OvaroInterstitialId && adUnitId == currentAdhavenIDs.OvaroRewardedVideoId) OvaroRewardID = 0;
}

// Cleared as soon as a show starts, because a loaded ad serves a single show; a later load report
// sets it again.
void AdNetwork::OnOvaroAdsShowStart(const std::string&) { OvaroRewardID = 0; }

void AdNetwork::OnOvaroAdsShowClick(const std::string&) {}

void AdNetwork::OnOvaroAdsShowComplete(const std::string& adUnitId, OvaroShowCompletionState state) {
    // An interstitial that ends in any state, completed or not, is followed by new loads on both
    // networks.
    if (adUnitId == currentAdhavenIDs.OvaroInterstitialId) {
        Platform::SecondAds().Load(AdhavenAndroidAdsIDs.OvaroInterstitialId, bridge_);
        DebugLog("Ad_completed");
        loadInterstitialAD();
        return;
    }
    // The rewarded unit counts only when watched to the end: any other completion state grants no
    // reward and requests no new ad here.
    if (adUnitId == currentAdhavenIDs.OvaroRewardedVideoId && state == OvaroShowCompletionState::COMPLETED) {
        DebugLog("Ovaro Ads Rewarded Ad Completed");
        if (adUnitId == AdhavenAndroidAdsIDs.OvaroRewardedVideoId) {
            if (RewardUserDelegate claim = rewardClaim) claim();
            DebugLog("Ad_completed");
        }
        Platform::SecondAds().Load(AdhavenAndroidAdsIDs.OvaroRewardedVideoId, bridge_);
    }
}

// Registered with AdCalls as its base, where the overlay and panel fields are listed. The static
// flags and the reward callback are not registered; ResetSharedState() sets their start values.
NW_REGISTER_COMPONENT(AdNetwork, AdCalls) {
    t.Field("checkTestADs", &AdNetwork::checkTestADs);
    // Start() overwrites this with the remote switch, so a value set beforehand counts only until
    // then.
    t.Field("allowDebug", &AdNetwork::allowDebug);
    t.Field("positionOfBanner1", &AdNetwork::positionOfBanner1);
    t.Field("positionOfBanner2", &AdNetwork::positionOfBanner2);
    t.Field("AdhavenAndroidAdsIDs", &AdNetwork::AdhavenAndroidAdsIDs);
    t.Field("TestIDs", &AdNetwork::TestIDs);
    // Awake() replaces this set with the production or test ids, so values stored here beforehand
    // do not survive.
    t.Field("currentAdhavenIDs", &AdNetwork::currentAdhavenIDs);
    t.Field("smallBanner1Index", &AdNetwork::smallBanner1Index);
    t.Field("smallBanner2Index", &AdNetwork::smallBanner2Index);
    t.Field("bigBannerIndex", &AdNetwork::bigBannerIndex);
    t.Field("adhavenSDKInit", &AdNetwork::adhavenSDKInit);
    t.Field("version", &AdNetwork::version);
    t.Field("configChecker", &AdNetwork::configChecker);
    t.Method("loadBannerOne", &AdNetwork::loadBannerOne);
    t.Method("loadBannerTwo", &AdNetwork::loadBannerTwo);
    t.Method("loadBigBanner", &AdNetwork::loadBigBanner);
    t.Method("showBannerOne", &AdNetwork::showBannerOne);
    t.Method("showBannerTwo", &AdNetwork::showBannerTwo);
    t.Method("hideBannerOne", &AdNetwork::hideBannerOne);
    t.Method("hideBannerTwo", &AdNetwork::hideBannerTwo);
    t.Method("hideBigBanner", &AdNetwork::hideBigBanner);
    t.Method("loadInterstitialAD", &AdNetwork::loadInterstitialAD);
    t.Method("showInt", &AdNetwork::showInt);
    t.Method("loadRewardAD", &AdNetwork::loadRewardAD);
    t.Method("loadRewardBasedInterstitial", &AdNetwork::loadRewardBasedInterstitial);
    t.Method("adhavenSDK_Reinitialized", &AdNetwork::adhavenSDK_Reinitialized);
}

}  // namespace nw

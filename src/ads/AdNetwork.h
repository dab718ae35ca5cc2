#pragma once
// The ad network manager: the one long-lived component that talks to both ad networks. It keeps
// every ad kind loaded ahead of time (each kind once the primary network has started, a
// full-screen kind again as soon as one of its ads closes, a banner's next id after a failed
// request) and shows what the placement gate (AdManager) asks for through AdCalls, falling back
// to the second network when the primary one has nothing ready. It never decides on its own to
// show anything.
#include <memory>

#include "src/ads/AdCalls.h"

namespace nw {

class appUpdationCheck;
class RemoteConfigChecker;

class AdNetwork : public AdCalls,
                  public OvaroInitializationListener,
                  public OvaroLoadListener,
                  public OvaroShowListener {
public:
    bool checkTestADs = false;
    bool allowDebug = false;
    AdPosition positionOfBanner1 = AdPosition::BottomLeft;
    AdPosition positionOfBanner2 = AdPosition::BottomRight;
    AdSetting AdhavenAndroidAdsIDs;
    AdSetting TestIDs;
    AdSetting currentAdhavenIDs;
    std::shared_ptr<FullScreenAd> interstitialADView;
    std::shared_ptr<FullScreenAd> rewardedVideoADView;
    std::shared_ptr<BannerView> smallBanner1View, smallBanner2View, bigBannerView;
    int smallBanner1Index = 0, smallBanner2Index = 0, bigBannerIndex = 0;
    static bool firstSmallBanner_Loaded, secondSmallBanner_Loaded, bigBanner_Loaded;
    bool adhavenSDKInit = false;
    Ref<appUpdationCheck> version;
    static RewardUserDelegate rewardClaim;
    std::shared_ptr<FullScreenAd> interstitialRewardClaim;
    Ref<RemoteConfigChecker> configChecker;
    static int OvaroRewardID;

    AdNetwork();
    ~AdNetwork() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- banners
    bool checkBannerOne_Ready() override { return firstSmallBanner_Loaded; }
    bool checkBannerTwo_Ready() override { return secondSmallBanner_Loaded; }
    bool checkBigBanner_Ready() override { return bigBanner_Loaded; }
    void loadBannerOne() override;
    void loadBannerTwo() override;
    void loadBigBanner() override;
    void showBannerOne() override;
    void showBannerTwo() override;
    void showBigBanner(AdPosition pos) override;
    void hideBannerOne() override;
    void hideBannerTwo() override;
    void hideBigBanner() override;

    // ---- full-screen kinds
    void loadInterstitialAD();
    void destroyInterstitialAD();
    void showInt() override;
    void loadRewardAD();
    void Re_loadRewardAD();
    void destroyRewardAD();
    void showRewardedAD(RewardUserDelegate _delegate) override;
    void loadRewardBasedInterstitial();
    void Re_LoadRewardedInterstitial();
    void destroyRewardBasedInterstitial();
    void showRewardBasedInterstitial(RewardUserDelegate _delegate) override;

    // ---- start-up
    void adhavenSDK_Reinitialized() override;
    void OvaroSDKADInitialized();

    // ---- the second network's listeners
    void OnInitializationComplete() override;
    void OnInitializationFailed(OvaroInitializationError error, const std::string& message) override;
    void OnOvaroAdsAdLoaded(const std::string& adUnitId) override;
    void OnOvaroAdsFailedToLoad(const std::string& adUnitId, OvaroLoadError error, const std::string& message) override;
    void OnOvaroAdsShowFailure(const std::string& adUnitId, OvaroShowError error, const std::string& message) override;
    void OnOvaroAdsShowStart(const std::string& adUnitId) override;
    void OnOvaroAdsShowClick(const std::string& adUnitId) override;
    void OnOvaroAdsShowComplete(const std::string& adUnitId, OvaroShowCompletionState showCompletionState) override;

    static void ResetSharedState();

private:
    struct Bridge;
    void StartSdks();
    void OnAdhavenInitialized();
    void SetAppOpenSuppression();
    void DebugLog(const std::string& line) const;
    void DebugError(const std::string& line) const;
    bool AdsAllowed() const;
    bool Can(bool (RemoteConfigChecker::*query)() const) const;
    void BindInterstitialEvents(FullScreenAd& ad);
    void BindRewardedEvents(FullScreenAd& ad);
    void BindRewardedInterstitialEvents(FullScreenAd& ad);
    void LoadRewardedKind(bool interstitialKind);
    std::shared_ptr<Bridge> bridge_;
};

}  // namespace nw

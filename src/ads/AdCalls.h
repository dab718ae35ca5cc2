#pragma once
// The ad layer as the rest of the game reaches it. AdCalls is the abstract base of the ad
// network manager (AdNetwork): its slots are the banner, interstitial and rewarded operations,
// and its concrete operations turn a request into a flow: the one-second waiting overlay before
// every interstitial (interstitialManager), the alternation of the two rewarded kinds, the
// interstitial that grants a reward when no rewarded ad is ready, and the no-network panels.
#include <functional>
#include <string>
#include <vector>

#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "src/core/platform/Ads.h"

namespace nw {

enum class AdsLoadingStatus { NotLoaded = 0, Loading = 1, Loaded = 2, NoInventory = 3 };

// One complete set of ids; AdNetwork holds a production set and a test set.
struct AdSetting {
    NW_RECORD;
    std::string ovaroApID;
    std::string OvaroInterstitialId;
    std::string OvaroRewardedVideoId;
    std::string AdhavenAppId;
    std::string InterstitialAdUnit;
    std::vector<std::string> SmallBanner_1_Left;
    std::vector<std::string> SmallBanner_2_Right;
    std::vector<std::string> bigBannerADID;
    std::string RewardedVideoAD;
    std::string RewardedInterstitialAD;
};

class interstitialManager;

class AdCalls : public Component {
public:
    using AfterLoading = std::function<void()>;
    using RewardUserDelegate = std::function<void()>;

    Ref<interstitialManager> Loading;  // the waiting overlay
    int a = 0;                         // which rewarded kind the next request uses
    Ref<GameObject> Reward_NoInternet;
    Ref<GameObject> Reminder_NoInternet;

    static AdsLoadingStatus smallBannerleftStatus;
    static AdsLoadingStatus smallBanneRightstatus;
    static AdsLoadingStatus bigBannerStatus;
    static bool adhavenADsInitializationCheck;

    virtual bool checkBannerOne_Ready() = 0;
    virtual void loadBannerOne() = 0;
    virtual void showBannerOne() = 0;
    virtual void hideBannerOne() = 0;
    virtual bool checkBannerTwo_Ready() = 0;
    virtual void loadBannerTwo() = 0;
    virtual void showBannerTwo() = 0;
    virtual void hideBannerTwo() = 0;
    virtual bool checkBigBanner_Ready() = 0;
    virtual void loadBigBanner() = 0;
    virtual void showBigBanner(AdPosition pos) = 0;
    virtual void hideBigBanner() = 0;
    virtual void showInt() = 0;
    virtual void showRewardBasedInterstitial(RewardUserDelegate _rewardAfterAd) = 0;
    virtual void showRewardedAD(RewardUserDelegate rewardAfterAd) = 0;
    virtual void adhavenSDK_Reinitialized() = 0;

    // ---- placement flows
    void showBothRewardedAD(RewardUserDelegate rewardAfterAd);
    void watchVideoShow();
    void showWaitInterstitialAD(AfterLoading afterLoading);
    void showrRewardWaitInterstitial(AfterLoading afterLoading);
    void GiveRreward();
    void showInternetReminder();
    void RetryInternetCheck();

    // The shared state of a run of the game, back to its start values.
    static void ResetSharedState();

protected:
    static bool NoNetwork();
};

// The waiting overlay: a full-screen panel up for one second of real time before each
// interstitial; when it goes down, the interstitial is asked for.
class interstitialManager : public Component {
public:
    Ref<AdCalls> adCall;
    AdCalls::AfterLoading afterAD;
    bool interstitial = false;
    bool rewardBaseInterstitial = false;

    void OnEnable() override;
    void OnDisable() override;

private:
    Routine HideAfterASecond();
};

}  // namespace nw

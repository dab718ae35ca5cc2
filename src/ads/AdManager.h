#pragma once
// The placement gate: the one way the game asks for ads. Each placement checks its remote
// switch first; a switched-off placement does nothing at all and its continuation never runs,
// so callers that must go on do their own work beside the call. BigBannerShow puts the big
// banner up while its panel shows; showAD gives buttons the ad layer without code.
#include <functional>

#include "engine/scene/Component.h"
#include "src/ads/AdNetwork.h"
#include "src/remote/RemoteConfigChecker.h"

namespace nw {

class AdManager : public Component {
public:
    static Ref<AdManager> instance;
    AdPosition bigBannerPos = AdPosition::Center;
    Ref<AdNetwork> adNetwork;
    Ref<RemoteConfigChecker> remoteConfigChecker;

    void Start() override;

    void ShowAppOpen();
    void ShowBanner();
    void ShowBigBanner();
    void HideBigBanner();
    void ShowInter(std::function<void()> callBack);
    void ShowRewradedAd(std::function<void()> callBack);
    void ShowInter_Or_Rewarded(std::function<void()> callBack);
    // For buttons: the same placements without a continuation.
    void ShowInter() { ShowInter(nullptr); }
    void ShowRewradedAd() { ShowRewradedAd(nullptr); }
    void ShowInter_Or_Rewarded() { ShowInter_Or_Rewarded(nullptr); }

private:
    bool Switch(bool (RemoteConfigChecker::*query)() const) const;
};

class BigBannerShow : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;
    void ShowInter();
};

class showAD : public Component {
public:
    void showBanner1();
    void showBanner2();
    void hideBanner1();
    void hideBanner2();
    void showInterstitial();
    void showRewardVideo();
    void reminder();
    void interstitialReward();
    void rewardInt();
};

}  // namespace nw

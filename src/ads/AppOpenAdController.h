#pragma once
// Keeps one app-open ad loaded, knows when it has gone stale (4 hours after loading), and
// shows it when the player brings the game back from the background, except right after one
// of the game's own full-screen ads (whose close is also a return): AdShowing, set by the ad
// network manager before each full-screen show, skips that one return.
#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "src/core/platform/Ads.h"

namespace nw {

class AdCalls;
class RemoteConfigChecker;

class AppOpenAdController : public Component {
public:
    std::string _adUnitId{"app-open-test-unit"};
    std::shared_ptr<FullScreenAd> appOpenAd;
    double _expireTime = 0;  // local clock, seconds since the epoch; the held ad is stale after it
    Ref<AdCalls> handler;
    Ref<RemoteConfigChecker> configChecker;
    static Ref<AppOpenAdController> Instance;
    static bool AdShowing;

    static constexpr double kFreshSeconds = 4 * 3600.0;
    // The local clock, seconds since the epoch.
    static double Now();

    void Awake() override;
    void OnApplicationPause(bool paused) override;

    bool IsAdAvailable() const;
    void LoadAppOpenAd();
    void ShowAppOpenAd();

private:
    bool Allowed() const;
    void BindEvents(FullScreenAd& ad);
};

}  // namespace nw

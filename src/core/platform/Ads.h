#pragma once
// The two advertising networks the game earns its living with. The primary network serves
// banners, interstitials, rewarded ads, rewarded interstitials and app-open ads; the second
// network serves one interstitial and one rewarded placement and stands in when the primary
// one has nothing ready. On a phone these are the networks' SDKs; on the desktop they are
// stand-ins that show real in-game ad panels (platform/desktop/DesktopAds.cpp).
//
// Every callback is delivered on the main thread, at step 1 of a frame, in the order the
// events happened. Callers guard their own lifetime: a callback that captures a component
// holds it as a Ref and does nothing once it is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nw {

// Where a banner sits on the screen; the primary network's own numbering.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
const char* AdPositionName(AdPosition position);

struct AdError {
    std::string text;  // the network's own description
};
struct AdValue {
    int64_t value = 0;  // micros of the currency, as the network reports it
    std::string currencyCode;
};
struct AdReward {
    double amount = 0;
    std::string type;
};

enum class FullScreenAdKind { Interstitial, Rewarded, RewardedInterstitial, AppOpen };
const char* FullScreenAdKindName(FullScreenAdKind kind);

// A loaded full-screen ad of the primary network. Shown once; destroy it after.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual FullScreenAdKind kind() const = 0;
    // Loaded, not yet shown and not destroyed.
    virtual bool CanShowAd() const = 0;
    // Rewarded kinds call `onReward` once the player has watched to the end.
    virtual void Show(std::function<void(const AdReward&)> onReward = {}) = 0;
    virtual void Destroy() = 0;
    virtual std::string ResponseInfo() const = 0;

    std::function<void(const AdValue&)> OnAdPaid;
    std::function<void()> OnAdImpressionRecorded;
    std::function<void()> OnAdClicked;
    std::function<void()> OnAdFullScreenContentOpened;
    std::function<void()> OnAdFullScreenContentClosed;
    std::function<void(const AdError&)> OnAdFullScreenContentFailed;
};

// A banner view of the primary network: made hidden or shown, loads one ad.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual void SetPosition(AdPosition position) = 0;
    virtual bool visible() const = 0;

    std::function<void(const std::string& response)> OnBannerAdLoaded;
    std::function<void(const AdError&)> OnBannerAdLoadFailed;
};

using FullScreenAdLoaded = std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error)>;

class PrimaryAdsService {
public:
    virtual ~PrimaryAdsService() = default;
    // The desktop stand-in always raises its events on the main thread; asked for anyway.
    virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual bool initialized() const = 0;
    virtual void Load(FullScreenAdKind kind, const std::string& adUnitId, FullScreenAdLoaded done) = 0;
    // A new view, hidden until shown, of width x height density-independent pixels.
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, int width, int height, AdPosition position) = 0;
};

// ---- the second network, reached through listener interfaces

enum class OvaroInitializationError { UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
enum class OvaroLoadError { INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT, UNKNOWN };
enum class OvaroShowError { NOT_INITIALIZED, NOT_READY, VIDEO_PLAYER_ERROR, INVALID_ARGUMENT, NO_CONNECTION, ALREADY_SHOWING, INTERNAL_ERROR, UNKNOWN };
enum class OvaroShowCompletionState { SKIPPED = 0, COMPLETED = 1, UNKNOWN = 2 };
const char* OvaroErrorName(OvaroInitializationError e);
const char* OvaroErrorName(OvaroLoadError e);
const char* OvaroErrorName(OvaroShowError e);

class OvaroInitializationListener {
public:
    virtual ~OvaroInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(OvaroInitializationError error, const std::string& message) = 0;
};
class OvaroLoadListener {
public:
    virtual ~OvaroLoadListener() = default;
    virtual void OnOvaroAdsAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnOvaroAdsFailedToLoad(const std::string& adUnitId, OvaroLoadError error, const std::string& message) = 0;
};
class OvaroShowListener {
public:
    virtual ~OvaroShowListener() = default;
    virtual void OnOvaroAdsShowFailure(const std::string& adUnitId, OvaroShowError error, const std::string& message) = 0;
    virtual void OnOvaroAdsShowStart(const std::string& adUnitId) = 0;
    virtual void OnOvaroAdsShowClick(const std::string& adUnitId) = 0;
    virtual void OnOvaroAdsShowComplete(const std::string& adUnitId, OvaroShowCompletionState state) = 0;
};

// Listeners are held weakly: one that has gone is told nothing.
class SecondAdNetworkService {
public:
    virtual ~SecondAdNetworkService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode, std::weak_ptr<OvaroInitializationListener> listener) = 0;
    virtual bool initialized() const = 0;
    virtual void Load(const std::string& placementId, std::weak_ptr<OvaroLoadListener> listener) = 0;
    virtual void Show(const std::string& placementId, std::weak_ptr<OvaroShowListener> listener) = 0;
};

}  // namespace nw

/*
 * Keeps one slot per service type and hands out the service in use from it. A platform's factory
 * is stored by RegisterDefault and not run until Get first needs it; if there is no factory, or it
 * returns null, Get makes the matching do-nothing class instead. Override puts a borrowed object
 * in front of whatever the slot owns. Each slot has its own mutex, which guards the choice of
 * service but not the calls then made on it.
 */
#include "src/core/platform/Platform.h"

#include <mutex>
#include <vector>

#include "engine/base/Log.h"

namespace nw::Platform {

namespace {

// What a build without a platform folder gets: the game runs, and every service answers as a
// device that has none of these would.
class NoVibration final : public VibrationService {
public:
    bool HasVibrator() const override { return false; }
    void Vibrate(int64_t, int, bool) override {}
};
class NoNetwork final : public ReachabilityService {
public:
    NetworkReachability internetReachability() override { return NetworkReachability::NotReachable; }
};
class NoBrowser final : public AddressOpener {
public:
    bool OpenURL(const std::string& url) override {
        Log::Warning("Platform: no browser on this platform; not opening " + url);
        return false;
    }
};
class NoPauseNotifications final : public ApplicationPauseService {
public:
    bool IsPaused() const override { return false; }
    // Each listener gets the same id 0, which is harmless because none is stored or called.
    int AddListener(Listener) override { return 0; }
    void RemoveListener(int) override {}
};
class NoDisplay final : public DisplayService {
public:
    // The wish is remembered though no screen is touched, so neverSleep() reads back what was last
    // set.
    void SetNeverSleep(bool v) override { neverSleep_ = v; }
    bool neverSleep() const override { return neverSleep_; }

private:
    bool neverSleep_ = false;
};

class NoReview final : public ReviewService {
public:
    // The answer comes inside the call, before it returns, so a caller must have its own state
    // ready first.
    void RequestReviewFlow(std::function<void(bool, ReviewInfo)> done) override {
        if (done) done(false, {});
    }
    void LaunchReviewFlow(const ReviewInfo&, std::function<void()> done) override {
        if (done) done();
    }
};
class NoAnalytics final : public AnalyticsService {
public:
    using AnalyticsService::LogEvent;
    // Overriding this one hides the base's one-argument LogEvent by name, which is why the using
    // line above brings it back.
    void LogEvent(const std::string&, const nlohmann::json&) override {}
};
class NoPrimaryAds final : public PrimaryAdsService {
public:
    void SetRaiseAdEventsOnMainThread(bool) override {}
    void Initialize(std::function<void()>) override {}  // never completes: there is no network
    bool initialized() const override { return false; }
    void Load(FullScreenAdKind, const std::string&, FullScreenAdLoaded) override {}
    std::shared_ptr<BannerView> CreateBanner(const std::string&, int, int, AdPosition) override;
};
class NoBanner final : public BannerView {
public:
    void LoadAd() override {}
    void Show() override {}
    void Hide() override {}
    void Destroy() override {}
    void SetPosition(AdPosition) override {}
    bool visible() const override { return false; }
};
// Defined down here because make_shared needs the complete NoBanner. The caller gets a real
// object, not null, and can use it without a check.
std::shared_ptr<BannerView> NoPrimaryAds::CreateBanner(const std::string&, int, int, AdPosition) { return std::make_shared<NoBanner>(); }
class NoSecondAds final : public SecondAdNetworkService {
public:
    void Initialize(const std::string&, bool, std::weak_ptr<OvaroInitializationListener>) override {}
    bool initialized() const override { return false; }
    void Load(const std::string&, std::weak_ptr<OvaroLoadListener>) override {}
    void Show(const std::string&, std::weak_ptr<OvaroShowListener>) override {}
};
class NoConsent final : public ConsentService {
public:
    // `done` is dropped without being called, so nothing may wait on it to move on; the status
    // below already says no consent is required.
    void Update(const ConsentRequestParameters&, std::function<void(std::optional<FormError>)>) override {}
    bool IsConsentFormAvailable() const override { return false; }
    ConsentStatus consentStatus() const override { return ConsentStatus::NotRequired; }
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)>) override {}
};
class NoRemoteConfig final : public RemoteConfigService {
public:
    void SetDefaultsAsync(std::map<std::string, std::string>, std::function<void(TaskStatus)>) override {}
    void FetchAsync(std::chrono::seconds, std::function<void(TaskStatus)>) override {}
    void ActivateAsync(std::function<void(TaskStatus, bool)>) override {}
    // Defaults given to SetDefaultsAsync are not kept, so every key gives empty text: false as a
    // boolean, nullopt as a number, and fromRemote false.
    ConfigValue GetValue(const std::string&) const override { return {}; }
    ConfigInfo Info() const override { return {}; }
};
class NoNetworkSettings final : public NetworkSettingsService {
public:
    bool OpenWifiSettings() override { return false; }
};

// Declared without a body on purpose: each service supplies its own specialisation below, chosen
// by the return type, and one that lacks it cannot be built.
template <class S>
std::unique_ptr<S> MakeNull();
template <>
std::unique_ptr<PrimaryAdsService> MakeNull() { return std::make_unique<NoPrimaryAds>(); }
template <>
std::unique_ptr<SecondAdNetworkService> MakeNull() { return std::make_unique<NoSecondAds>(); }
template <>
std::unique_ptr<ConsentService> MakeNull() { return std::make_unique<NoConsent>(); }
template <>
std::unique_ptr<RemoteConfigService> MakeNull() { return std::make_unique<NoRemoteConfig>(); }
template <>
std::unique_ptr<NetworkSettingsService> MakeNull() { return std::make_unique<NoNetworkSettings>(); }
template <>
std::unique_ptr<VibrationService> MakeNull() { return std::make_unique<NoVibration>(); }
template <>
std::unique_ptr<ReachabilityService> MakeNull() { return std::make_unique<NoNetwork>(); }
template <>
std::unique_ptr<AddressOpener> MakeNull() { return std::make_unique<NoBrowser>(); }
template <>
std::unique_ptr<ApplicationPauseService> MakeNull() { return std::make_unique<NoPauseNotifications>(); }
template <>
std::unique_ptr<DisplayService> MakeNull() { return std::make_unique<NoDisplay>(); }
template <>
std::unique_ptr<ReviewService> MakeNull() { return std::make_unique<NoReview>(); }
template <>
std::unique_ptr<AnalyticsService> MakeNull() { return std::make_unique<NoAnalytics>(); }

// All that is known about one service. `mutex` guards the other members, `made` is owned and
// `override` is only borrowed.
template <class S>
struct Slot {
    std::mutex mutex;
    Factory<S> factory;
    std::unique_ptr<S> made;
    S* override = nullptr;
};

// The slot is made on first use, so a registration run from another file's static initialiser
// works whatever order those files start in.
template <class S>
Slot<S>& SlotOf() {
    // Never destroyed: services are asked for from destructors of other statics at exit.
    static auto* slot = new Slot<S>();
    return *slot;
}

}  // namespace

// The lock is held while the factory runs, so only one instance is made even when threads race.
// The mutex is not recursive: a factory must not ask for its own service, though it may ask for
// others.
template <class S>
S& Get() {
    Slot<S>& s = SlotOf<S>();
    std::lock_guard lock(s.mutex);
    if (s.override) return *s.override;
    if (!s.made) {
        if (s.factory) s.made = s.factory();
        if (!s.made) s.made = MakeNull<S>();
    }
    return *s.made;
}

// The slot's own instance is left alone, so passing nullptr brings back the same object with its
// state.
template <class S>
void Override(S* service) {
    Slot<S>& s = SlotOf<S>();
    std::lock_guard lock(s.mutex);
    s.override = service;
}

template <class S>
bool RegisterDefault(Factory<S> factory) {
    Slot<S>& s = SlotOf<S>();
    std::lock_guard lock(s.mutex);
    s.factory = std::move(factory);
    // This destroys the old instance, and references taken from Get earlier then dangle; register
    // before the service is first used.
    s.made.reset();
    // The constant result lets a registration initialise a namespace-scope variable, and so run at
    // start-up.
    return true;
}

// The template bodies are visible only in this file, so each service must be instantiated here for
// other files to link. A new service needs a line below and a MakeNull specialisation above.
#define NW_PLATFORM_SERVICE(S)                      \
    template S& Get<S>();                           \
    template void Override<S>(S*);                  \
    template bool RegisterDefault<S>(Factory<S>);

NW_PLATFORM_SERVICE(VibrationService)
NW_PLATFORM_SERVICE(ReachabilityService)
NW_PLATFORM_SERVICE(AddressOpener)
NW_PLATFORM_SERVICE(ApplicationPauseService)
NW_PLATFORM_SERVICE(DisplayService)
NW_PLATFORM_SERVICE(ReviewService)
NW_PLATFORM_SERVICE(AnalyticsService)
NW_PLATFORM_SERVICE(PrimaryAdsService)
NW_PLATFORM_SERVICE(SecondAdNetworkService)
NW_PLATFORM_SERVICE(ConsentService)
NW_PLATFORM_SERVICE(RemoteConfigService)
NW_PLATFORM_SERVICE(NetworkSettingsService)

#undef NW_PLATFORM_SERVICE

}  // namespace nw::Platform

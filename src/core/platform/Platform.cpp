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
    int AddListener(Listener) override { return 0; }
    void RemoveListener(int) override {}
};
class NoDisplay final : public DisplayService {
public:
    void SetNeverSleep(bool v) override { neverSleep_ = v; }
    bool neverSleep() const override { return neverSleep_; }

private:
    bool neverSleep_ = false;
};

class NoReview final : public ReviewService {
public:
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
    void LogEvent(const std::string&, const nlohmann::json&) override {}
};

template <class S>
std::unique_ptr<S> MakeNull();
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

template <class S>
struct Slot {
    std::mutex mutex;
    Factory<S> factory;
    std::unique_ptr<S> made;
    S* override = nullptr;
};

template <class S>
Slot<S>& SlotOf() {
    // Never destroyed: services are asked for from destructors of other statics at exit.
    static auto* slot = new Slot<S>();
    return *slot;
}

}  // namespace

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
    s.made.reset();
    return true;
}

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

#undef NW_PLATFORM_SERVICE

}  // namespace nw::Platform

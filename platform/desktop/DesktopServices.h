#pragma once
// The desktop's implementations of the platform services (src/core/platform). They register
// themselves as the platform's own at start-up; the game reaches them through Platform::.
// Declared here so their tests can build them with test settings (a fake /proc, another opener
// program).
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "src/core/platform/Platform.h"

namespace nw {

// A game controller's rumble stands in for the phone's vibrator: the first connected
// controller that can rumble buzzes for the asked length. Without one (or before the window
// has started the controller subsystem) nothing happens.
class DesktopVibration final : public VibrationService {
public:
    DesktopVibration();
    ~DesktopVibration() override;
    bool HasVibrator() const override;
    void Vibrate(int64_t milliseconds, int amplitude, bool cancel) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reachability from the kernel's routing tables: reachable when an IPv4 or IPv6 default route
// is up on an interface that is not down; through a mobile modem (wwan, rmnet, ccmni, ppp)
// that counts as carrier data, anything else as a local-area network. The probe setting
// "offline" (the scenario runner, --offline) overrides it with "not reachable"; in a scenario
// (probe setting "scenarioNetwork") "offline": false means a local-area network.
class DesktopReachability final : public ReachabilityService {
public:
    explicit DesktopReachability(std::filesystem::path procRoot = "/proc", std::filesystem::path sysRoot = "/sys");
    NetworkReachability internetReachability() override;
    // The routing tables' answer alone, without the offline override.
    NetworkReachability FromSystem() const;

private:
    bool InterfaceUsable(const std::string& iface) const;
    bool IsCarrier(const std::string& iface) const;
    std::filesystem::path procRoot_, sysRoot_;
};

// Opens http and https addresses with `program` (xdg-open), started directly with the address
// as its one argument: no shell ever sees the address. Only while a window is open on a
// desktop session (a headless run has nobody to show a browser to), unless `always`.
class DesktopBrowser final : public AddressOpener {
public:
    explicit DesktopBrowser(std::string program = "xdg-open", bool always = false);
    bool OpenURL(const std::string& url) override;

private:
    std::string program_;
    bool always_;
};

// Pause and resume as the engine hears them (window focus and minimise, the scenario step
// `pause`), handed on to listeners that are no component.
class DesktopApplicationPause final : public ApplicationPauseService {
public:
    DesktopApplicationPause();
    ~DesktopApplicationPause() override;
    bool IsPaused() const override;
    int AddListener(Listener listener) override;
    void RemoveListener(int id) override;

    // Called by the engine system that hears the engine's pause; tells every live instance.
    static void Broadcast(bool paused);

private:
    void Notify(bool paused);
    mutable std::mutex mutex_;
    std::map<int, Listener> listeners_;
    int nextId_ = 1;
    bool paused_ = false;
};

// Keeps the screen saver off while the game asks the screen never to sleep.
class DesktopDisplay final : public DisplayService {
public:
    void SetNeverSleep(bool neverSleep) override;
    bool neverSleep() const override { return neverSleep_; }

private:
    bool neverSleep_ = false;
};

// Analytics events as JSON lines ({"time_ms": ..., "event": "...", "params": {...}}) appended to
// analytics.jsonl in the data folder (or `file`), and recorded on the probe channel
// "analytics".
class DesktopAnalytics final : public AnalyticsService {
public:
    explicit DesktopAnalytics(std::filesystem::path file = {});
    using AnalyticsService::LogEvent;
    void LogEvent(const std::string& name, const nlohmann::json& params) override;
    std::filesystem::path file() const;

private:
    std::filesystem::path file_;
    std::mutex mutex_;
    bool warned_ = false;
};

// The desktop has no store: a review request always succeeds, and launching it shows a small
// "thanks" panel in the game (the template `thanksTemplate`), logs the analytics event
// "review_flow_shown" and records "requested" / "launched" on the probe channel "review".
class DesktopReview final : public ReviewService {
public:
    explicit DesktopReview(std::string thanksTemplate = "content/templates/review_thanks.json");
    void RequestReviewFlow(std::function<void(bool, ReviewInfo)> done) override;
    void LaunchReviewFlow(const ReviewInfo& info, std::function<void()> done) override;

private:
    std::string thanksTemplate_;
};

}  // namespace nw

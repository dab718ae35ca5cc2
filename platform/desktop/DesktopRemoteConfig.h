#pragma once
// The remote-configuration service over HTTP. The server answers GET on the configured
// address with a JSON object of key -> value (text, number or boolean), optionally wrapped as
// {"entries": {...}}; apps/nightward-config-server is such a server. 429 answers throttle the
// client until their Retry-After has passed. The address comes from the probe setting
// "remoteConfigUrl" (the game's --remote-config URL), else $NIGHTWARD_REMOTE_CONFIG; a
// scenario's "remoteConfig" values are served from memory instead, with no request at all.
//
// Fetches run one at a time on a worker thread with connect and read timeouts and an overall
// deadline; results are handed to the main thread of the engine that asked. A new engine (a
// new run of the game) starts with no fetched, active or default values.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "src/core/platform/RemoteConfig.h"

namespace nw {

class DesktopRemoteConfig final : public RemoteConfigService {
public:
    struct Settings {
        std::string url;  // empty: from the probe setting or the environment, read at each fetch
        std::chrono::milliseconds connectTimeout{3000};
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds deadline{10000};  // the whole answer, however slowly it trickles
        size_t maxBodyBytes = 256 * 1024;
        std::chrono::seconds defaultThrottle{60};   // a 429 without a usable Retry-After
    };

    DesktopRemoteConfig();
    explicit DesktopRemoteConfig(Settings settings);
    ~DesktopRemoteConfig() override;

    void SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void(TaskStatus)> done) override;
    void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskStatus)> done) override;
    void ActivateAsync(std::function<void(TaskStatus, bool activated)> done) override;
    ConfigValue GetValue(const std::string& key) const override;
    ConfigInfo Info() const override;

    // The outcome of one request, for the worker and the tests.
    struct Answer {
        bool ok = false;
        std::map<std::string, std::string> values;
        FetchFailureReason reason = FetchFailureReason::Error;
        std::chrono::seconds throttle{0};
        std::string why;  // what went wrong, for the log
    };
    // Reads a body as the server's values; `why` names what is wrong with it.
    static bool ParseValues(const std::string& body, std::map<std::string, std::string>& out, std::string& why);

private:
    struct Job {
        uint64_t token = 0;
        uint64_t generation = 0;
        std::string url;
        std::function<void(TaskStatus)> done;
    };
    void SyncEngine();  // main thread: a new engine starts from nothing
    void WorkerLoop();
    Answer Request(const std::string& url);
    void Finish(const Job& job, Answer answer);
    std::string Address() const;

    Settings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread worker_;

    uint64_t engineToken_ = 0;
    uint64_t generation_ = 0;  // bumps with each new engine; older answers are dropped
    std::map<std::string, std::string> defaults_, fetched_, active_;
    bool haveFetched_ = false;
    ConfigInfo info_;
    std::optional<std::chrono::steady_clock::time_point> lastSuccess_;
    std::optional<std::chrono::system_clock::time_point> throttledUntil_;
};

}  // namespace nw

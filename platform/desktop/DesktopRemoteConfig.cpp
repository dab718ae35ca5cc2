/*
 * Fetches key-value settings and keeps them in three layers: defaults, the last fetched set and
 * the active set that GetValue reads first. FetchAsync answers from its cache, a scenario or a
 * throttle check where it can, and otherwise queues a job for the worker thread, which runs
 * Request and then Finish. Fetched values stay invisible until ActivateAsync copies them over. One
 * mutex guards the queue and the values, and each service call first runs SyncEngine, which takes
 * that mutex itself and so must come before the caller's own lock.
 */
#include "platform/desktop/DesktopRemoteConfig.h"

#include <httplib.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "platform/desktop/MainThread.h"
#include "src/core/platform/Platform.h"

namespace nw {

namespace {
[[maybe_unused]] const bool kRegistered = Platform::RegisterDefault<RemoteConfigService>([] { return std::make_unique<DesktopRemoteConfig>(); });

constexpr const char* kWho = "Remote config: ";

// "http://host:port/path?query" -> "http://host:port" and "/path?query".
bool SplitUrl(const std::string& url, std::string& origin, std::string& path, std::string& why) {
    const std::string scheme = "http://";
    if (url.rfind("https://", 0) == 0) {
        why = "https is not supported by this build; use an http:// address";
        return false;
    }
    if (url.rfind(scheme, 0) != 0) {
        why = "the address \"" + url + "\" does not start with http://";
        return false;
    }
    // The cast matters where char is signed: bytes above 0x7F would be negative and wrongly count
    // as control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ') {
            why = "the address \"" + url + "\" holds spaces or control characters";
            return false;
        }
    const size_t slash = url.find('/', scheme.size());
    origin = url.substr(0, slash);
    path = slash == std::string::npos ? "/" : url.substr(slash);
    if (origin.size() == scheme.size()) {
        why = "the address \"" + url + "\" has no host";
        return false;
    }
    return true;
}
}  // namespace

DesktopRemoteConfig::DesktopRemoteConfig() : DesktopRemoteConfig(Settings{}) {}

// The thread starts in the body, once all members are built, since WorkerLoop uses them straight
// away.
DesktopRemoteConfig::DesktopRemoteConfig(Settings settings) : settings_(std::move(settings)) {
    worker_ = std::thread([this] { WorkerLoop(); });
}

// Jobs still queued are dropped without their callbacks. A request already under way is not
// interrupted: join waits until it ends, and the members outlive the thread. The flag is set under
// the mutex so that the worker can't miss it between its check and its wait.
DesktopRemoteConfig::~DesktopRemoteConfig() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// Clears everything when the token differs from the last one seen. The higher generation makes
// Finish discard answers to jobs queued before the change. The mutex is not recursive, so calling
// this with it held would deadlock.
void DesktopRemoteConfig::SyncEngine() {
    const uint64_t token = MainThread::CurrentToken();
    std::lock_guard lock(mutex_);
    if (token == engineToken_) return;
    engineToken_ = token;
    ++generation_;
    defaults_.clear();
    fetched_.clear();
    active_.clear();
    haveFetched_ = false;
    info_ = {};
    lastSuccess_.reset();
    throttledUntil_.reset();
}

// An empty address at one level falls through to the next; an empty result means that no server is
// configured.
std::string DesktopRemoteConfig::Address() const {
    if (!settings_.url.empty()) return settings_.url;
    const nlohmann::json fromFlag = Probe::Setting("remoteConfigUrl");
    if (fromFlag.is_string() && !fromFlag.get<std::string>().empty()) return fromFlag.get<std::string>();
    if (const char* env = std::getenv("NIGHTWARD_REMOTE_CONFIG"); env && *env) return env;
    return {};
}

// The new map replaces the old defaults as a whole; keys missing from it are gone.
void DesktopRemoteConfig::SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void(TaskStatus)> done) {
    SyncEngine();
    {
        std::lock_guard lock(mutex_);
        defaults_ = std::move(defaults);
    }
    if (done) MainThread::Post(MainThread::CurrentToken(), [done] { done(TaskStatus::RanToCompletion); });
}

// The order of the checks decides the outcome: fresh values, then scenario values, then
// throttling, then a missing address, and only then the queue. The early ways out release the lock
// before they post or call Finish.
void DesktopRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskStatus)> done) {
    SyncEngine();
    const uint64_t token = MainThread::CurrentToken();
    std::unique_lock lock(mutex_);
    const uint64_t generation = generation_;
    // Young enough: the last fetched values stand, nobody is asked.
    if (cacheExpiration.count() > 0 && lastSuccess_ && std::chrono::steady_clock::now() - *lastSuccess_ < cacheExpiration) {
        info_.lastFetchStatus = LastFetchStatus::Success;
        lock.unlock();
        if (done) MainThread::Post(token, [done] { done(TaskStatus::RanToCompletion); });
        return;
    }
    // A scenario serves its values from memory, so a run never depends on a server.
    const nlohmann::json scripted = Probe::Setting("remoteConfig");
    // The values go through text and ParseValues, so they obey the same rules as a server's body.
    // This comes before the throttle check, so a throttle does not hold scenarios back.
    if (scripted.is_object()) {
        Answer a;
        std::string why;
        a.ok = ParseValues(scripted.dump(), a.values, why);
        a.why = why;
        // Finish locks the mutex itself, so it has to be free here.
        lock.unlock();
        Job job{token, generation, "(scenario values)", std::move(done)};
        Finish(job, std::move(a));
        return;
    }
    // Throttled: the server said not to ask again before then.
    if (throttledUntil_ && std::chrono::system_clock::now() < *throttledUntil_) {
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Throttled;
        info_.throttledEndTime = *throttledUntil_;
        lock.unlock();
        if (done) MainThread::Post(token, [done] { done(TaskStatus::Faulted); });
        return;
    }
    const std::string address = Address();
    if (address.empty()) {
        // Nobody to ask (no --remote-config, no $NIGHTWARD_REMOTE_CONFIG): a plain failure,
        // said once at information level, since a game without a server is a normal set-up.
        lock.unlock();
        // Static, so it is said once per process and not once per engine.
        static bool said = false;
        if (!said) Log::Info(std::string(kWho) + "no server address (start the game with --remote-config URL or set NIGHTWARD_REMOTE_CONFIG)");
        said = true;
        // The answer keeps an empty reason text, so Finish reports the failure without logging a
        // warning.
        Answer a;
        Finish(Job{token, generation, address, std::move(done)}, std::move(a));
        return;
    }
    info_.lastFetchStatus = LastFetchStatus::Pending;
    // Token and generation are those of the asking engine, taken now, so that Finish can tell
    // later whether the answer is still wanted.
    jobs_.push_back(Job{token, generation, address, std::move(done)});
    lock.unlock();
    wake_.notify_all();
}

void DesktopRemoteConfig::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // The condition is tested again after each wake-up, which covers spurious ones.
            // Stopping is looked at before the queue, so shutdown wins over waiting jobs.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The request runs without the lock, so reading values on another thread need not wait for
        // the network.
        Answer answer = Request(job.url);
        Finish(job, std::move(answer));
    }
}

// Each failure returns early with ok still false and a text in why; the reason stays Error except
// for a 429.
DesktopRemoteConfig::Answer DesktopRemoteConfig::Request(const std::string& url) {
    Answer a;
    if (url.empty()) {
        a.why = "no server address (start the game with --remote-config URL or set NIGHTWARD_REMOTE_CONFIG)";
        return a;
    }
    std::string origin, path;
    if (!SplitUrl(url, origin, path, a.why)) return a;

    httplib::Client client(origin);
    // The client takes seconds and microseconds: 2500 ms becomes 2 and 500000.
    auto secs = [](std::chrono::milliseconds ms) { return std::make_pair(ms.count() / 1000, (ms.count() % 1000) * 1000); };
    client.set_connection_timeout(secs(settings_.connectTimeout).first, secs(settings_.connectTimeout).second);
    client.set_read_timeout(secs(settings_.readTimeout).first, secs(settings_.readTimeout).second);
    client.set_write_timeout(secs(settings_.readTimeout).first, secs(settings_.readTimeout).second);
    // A redirect is not followed, so a 302 ends below as a failed status.
    client.set_follow_location(false);

    const auto started = std::chrono::steady_clock::now();
    std::string body;
    bool tooBig = false, tooSlow = false;
    auto result = client.Get(
        path, httplib::Headers{{"Accept", "application/json"}},
        [](const httplib::Response&) { return true; },
        [&](const char* data, size_t length) {
            // This check runs only when data arrives; a server that falls silent is bounded by the
            // read timeout instead.
            if (std::chrono::steady_clock::now() - started > settings_.deadline) {
                tooSlow = true;
                return false;
            }
            // Tested before appending, so the body never grows past the limit.
            if (body.size() + length > settings_.maxBodyBytes) {
                tooBig = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
    // Returning false from the receiver also makes the result an error. These two flags are read
    // first so that the log names the real cause.
    if (tooBig) {
        a.why = "the answer from " + url + " is larger than " + std::to_string(settings_.maxBodyBytes) + " bytes";
        return a;
    }
    if (tooSlow) {
        a.why = "the answer from " + url + " took longer than " + std::to_string(settings_.deadline.count()) + " ms";
        return a;
    }
    if (!result) {
        a.why = "no answer from " + url + " (" + httplib::to_string(result.error()) + ")";
        return a;
    }
    const httplib::Response& res = result.value();
    if (res.status == 429) {
        a.reason = FetchFailureReason::Throttled;
        a.throttle = settings_.defaultThrottle;
        const std::string retry = res.get_header_value("Retry-After");
        try {
            size_t used = 0;
            const long v = std::stol(retry, &used);
            // "120" gives 120 s. A date, "0", "90000" (more than a day) or a missing header leaves
            // the default from the settings.
            if (used == retry.size() && v > 0 && v <= 24 * 3600) a.throttle = std::chrono::seconds(v);
        } catch (...) {
        }
        a.why = url + " throttles fetches for " + std::to_string(a.throttle.count()) + " s";
        return a;
    }
    if (res.status != 200) {
        a.why = url + " answered HTTP " + std::to_string(res.status);
        return a;
    }
    // A body cut short of its announced length is no answer.
    const std::string announced = res.get_header_value("Content-Length");
    // Answers without this header, such as chunked ones, skip the comparison.
    if (!announced.empty() && announced != std::to_string(body.size())) {
        a.why = "the answer from " + url + " was cut off after " + std::to_string(body.size()) + " of " + announced + " bytes";
        return a;
    }
    std::string why;
    if (!ParseValues(body, a.values, why)) {
        a.why = "the answer from " + url + " " + why;
        return a;
    }
    a.ok = true;
    return a;
}

bool DesktopRemoteConfig::ParseValues(const std::string& body, std::map<std::string, std::string>& out, std::string& why) {
    out.clear();
    // With false as the last argument bad JSON gives a discarded value instead of an exception.
    nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded()) {
        why = "is not JSON";
        return false;
    }
    // Any top-level key named "entries" is taken as the wrapper, and its siblings are ignored.
    if (doc.is_object() && doc.contains("entries")) {
        if (!doc["entries"].is_object()) {
            why = "has \"entries\" that is not an object";
            return false;
        }
        // A separate copy is made first, since the assigned value lives inside doc itself.
        doc = nlohmann::json(doc["entries"]);
    }
    if (!doc.is_object()) {
        why = "is not a JSON object of key -> value";
        return false;
    }
    // Each value becomes text: true gives "true", 3 gives "3", 1.5 gives "1.5" and null gives "".
    // One array or object among them refuses the whole body, so a partly read set is never handed
    // out.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_string())
            out[it.key()] = v.get<std::string>();
        else if (v.is_boolean())
            out[it.key()] = v.get<bool>() ? "true" : "false";
        else if (v.is_number_integer())
            out[it.key()] = std::to_string(v.get<long long>());
        else if (v.is_number())
            out[it.key()] = v.dump();
        else if (v.is_null())
            out[it.key()] = "";
        else {
            why = "has a value for \"" + it.key() + "\" that is neither text, a number nor a boolean";
            out.clear();
            return false;
        }
    }
    return true;
}

// Runs on the worker for server answers and on the caller's thread for scenario values or a
// missing address, hence its own locking.
void DesktopRemoteConfig::Finish(const Job& job, Answer answer) {
    TaskStatus status = TaskStatus::RanToCompletion;
    {
        std::lock_guard lock(mutex_);
        // A stale answer changes nothing, and its callback is not called.
        if (job.generation != generation_) return;  // asked by a run of the game that has ended
        if (answer.ok) {
            fetched_ = std::move(answer.values);
            haveFetched_ = true;
            info_.lastFetchStatus = LastFetchStatus::Success;
            info_.fetchTime = std::chrono::system_clock::now();
            lastSuccess_ = std::chrono::steady_clock::now();
        } else {
            // The fetched values and the time of the last success stay as they were, so an earlier
            // good fetch can still be activated.
            status = TaskStatus::Faulted;
            info_.lastFetchStatus = LastFetchStatus::Failure;
            info_.lastFetchFailureReason = answer.reason;
            if (answer.reason == FetchFailureReason::Throttled) {
                throttledUntil_ = std::chrono::system_clock::now() + answer.throttle;
                info_.throttledEndTime = *throttledUntil_;
            }
        }
    }
    const std::string why = answer.why;
    auto done = job.done;
    // Logging and the callback are posted with the token of the engine that asked, after the lock
    // is released.
    MainThread::Post(job.token, [done, status, why] {
        if (!why.empty()) Log::Warning(std::string(kWho) + why);
        if (done) done(status);
    });
}

// Reports true only if the active set really changed: a second call without new values in between
// gives false, as does a call before the first successful fetch.
void DesktopRemoteConfig::ActivateAsync(std::function<void(TaskStatus, bool)> done) {
    SyncEngine();
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        if (haveFetched_) {
            changed = active_ != fetched_;
            active_ = fetched_;
        }
    }
    if (done) MainThread::Post(MainThread::CurrentToken(), [done, changed] { done(TaskStatus::RanToCompletion, changed); });
}

// Active values come before defaults, so a fetched null, stored as "", hides the default for its
// key. The cast is there because even a read may be the first call under a new engine and must
// drop the old values.
ConfigValue DesktopRemoteConfig::GetValue(const std::string& key) const {
    const_cast<DesktopRemoteConfig*>(this)->SyncEngine();
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) return {it->second, true};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, false};
    return {};
}

ConfigInfo DesktopRemoteConfig::Info() const {
    const_cast<DesktopRemoteConfig*>(this)->SyncEngine();
    // The lock covers the copy, as the worker may be writing these fields in Finish.
    std::lock_guard lock(mutex_);
    return info_;
}

}  // namespace nw

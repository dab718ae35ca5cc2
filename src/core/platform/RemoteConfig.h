#pragma once
// The remote-configuration service: values by key that the studio changes without a release
// (the ad switches, the live version). Defaults, a fetch that honours a cache expiration, an
// activation that makes the fetched values the ones read, and the record of the last fetch.
// The fetch runs on a worker; every continuation is run on the main thread at step 1 of a
// frame, never twice, and never after the engine that asked has gone.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace nw {

// One value as the service holds it: text, read as a boolean or a number on demand.
struct ConfigValue {
    std::string text;
    bool fromRemote = false;  // false: a default or nothing at all

    const std::string& StringValue() const { return text; }
    // "1", "true", "t", "yes", "y", "on" and "0", "false", "f", "no", "n", "off", "" (any
    // case); anything else has no boolean reading.
    std::optional<bool> BooleanValue() const;
    // A plain decimal number ("1.3", "-2", "1e3"), read the same in every locale; none else.
    std::optional<double> DoubleValue() const;
};

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Unknown, Error, Throttled, Invalid };
const char* LastFetchStatusName(LastFetchStatus s);
const char* FetchFailureReasonName(FetchFailureReason r);

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Unknown;
    std::chrono::system_clock::time_point throttledEndTime{};
    std::chrono::system_clock::time_point fetchTime{};  // the last successful fetch; epoch when none
};

// How an asynchronous step ended.
enum class TaskStatus { RanToCompletion, Faulted, Canceled };

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    virtual void SetDefaultsAsync(std::map<std::string, std::string> defaults, std::function<void(TaskStatus)> done) = 0;
    // Asks the server unless the last successful fetch is younger than `cacheExpiration`.
    virtual void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskStatus)> done) = 0;
    // Makes the last fetched values the active ones; true when anything changed.
    virtual void ActivateAsync(std::function<void(TaskStatus, bool activated)> done) = 0;
    // The active value, else the default, else empty text.
    virtual ConfigValue GetValue(const std::string& key) const = 0;
    virtual ConfigInfo Info() const = 0;
};

// Date and time text of a clock point in local time ("2026-12-24 17:44:04").
std::string FormatLocalTime(std::chrono::system_clock::time_point t);

}  // namespace nw

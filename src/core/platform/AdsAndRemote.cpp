/*
 * Holds the plain conversions shared by the ad, consent and remote-config interfaces: enum values
 * to names, config text to a boolean or a number, and a clock point to local date text. The
 * functions keep no state and do not call one another. The name functions return string literals,
 * which the caller must not free, while the config readers return nullopt for text they cannot
 * read.
 */
#include <cctype>
#include <charconv>
#include <ctime>

#include "src/core/platform/Ads.h"
#include "src/core/platform/Consent.h"
#include "src/core/platform/RemoteConfig.h"

namespace nw {

// The switch has no default, so a compiler that warns about unhandled enum values can point here
// when a position is added. A number outside the enum, such as 7, falls through to "Bottom" and
// reads the same as the real one.
const char* AdPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    return "Bottom";
}

const char* FullScreenAdKindName(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "interstitial";
        case FullScreenAdKind::Rewarded: return "rewarded";
        case FullScreenAdKind::RewardedInterstitial: return "rewardedInterstitial";
        case FullScreenAdKind::AppOpen: return "appOpen";
    }
    return "interstitial";
}

// The three overloads are picked by the error's type, since the enums share member names such as
// INTERNAL_ERROR and INVALID_ARGUMENT. Each falls back to "UNKNOWN", which is also a real member.
const char* OvaroErrorName(OvaroInitializationError e) {
    switch (e) {
        case OvaroInitializationError::UNKNOWN: return "UNKNOWN";
        case OvaroInitializationError::INTERNAL_ERROR: return "INTERNAL_ERROR";
        case OvaroInitializationError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case OvaroInitializationError::AD_BLOCKER_DETECTED: return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

const char* OvaroErrorName(OvaroLoadError e) {
    switch (e) {
        case OvaroLoadError::INITIALIZE_FAILED: return "INITIALIZE_FAILED";
        case OvaroLoadError::INTERNAL_ERROR: return "INTERNAL_ERROR";
        case OvaroLoadError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case OvaroLoadError::NO_FILL: return "NO_FILL";
        case OvaroLoadError::TIMEOUT: return "TIMEOUT";
        case OvaroLoadError::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

const char* OvaroErrorName(OvaroShowError e) {
    switch (e) {
        case OvaroShowError::NOT_INITIALIZED: return "NOT_INITIALIZED";
        case OvaroShowError::NOT_READY: return "NOT_READY";
        case OvaroShowError::VIDEO_PLAYER_ERROR: return "VIDEO_PLAYER_ERROR";
        case OvaroShowError::INVALID_ARGUMENT: return "INVALID_ARGUMENT";
        case OvaroShowError::NO_CONNECTION: return "NO_CONNECTION";
        case OvaroShowError::ALREADY_SHOWING: return "ALREADY_SHOWING";
        case OvaroShowError::INTERNAL_ERROR: return "INTERNAL_ERROR";
        case OvaroShowError::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

const char* ConsentStatusName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "Unknown";
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
    }
    return "Unknown";
}

const char* LastFetchStatusName(LastFetchStatus s) {
    switch (s) {
        case LastFetchStatus::Success: return "Success";
        case LastFetchStatus::Failure: return "Failure";
        case LastFetchStatus::Pending: return "Pending";
    }
    // The fallback is the status a fresh ConfigInfo starts with.
    return "Pending";
}

const char* FetchFailureReasonName(FetchFailureReason r) {
    switch (r) {
        case FetchFailureReason::Unknown: return "Unknown";
        case FetchFailureReason::Error: return "Error";
        case FetchFailureReason::Throttled: return "Throttled";
        case FetchFailureReason::Invalid: return "Invalid";
    }
    return "Unknown";
}

// Lowers a copy of the text and compares it whole against two lists: "TRUE" becomes "true" and
// gives true, while "2" or " true" with its space matches nothing and gives nullopt. Callers must
// tell nullopt apart from false.
std::optional<bool> ConfigValue::BooleanValue() const {
    std::string t;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII text.
    for (char c : text) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* yes : {"1", "true", "t", "yes", "y", "on"})
        if (t == yes) return true;
    // Empty text counts as false, so a key with no value at all reads as switched off rather than
    // as unreadable.
    for (const char* no : {"0", "false", "f", "no", "n", "off", ""})
        if (t == no) return false;
    return std::nullopt;
}

std::optional<double> ConfigValue::DoubleValue() const {
    // from_chars ignores the locale, so "1.3" is 1.3 on a German desktop too.
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but not a plus, so the plus is stepped over here.
    if (begin != end && *begin == '+') ++begin;
    double v = 0;
    auto [ptr, ec] = std::from_chars(begin, end, v);
    // The whole text must be used up: "1.3x" stops at the x and is refused, as are empty text, a
    // lone "+" and a number too large for a double.
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return v;
}

std::string FormatLocalTime(std::chrono::system_clock::time_point t) {
    const std::time_t c = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // localtime_r fills the caller's own struct, where localtime would share one static buffer
    // between threads.
    localtime_r(&c, &tm);
    char buf[64];
    // A four-digit year gives 19 characters and the closing zero, well within the 64 bytes.
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace nw

/*
 * Reads remote switches as booleans with a fallback, and swaps a button according to the
 * rewarded-ad switch. GetBoolOrTrue treats a missing or empty value as true and passes other text
 * to ReadBool, which falls back and warns when the text is not a boolean. HideRemotelyBtn reaches
 * the checker through the ad manager and also assumes true when the checker is absent.
 */
#include "src/remote/RemoteConfigChecker.h"

#include <mutex>
#include <set>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "src/ads/AdManager.h"
#include "src/core/platform/Platform.h"

namespace nw {

namespace {
// A value that is no boolean is a fault of the remote side; it is said once per key and text,
// not at every placement that asks.
void ReportNotBoolean(const std::string& key, const std::string& text, const char* fallback, const Object* context) {
    // Shared by all callers for the life of the process and guarded by the mutex, since the set is
    // changed on each new report.
    static std::mutex m;
    static std::set<std::string> said;
    {
        std::lock_guard lock(m);
        // The newline keeps key and text apart: key "ab" with text "c" and key "a" with text "bc"
        // would otherwise make the same entry. The insert both tests and records, so a repeat
        // returns here.
        if (!said.insert(key + '\n' + text).second) return;
    }
    Log::Warning("[SkyvaultRC] Key '" + key + "' holds \"" + text + "\", which is not a boolean. Defaulting to " + fallback + ".", context);
}
}  // namespace

// A readable value wins over the fallback, so a remote false is honoured even when the fallback is
// true.
bool RemoteConfigChecker::ReadBool(const std::string& key, bool fallback, const Object* context) {
    const ConfigValue v = Platform::RemoteConfig().GetValue(key);
    const std::optional<bool> b = v.BooleanValue();
    if (b) return *b;
    ReportNotBoolean(key, v.text, fallback ? "TRUE" : "FALSE", context);
    return fallback;
}

bool RemoteConfigChecker::GetBoolOrTrue(const std::string& key) const {
    const ConfigValue v = Platform::RemoteConfig().GetValue(key);
    // Handled before ReadBool so that an absent key is not reported as a malformed boolean; it is
    // mentioned only with allowDebug on.
    if (v.text.empty()) {
        if (allowDebug) Log::Warning("[SkyvaultRC] Key not found or empty: '" + key + "'. Defaulting to TRUE.", this);
        return true;
    }
    return ReadBool(key, true, this);
}

void RemoteConfigChecker::Start() {
    if (allowDebug) LogAllRemoteConfigValues();
}

void RemoteConfigChecker::LogAllRemoteConfigValues() const {
    Log::Info("<color=orange>--- Skyvault Remote Config Flags ---</color>", this);
    LogConfig("Debug Ads", CanDebugAd());
    LogConfig("App Open", CanShowAppopen());
    LogConfig("Banner", CanShowBanner());
    LogConfig("Big Banner", CanShowBigBanner());
    LogConfig("Interstitial", CanShowInter());
    LogConfig("Rewarded", CanShowRewarded());
    LogConfig("Rewarded Inter", CanShowRewardedInter());
    Log::Info("<color=orange>-----------------------------------</color>", this);
}

// Writes one line per flag, green with True or red with False.
void RemoteConfigChecker::LogConfig(const std::string& label, bool value) const {
    std::string built = label + "    (-Skyvault Value-)  =>";
    if (built.size() < 17) built.append(17 - built.size(), ' ');
    Log::Info(std::string("<color=") + (value ? "green" : "red") + ">" + built + " " + (value ? "True" : "False") + "</color>", this);
}

// Shows either this button or otherBtn, never both, when otherBtn is set. Without an ad manager
// both are left as they are.
void HideRemotelyBtn::OnEnable() {
    AdManager* gate = AdManager::instance.get();
    if (!gate) return;
    RemoteConfigChecker* checker = gate->remoteConfigChecker.get();
    // Only an explicit refusal from the checker hides the button.
    const bool on = checker ? checker->CanShowRewarded() : true;
    if (on) {
        gameObject()->SetActive(true);
        if (otherBtn) otherBtn->SetActive(false);
    } else {
        if (otherBtn) otherBtn->SetActive(true);
        // Comes last, after the replacement is up. Once inactive, this object does not ask again
        // until something activates it.
        gameObject()->SetActive(false);
    }
}

NW_REGISTER_COMPONENT(RemoteConfigChecker, Component) {
    t.Field("allowDebug", &RemoteConfigChecker::allowDebug);
    t.Field("keyDebugAds", &RemoteConfigChecker::keyDebugAds);
    t.Field("keyAppopen", &RemoteConfigChecker::keyAppopen);
    t.Field("keyBanner", &RemoteConfigChecker::keyBanner);
    t.Field("keyBigBanner", &RemoteConfigChecker::keyBigBanner);
    t.Field("keyInter", &RemoteConfigChecker::keyInter);
    t.Field("keyRewarded", &RemoteConfigChecker::keyRewarded);
    t.Field("keyRewardedInter", &RemoteConfigChecker::keyRewardedInter);
}

NW_REGISTER_COMPONENT(HideRemotelyBtn, Component) { t.Field("otherBtn", &HideRemotelyBtn::otherBtn); }

}  // namespace nw

#pragma once
// Where the game gets the platform's services. Each is an interface; the platform folder
// (platform/desktop today) registers its implementation once at start-up, and the first call
// here makes it. Unit tests may put a double in place; the game never does.
//
//   if (Platform::Vibration().HasVibrator()) ...
//   Platform::Override<VibrationService>(&fake);   // a test; nullptr puts the real one back
#include <functional>
#include <memory>

#include "src/core/platform/AddressOpener.h"
#include "src/core/platform/Analytics.h"
#include "src/core/platform/Ads.h"
#include "src/core/platform/ApplicationPause.h"
#include "src/core/platform/Consent.h"
#include "src/core/platform/Display.h"
#include "src/core/platform/NetworkSettings.h"
#include "src/core/platform/Reachability.h"
#include "src/core/platform/Review.h"
#include "src/core/platform/RemoteConfig.h"
#include "src/core/platform/Vibration.h"

namespace nw::Platform {

template <class S>
using Factory = std::function<std::unique_ptr<S>()>;

// The service in use: the override, else the platform's own (made on first use), else one
// that does nothing (no vibration, no network, opens nothing, no ad fills, no remote values)
// when no platform registered.
template <class S>
S& Get();
// Not owned; must outlive its use. nullptr goes back to the platform's own.
template <class S>
void Override(S* service);
// The platform's own implementation. A later registration replaces an earlier one and drops
// the instance already made from it.
template <class S>
bool RegisterDefault(Factory<S> factory);

inline VibrationService& Vibration() { return Get<VibrationService>(); }
inline ReachabilityService& Reachability() { return Get<ReachabilityService>(); }
inline AddressOpener& Browser() { return Get<AddressOpener>(); }
inline ApplicationPauseService& ApplicationPause() { return Get<ApplicationPauseService>(); }
inline DisplayService& Display() { return Get<DisplayService>(); }
inline ReviewService& Review() { return Get<ReviewService>(); }
inline AnalyticsService& Analytics() { return Get<AnalyticsService>(); }
inline PrimaryAdsService& PrimaryAds() { return Get<PrimaryAdsService>(); }
inline SecondAdNetworkService& SecondAds() { return Get<SecondAdNetworkService>(); }
inline ConsentService& Consent() { return Get<ConsentService>(); }
inline RemoteConfigService& RemoteConfig() { return Get<RemoteConfigService>(); }
inline NetworkSettingsService& NetworkSettings() { return Get<NetworkSettingsService>(); }

}  // namespace nw::Platform

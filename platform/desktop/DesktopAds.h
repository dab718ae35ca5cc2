#pragma once
// Desktop stand-ins for the two ad networks and the consent service. They show real in-game
// panels: banners at their positions, full-screen interstitials, rewarded ads with a countdown
// that grants the reward at its end, app-open ads, and the consent form, each with a close (or
// answer) button. Fill rate, load delay and failures come from the probe setting "ads" (a
// scenario's top-level "ads", the game's --ads-config FILE), in this shape, every key optional:
//
//   { "primary": { "fillRate": 1, "loadDelay": 0.5, "initDelay": 0.2, "initFails": false,
//                  "failUnits": ["unit-id"], "showFails": false },
//     "second":  { ...the same keys... },
//     "closeDelay": 1.5,      seconds before an interstitial's close button appears
//     "rewardedLength": 5,    seconds a rewarded ad plays before its reward
//     "autoClose": null,      true: a shown ad closes itself when done (default in headless
//                             runs, where nobody can press close)
//     "consent": { "status": "Required", "formAvailable": true,
//                  "updateError": {"code": 1, "message": "..."}, "loadError": {...},
//                  "showError": {...} } }
//
// Loads and answers wait in real time; every callback is delivered at step 1 of a frame in
// the order the events happened. A new engine (a new run of the game) starts them afresh.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/core/platform/Ads.h"
#include "src/core/platform/Consent.h"

namespace nw {

struct DesktopAdNetworkSettings {
    double fillRate = 1.0;
    double loadDelay = 0.5;
    double initDelay = 0.2;
    bool initFails = false;
    bool showFails = false;
    std::vector<std::string> failUnits;
};

struct DesktopAdsSettings {
    DesktopAdNetworkSettings primary, second;
    double closeDelay = 1.5;
    double rewardedLength = 5.0;
    int autoClose = -1;  // -1: in headless runs only
    nlohmann::json consent;

    // From the shape above; `why` names the first bad key, and the defaults stand for it.
    static DesktopAdsSettings FromJson(const nlohmann::json& j, std::string* why = nullptr);
    static DesktopAdsSettings Current();  // from the probe setting "ads"
};

// What is on screen now, for tests: "interstitial", "rewarded", ... or empty.
std::string DesktopAdShowing();
// Presses the close (or the consent form's answer) button of what is showing, as a player
// would; false when nothing is up.
bool DesktopAdPressClose();

}  // namespace nw

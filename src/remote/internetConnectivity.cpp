/*
 * Turns one reachability test into the active state of the popup and the status objects. A
 * coroutine repeats the test, and the retry runs it on demand; both lead to NetworkFound when
 * there is a network. Without one, the periodic check raises the popup while the retry opens the
 * settings.
 */
#include "src/remote/internetConnectivity.h"

#include "engine/reflect/Register.h"
#include "src/core/platform/Platform.h"

namespace nw {

namespace {
bool NoNetwork() { return Platform::Reachability().internetReachability() == NetworkReachability::NotReachable; }
}  // namespace

void internetConnectivity::Start() {
    DontDestroyOnLoad(gameObject());
    // The routine waits before its first test, so the checking status set below normally stays up
    // for one checkInterval.
    StartCoroutine(CheckInternetConnectionRoutine());
    if (checkInternet) checkInternet->SetActive(true);
    if (latestVersion) latestVersion->SetActive(false);
}

Routine internetConnectivity::CheckInternetConnectionRoutine() {
    for (;;) {
        // The interval is read anew each round, so a changed value counts from the next wait.
        co_await Wait(checkInterval);
        CheckInternetConnection();
    }
}

void internetConnectivity::CheckInternetConnection() {
    if (NoNetwork()) {
        ShowInternetPopup();
        return;
    }
    NetworkFound();
}

void internetConnectivity::NetworkFound() {
    if (updateVersion) updateVersion->SetActive(true);
    if (internetPopup) internetPopup->SetActive(false);
    // Swapped only as a pair: if either is unset, the other keeps its state.
    if (checkInternet && latestVersion) {
        checkInternet->SetActive(false);
        latestVersion->SetActive(true);
    }
}

void internetConnectivity::ShowInternetPopup() {
    if (internetPopup) internetPopup->SetActive(true);
}

void internetConnectivity::RetryInternetCheck() {
    if (NoNetwork()) {
        Platform::NetworkSettings().OpenWifiSettings();
        return;
    }
    NetworkFound();
}

NW_REGISTER_COMPONENT(internetConnectivity, Component) {
    t.Field("internetPopup", &internetConnectivity::internetPopup);
    t.Field("checkInterval", &internetConnectivity::checkInterval);
    t.Field("updateVersion", &internetConnectivity::updateVersion);
    t.Field("checkInternet", &internetConnectivity::checkInternet);
    t.Field("latestVersion", &internetConnectivity::latestVersion);
    t.Method("CheckInternetConnection", &internetConnectivity::CheckInternetConnection);
    t.Method("ShowInternetPopup", &internetConnectivity::ShowInternetPopup);
    t.Method("RetryInternetCheck", &internetConnectivity::RetryInternetCheck);
}

}  // namespace nw

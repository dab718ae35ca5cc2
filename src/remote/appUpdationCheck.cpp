/*
 * The steps form a chain from enable to scene change: a coroutine polls for a network, then
 * defaults, fetch and activation follow as callbacks, and the activated values are read last.
 * Update runs beside the chain and looks only at ReadyForNextScene, so that flag is what links the
 * two. Finding a newer live version is the outcome that leaves the flag as it stands. The
 * callbacks hold a Ref and test it, because the component may be gone by the time the service
 * answers.
 */
#include "src/remote/appUpdationCheck.h"

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Engine.h"
#include "engine/time/Time.h"
#include "src/core/platform/Platform.h"
#include "src/remote/RemoteConfigChecker.h"

namespace nw {

namespace {
bool NoNetwork() { return Platform::Reachability().internetReachability() == NetworkReachability::NotReachable; }
}  // namespace

void appUpdationCheck::OnEnable() {
    // One wait and one check per run: a second enable (the move into the persistent scene, a
    // panel switching the object) does not fetch again.
    if (!started_) {
        started_ = true;
        StartCoroutine(CheckInternetConnection());
    }
    // The object has to outlive the first scene: when the game moves on offline, the coroutine is
    // still waiting and the fetch is still to come.
    DontDestroyOnLoad(gameObject());
}

// The test comes before the wait, so with a network at hand the fetch starts without delay.
// Offline it is repeated after each 5 s wait, so a returning network can go unnoticed for about
// that long.
Routine appUpdationCheck::CheckInternetConnection() {
    while (NoNetwork()) {
        // Raised before the wait, so Update can count down its hold while this loop keeps polling.
        ReadyForNextScene = true;
        Log::Info("No internet connection, waiting...", this);
        co_await Wait(5.0f);
    }
    Log::Info("Internet connection available.", this);
    RemoteStartUp();
}

void appUpdationCheck::RemoteStartUp() {
    Ref<appUpdationCheck> self(this);
    // No defaults are given, and the status is ignored: the fetch follows whatever the outcome.
    Platform::RemoteConfig().SetDefaultsAsync({}, [self](TaskStatus) {
        appUpdationCheck* c = self.get();
        if (!c) return;
        Log::Info("RemoteConfig configured and ready!", c);
        c->FetchDataAsync();
    });
}

void appUpdationCheck::FetchDataAsync() {
    Log::Info("Fetching data...", this);
    Ref<appUpdationCheck> self(this);
    // Shared through a pointer because the callback may be copied; a plain bool captured by value
    // would give each copy its own flag.
    auto ran = std::make_shared<bool>(false);
    Platform::RemoteConfig().FetchAsync(std::chrono::seconds(0), [self, ran](TaskStatus status) {
        if (*ran) return;  // a continuation runs once, whatever the service does
        *ran = true;
        if (appUpdationCheck* c = self.get()) c->FetchComplete(status);
    });
}

// The task status only chooses the log line. What happens next is decided by the service's own
// record of its last fetch.
void appUpdationCheck::FetchComplete(TaskStatus status) {
    if (status == TaskStatus::Canceled)
        Log::Info("Fetch canceled.", this);
    else if (status == TaskStatus::Faulted)
        Log::Info("Fetch encountered an error.", this);
    else
        Log::Info("Fetch completed successfully!", this);

    RemoteConfigService& rc = Platform::RemoteConfig();
    const ConfigInfo info = rc.Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Success: {
            Ref<appUpdationCheck> self(this);
            rc.ActivateAsync([self](TaskStatus, bool) {
                appUpdationCheck* c = self.get();
                if (!c) return;
                Log::Info("Remote data loaded and ready (last fetch time " + FormatLocalTime(Platform::RemoteConfig().Info().fetchTime) + ").", c);
                c->showFetchData();
            });
            // Leaves without raising the flag, since showFetchData does so after comparing
            // versions. Falling through would start the move to the next scene before the answer
            // is known.
            return;
        }
        case LastFetchStatus::Failure:
            if (info.lastFetchFailureReason == FetchFailureReason::Throttled)
                Log::Info("Fetch throttled until " + FormatLocalTime(info.throttledEndTime), this);
            else if (info.lastFetchFailureReason == FetchFailureReason::Error)
                Log::Info("Fetch failed for unknown reason", this);
            break;
        case LastFetchStatus::Pending:
            Log::Info("Latest Fetch call still pending.", this);
            break;
    }
    // No values came: the game goes on with every ad switch on rather than waiting on the
    // first scene for a server that does not answer.
    ReadyForNextScene = true;
}

// Takes leading digits, one dot and the digits after it, so "1.2.3" is cut to "1.2", "2" stays
// whole and "v1.2" gives none. The cut text goes through ConfigValue, so both sides of the
// comparison in showFetchData are read as numbers by the same code.
std::optional<double> appUpdationCheck::VersionAsNumber(const std::string& version) {
    size_t end = 0;
    while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
    if (end == 0) return std::nullopt;
    if (end < version.size() && version[end] == '.') {
        ++end;
        while (end < version.size() && std::isdigit(static_cast<unsigned char>(version[end]))) ++end;
    }
    ConfigValue v{version.substr(0, end), false};
    return v.DoubleValue();
}

void appUpdationCheck::showFetchData() {
    isVersionCheckEnable = RemoteConfigChecker::ReadBool(versionCheckConfigKey, false, this);
    appOpenCheck = RemoteConfigChecker::ReadBool(appOpenKey, false, this);
    if (isVersionCheckEnable) {
        const ConfigValue live = Platform::RemoteConfig().GetValue(liveVersionKey);
        const std::optional<double> liveNumber = live.DoubleValue();
        currentVersionNumber = Application::version();
        const std::optional<double> current = VersionAsNumber(currentVersionNumber);
        if (!liveNumber)
            Log::Warning("appUpdationCheck: the live version \"" + live.text + "\" of '" + liveVersionKey + "' is not a number; no update is asked for", this);
        else if (!current)
            Log::Warning("appUpdationCheck: the application's version \"" + currentVersionNumber + "\" is not a number; no update is asked for", this);
        // The field shows 0 for an unreadable live version; the comparison below tests liveNumber
        // itself, so that 0 is not taken for a real one.
        liveVersionNumber = liveNumber.value_or(0);
        // Strictly greater: a live 1.3 against "1.2.5" (read as 1.2) raises the dialog, while a
        // live 1.2 lets the game go on.
        if (liveNumber && current && liveVersionNumber > *current) {
            if (updateDialogueBox) updateDialogueBox->SetActive(true);
            return;
        }
    }
    ReadyForNextScene = true;
}

void appUpdationCheck::Update() {
    if (staticOneTime || !ReadyForNextScene) return;
    // Time counts only while the flag is up, so the 3 s run from the moment the game is ready, not
    // from the start.
    if (count < 3) count += Time::deltaTime();
    if (count >= 3) {
        ReadyForNextScene = false;
        // Latches for good. The object persists, and showFetchData may raise the flag again after
        // an offline start; without the latch scene 1 would be loaded a second time over a running
        // game.
        staticOneTime = true;
        if (Engine* e = Engine::CurrentOrNull()) e->scenes().LoadScene(1);
    }
}

void appUpdationCheck::applicationLink() { Platform::Browser().OpenURL(gameLink); }

NW_REGISTER_COMPONENT(appUpdationCheck, Component) {
    t.Field("versionCheckConfigKey", &appUpdationCheck::versionCheckConfigKey);
    t.Field("liveVersionKey", &appUpdationCheck::liveVersionKey);
    t.Field("appOpenKey", &appUpdationCheck::appOpenKey);
    t.Field("gameLink", &appUpdationCheck::gameLink);
    t.Field("updateDialogueBox", &appUpdationCheck::updateDialogueBox);
    t.Field("isVersionCheckEnable", &appUpdationCheck::isVersionCheckEnable);
    t.Field("liveVersionNumber", &appUpdationCheck::liveVersionNumber);
    t.Field("currentVersionNumber", &appUpdationCheck::currentVersionNumber);
    t.Field("appOpenCheck", &appUpdationCheck::appOpenCheck);
    t.Field("ReadyForNextScene", &appUpdationCheck::ReadyForNextScene);
    t.Field("count", &appUpdationCheck::count);
    t.Field("staticOneTime", &appUpdationCheck::staticOneTime);
    t.Method("applicationLink", &appUpdationCheck::applicationLink);
    t.Method("showFetchData", &appUpdationCheck::showFetchData);
    t.Method("FetchDataAsync", &appUpdationCheck::FetchDataAsync);
}

}  // namespace nw

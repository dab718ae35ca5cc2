// The remote-configuration client against a real HTTP server on the loopback interface: the
// values and their readings, every failure kind a server can serve, and the update check and
// the ad switches that read what it activates.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene/SceneManager.h"
#include "platform/desktop/DesktopRemoteConfig.h"
#include "src/core/platform/Platform.h"
#include "src/remote/RemoteConfigChecker.h"
#include "src/remote/appUpdationCheck.h"
#include "tests/game/remote/LoopbackServer.h"
#include "tests/game/remote/Network.h"
#include "tests/support/FreshInstall.h"

namespace nw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The fixture runs an engine beside a loopback HTTP server with one path per kind of answer, and
// Fast points a client at one of them with short time limits. The request runs off the frame loop
// but its continuation is delivered by engine frames, so the helpers keep running frames until a
// result arrives. Values pass two stages: a successful fetch brings them in, and only activation
// makes GetValue show them. UpdateCheckTest registers such a client as the platform's service and
// lets the game's own components fetch and activate through it.
class RemoteConfigTest : public test::FreshInstallTest {
protected:
    // All routes are registered before Start, because the server's handler table should not change
    // while its thread is serving. Start returns only once the server is running, so a test can
    // send a request at once.
    void SetUp() override {
        FreshInstallTest::SetUp();
        engine_ = std::make_unique<Engine>();
        auto& s = server_.server();
        // Mixes text in several spellings, a JSON number, a JSON boolean and an empty string, so
        // one fetch covers each kind of reading.
        s.Get("/ok", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(R"({"showbanner": "FALSE", "showvideo": "0", "showinter": "Yes", "liveversion": 1.3,
                              "forceupdate": true, "appopenafterad": "on", "showintervideo": ""})",
                          "application/json");
        });
        s.Get("/wrapped", [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"entries": {"showbanner": "off"}})", "application/json"); });
        s.Get("/500", [](const httplib::Request&, httplib::Response& r) { r.status = 500; });
        s.Get("/throttle", [](const httplib::Request&, httplib::Response& r) {
            r.status = 429;
            r.set_header("Retry-After", "2");
        });
        // Sleeps far longer than the 400 ms read timeout in Fast, so the client gives up before
        // this answer exists.
        s.Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(1500ms);
            r.set_content("{}", "application/json");
        });
        // The closing brace is left out, which makes the body invalid JSON although the pair
        // inside it is complete.
        s.Get("/malformed", [](const httplib::Request&, httplib::Response& r) { r.set_content("{\"showbanner\": \"false\"", "application/json"); });
        s.Get("/array", [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"showbanner": ["false"]})", "application/json"); });
        s.Get("/huge", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("{\"pad\": \"" + std::string(600 * 1024, 'x') + "\"}", "application/json");
        });
        s.Get("/cut", [](const httplib::Request&, httplib::Response& r) {
            // Announces 200 bytes, sends 12, then drops the connection.
            r.set_content_provider(200, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
                // Returning false makes the server abandon the response, so the other 188
                // announced bytes never arrive.
                if (offset == 0) sink.write("{\"showbanner", 12);
                return false;
            });
        });
        server_.Start();
    }
    void TearDown() override {
        // The override is a bare pointer to a client that the fixture owns, so it is withdrawn
        // before the fixture's members are destroyed.
        Platform::Override<RemoteConfigService>(nullptr);
        server_.Stop();
        FreshInstallTest::TearDown();
    }

    // The failure table's time bounds rest on these limits; raising one here means checking
    // maxSeconds there.
    static DesktopRemoteConfig::Settings Fast(const std::string& url) {
        DesktopRemoteConfig::Settings s;
        s.url = url;
        s.connectTimeout = 300ms;
        s.readTimeout = 400ms;
        s.deadline = 2000ms;
        return s;
    }

    struct Outcome {
        int runs = 0;
        // Starts at a status that no test expects, so a continuation that never ran cannot pass
        // for a result.
        TaskStatus status = TaskStatus::Canceled;
        double seconds = 0;
        double slowestFrame = 0;
    };
    // Fetches and runs frames until the continuation has run, then a few more to catch a
    // second run.
    Outcome Fetch(DesktopRemoteConfig& rc, std::chrono::seconds cache = 0s) {
        Outcome o;
        const auto t0 = Clock::now();
        // The continuation writes into the local o, and its run count is what ends the loop below.
        rc.FetchAsync(cache, [&o](TaskStatus s) {
            ++o.runs;
            o.status = s;
        });
        // The 5 s cap turns a lost continuation into runs staying 0, which fails the caller's
        // check instead of hanging the test.
        while (o.runs == 0 && Clock::now() - t0 < 5s) {
            // Only the frame itself is timed; the 2 ms sleep stays outside, so slowestFrame shows
            // a request that blocks the loop.
            const auto f0 = Clock::now();
            engine_->Frame();
            o.slowestFrame = std::max(o.slowestFrame, std::chrono::duration<double>(Clock::now() - f0).count());
            std::this_thread::sleep_for(2ms);
        }
        o.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        engine_->RunFrames(5);
        return o;
    }
    // Activation has two frames to call back. Its success flag is ignored because the failure
    // tests activate too, with nothing to bring live. The ASSERT leaves only this helper, not the
    // calling test.
    void Activate(DesktopRemoteConfig& rc) {
        bool done = false;
        rc.ActivateAsync([&](TaskStatus, bool) { done = true; });
        engine_->RunFrames(2);
        ASSERT_TRUE(done);
    }

    test::LoopbackServer server_;
};

TEST_F(RemoteConfigTest, FetchedValuesReadAsTextBooleanAndNumberOnlyOnceActivated) {
    DesktopRemoteConfig rc(Fast(server_.Url("/ok")));
    const Outcome o = Fetch(rc);
    EXPECT_EQ(o.runs, 1);
    EXPECT_EQ(o.status, TaskStatus::RanToCompletion);
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Success);
    EXPECT_GT(rc.Info().fetchTime.time_since_epoch().count(), 0);
    EXPECT_EQ(rc.GetValue("showbanner").text, "") << "nothing is live before activation";
    Activate(rc);
    EXPECT_EQ(rc.GetValue("showbanner").BooleanValue(), false);
    EXPECT_EQ(rc.GetValue("showvideo").BooleanValue(), false);
    EXPECT_EQ(rc.GetValue("showinter").BooleanValue(), true);
    EXPECT_EQ(rc.GetValue("appopenafterad").BooleanValue(), true);
    // A JSON boolean is kept as text, just as the JSON number 1.3 below is read back through
    // DoubleValue.
    EXPECT_EQ(rc.GetValue("forceupdate").text, "true");
    // Stops the test if the number is missing, since the next line dereferences the optional.
    ASSERT_TRUE(rc.GetValue("liveversion").DoubleValue());
    EXPECT_DOUBLE_EQ(*rc.GetValue("liveversion").DoubleValue(), 1.3);
    // Text alone cannot tell an undefined key from one sent empty, as showintervideo is;
    // fromRemote can.
    EXPECT_FALSE(rc.GetValue("undefined").fromRemote);

    // The wrapped form is read the same; a young cache answers without asking the server.
    DesktopRemoteConfig wrapped(Fast(server_.Url("/wrapped")));
    ASSERT_EQ(Fetch(wrapped).status, TaskStatus::RanToCompletion);
    Activate(wrapped);
    EXPECT_EQ(wrapped.GetValue("showbanner").BooleanValue(), false);
    // With the server gone, the 3600 s fetch can succeed only from the values fetched a moment
    // ago, while the 0 s fetch must go out and fail.
    server_.Stop();
    EXPECT_EQ(Fetch(wrapped, 3600s).status, TaskStatus::RanToCompletion) << "a fresh cache asks nobody";
    EXPECT_EQ(Fetch(wrapped, 0s).status, TaskStatus::Faulted) << "expiration 0 always asks";
}

TEST_F(RemoteConfigTest, BooleanAndNumberReadings) {
    struct Case {
        const char* text;
        // No value means the text is neither true nor false. Empty text does read as false here,
        // yet the ad switches treat an empty value as on, so they must test for empty before
        // converting. A leading space is not trimmed, and 1 and 0 are the accepted digits.
        std::optional<bool> b;
    } cases[] = {{"1", true},   {"TRUE", true},  {"t", true},   {"Yes", true}, {"y", true},       {"On", true},
                 {"0", false},  {"False", false}, {"f", false}, {"NO", false}, {"n", false},      {"off", false},
                 {"", false},   {"maybe", std::nullopt},       {"2", std::nullopt}, {" true", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ConfigValue{c.text}.BooleanValue(), c.b) << '"' << c.text << '"';
    EXPECT_EQ(ConfigValue{"1.3"}.DoubleValue(), 1.3);
    EXPECT_EQ(ConfigValue{"+2"}.DoubleValue(), 2.0);
    // The whole text must be a number with a decimal point: a comma or a trailing letter gives no
    // value rather than a partial 1 or 1.3.
    EXPECT_FALSE(ConfigValue{"1,3"}.DoubleValue());
    EXPECT_FALSE(ConfigValue{"1.3x"}.DoubleValue());
    EXPECT_FALSE(ConfigValue{""}.DoubleValue());
    EXPECT_EQ(appUpdationCheck::VersionAsNumber("1.2"), 1.2);
    // Only the first two parts count, so 0.1.0 becomes 0.1 and the third part plays no role in the
    // comparison with the live version.
    EXPECT_EQ(appUpdationCheck::VersionAsNumber("0.1.0"), 0.1);
    EXPECT_EQ(appUpdationCheck::VersionAsNumber("3"), 3.0);
    EXPECT_FALSE(appUpdationCheck::VersionAsNumber("v1.2"));
}

// Every failure a server can serve, in turn: each ends as a failure with its reason, within
// its bound, with the continuation run exactly once and no frame held up by the request.
TEST_F(RemoteConfigTest, EveryFailureKindEndsOnceWithItsReasonAndBlocksNoFrame) {
    // A port that was open a moment ago and is closed now: the server is down.
    test::LoopbackServer gone;
    gone.Start();
    const std::string down = gone.Url("/ok");
    gone.Stop();

    struct Case {
        const char* name;
        std::string url;
        FetchFailureReason reason;
        // Real seconds from the fetch to its continuation. The slow row allows 1.2 s, less than
        // the 1.5 s its handler sleeps, so a client that waited for the answer would fail.
        double maxSeconds;
        const char* said;  // the warning names what was wrong
    } cases[] = {
        {"server down", down, FetchFailureReason::Error, 1.0, "no answer"},
        {"HTTP 500", server_.Url("/500"), FetchFailureReason::Error, 1.0, "answered HTTP 500"},
        {"slow past the read timeout", server_.Url("/slow"), FetchFailureReason::Error, 1.2, "no answer"},
        {"malformed JSON", server_.Url("/malformed"), FetchFailureReason::Error, 1.0, "is not JSON"},
        {"a list where a value goes", server_.Url("/array"), FetchFailureReason::Error, 1.0, "neither text, a number nor a boolean"},
        {"huge payload", server_.Url("/huge"), FetchFailureReason::Error, 1.5, "larger than"},
        {"cut mid-body", server_.Url("/cut"), FetchFailureReason::Error, 1.0, "from http://127.0.0.1"},
        {"not an http address", "ftp://127.0.0.1/x", FetchFailureReason::Error, 0.5, "does not start with http://"},
        {"throttled", server_.Url("/throttle"), FetchFailureReason::Throttled, 1.0, "throttles fetches for 2 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows expect the same words, no answer, so an earlier row's warning must not be left
        // to satisfy a later one.
        log_.Clear();
        // A new client per row, so no status, throttle window or value carries over.
        DesktopRemoteConfig rc(Fast(c.url));
        const Outcome o = Fetch(rc);
        EXPECT_EQ(o.runs, 1);
        EXPECT_EQ(o.status, TaskStatus::Faulted);
        EXPECT_LT(o.seconds, c.maxSeconds);
        // A client that waited inside the frame would show at least the 400 ms read timeout on the
        // slow row, well over this bound.
        EXPECT_LT(o.slowestFrame, 0.1) << "the request ran on the frame loop";
        const ConfigInfo info = rc.Info();
        EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
        EXPECT_EQ(info.lastFetchFailureReason, c.reason);
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.said)) << "no warning saying " << c.said;
        Activate(rc);
        EXPECT_EQ(rc.GetValue("showbanner").text, "") << "a failed fetch activates nothing";
    }

    // Throttled: asked again before its end, the client fails at once without a request.
    DesktopRemoteConfig rc(Fast(server_.Url("/throttle")));
    ASSERT_EQ(Fetch(rc).status, TaskStatus::Faulted);
    const auto end = rc.Info().throttledEndTime;
    // The end is a wall-clock time taken from the Retry-After header of 2 s. The tolerance covers
    // the time since the answer, including the extra frames that Fetch runs.
    EXPECT_NEAR(std::chrono::duration<double>(end - std::chrono::system_clock::now()).count(), 2.0, 0.5);
    // This fetch falls inside the 2 s window. It is refused without a request, yet the caller
    // still gets its continuation exactly once.
    const Outcome again = Fetch(rc);
    EXPECT_EQ(again.runs, 1);
    EXPECT_LT(again.seconds, 0.1);
    EXPECT_EQ(rc.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
}

TEST_F(RemoteConfigTest, AnAnswerForAnEngineThatHasGoneReachesNobody) {
    DesktopRemoteConfig rc(Fast(server_.Url("/slow")));
    int runs = 0;
    // Called directly because the Fetch helper would run frames until the result came.
    rc.FetchAsync(0s, [&](TaskStatus) { ++runs; });
    engine_.reset();  // the run of the game ends while the request is out
    // Outlasts both the client's read timeout and the handler's 1.5 s sleep, so a count of 0 means
    // the result was dropped and not that it was still on its way.
    std::this_thread::sleep_for(1600ms);
    engine_ = std::make_unique<Engine>();
    engine_->RunFrames(5);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(rc.Info().lastFetchStatus, LastFetchStatus::Pending) << "a new run starts with no fetch";
}

// The update check and the ad switches over the loopback server, as the game runs them.
class UpdateCheckTest : public RemoteConfigTest {
protected:
    GameObject* BuildScene(const std::string& url) {
        // Made only once per test. A second one would set its override first, and destroying the
        // old one afterwards would clear it again.
        if (!net_) net_ = std::make_unique<test::TestMachineNetwork>(dir_);
        // On a second call this destroys the earlier client, so the override is pointed at the new
        // one straight away, before any frame can use it.
        rc_ = std::make_unique<DesktopRemoteConfig>(Fast(url));
        Platform::Override<RemoteConfigService>(rc_.get());
        GameObject* go = GameObject::Create("Services");
        checker_ = go->AddComponent<RemoteConfigChecker>();
        checker_->allowDebug = true;
        GameObject* dialog = GameObject::Create("Dialog");
        // Hidden from the start, so a visible dialog later can only be the update check's doing.
        dialog->SetActive(false);
        check_ = go->AddComponent<appUpdationCheck>();
        check_->versionCheckConfigKey = "forceupdate";
        check_->liveVersionKey = "liveversion";
        check_->appOpenKey = "appopenafterad";
        check_->updateDialogueBox = Ref<GameObject>(dialog);
        return dialog;
    }
    // The condition is tested before each frame, so one that already holds runs none. The limit is
    // in real seconds because the server and the request run on real time, not game time.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        const auto t0 = Clock::now();
        while (!done()) {
            if (Clock::now() - t0 > std::chrono::duration<double>(seconds)) return false;
            engine_->Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void TearDown() override {
        // Its files lie in the test's data folder and its destructor withdraws the reachability
        // override, so it goes before the base fixture tears down.
        net_.reset();
        RemoteConfigTest::TearDown();
    }
    std::unique_ptr<test::TestMachineNetwork> net_;
    std::unique_ptr<DesktopRemoteConfig> rc_;
    // Borrowed from the scene's objects; each BuildScene call points both at the newest
    // components.
    RemoteConfigChecker* checker_ = nullptr;
    appUpdationCheck* check_ = nullptr;
};

TEST_F(UpdateCheckTest, SwitchesAreOnWhenMissingOffByAnyCaseAndANewerLiveVersionRaisesTheDialog) {
    GameObject* dialog = BuildScene(server_.Url("/ok"));
    // One frame only: the checks that follow need the fetched values not to be active yet.
    engine_->Frame();
    // Before the activation every switch reads on, each after its warning.
    EXPECT_TRUE(checker_->CanShowBanner());
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[SkyvaultRC] Key not found or empty: 'showbanner'. Defaulting to TRUE."));
    EXPECT_TRUE(log_.Contains("<color=green>Banner    (-Skyvault Value-)  => True</color>"));
    EXPECT_FALSE(check_->appOpenCheck);
    ASSERT_TRUE(RunUntil([&] { return log_.Contains("Remote data loaded and ready (last fetch time "); }, 3));
    EXPECT_TRUE(log_.Contains("RemoteConfig configured and ready!"));
    EXPECT_TRUE(log_.Contains("Fetch completed successfully!"));
    EXPECT_FALSE(checker_->CanShowBanner()) << "\"FALSE\"";
    EXPECT_FALSE(checker_->CanShowRewarded()) << "\"0\"";
    EXPECT_TRUE(checker_->CanShowInter()) << "\"Yes\"";
    // This is the empty showintervideo value. BooleanValue alone would read it as false, so the on
    // here comes from the checker's own rule for empty values.
    EXPECT_TRUE(checker_->CanShowRewardedInter()) << "empty reads on";
    EXPECT_TRUE(checker_->CanShowAppopen()) << "missing reads on";
    // The key is looked up on each call, so the change takes effect at once. The same switch read
    // off a few lines earlier, which shows that the answer comes from the new key.
    checker_->keyBanner = "notDefinedAnywhere";
    EXPECT_TRUE(checker_->CanShowBanner()) << "a key the remote side does not define reads on";
    EXPECT_TRUE(check_->appOpenCheck);
    EXPECT_TRUE(check_->isVersionCheckEnable);
    EXPECT_DOUBLE_EQ(check_->liveVersionNumber, 1.3);
    EXPECT_EQ(check_->currentVersionNumber, Application::version());
    // 1.3 is newer than this build's version: the dialog blocks and the start-up stays.
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_FALSE(check_->ReadyForNextScene);
    // Gives any delayed move to the next scene ample frames to happen before the flag is read.
    engine_->RunFrames(240);
    EXPECT_FALSE(check_->staticOneTime);
}

TEST_F(UpdateCheckTest, AServerThatFailsLetsTheStartUpMoveOnWithEverySwitchOn) {
    GameObject* dialog = BuildScene(server_.Url("/500"));
    // The server answers 500, so no live version is known: the start-up is released, the dialog
    // stays hidden and the switches keep their default.
    ASSERT_TRUE(RunUntil([&] { return log_.Contains("Fetch failed for unknown reason"); }, 3));
    EXPECT_TRUE(log_.Contains("Fetch encountered an error."));
    EXPECT_TRUE(check_->ReadyForNextScene);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_TRUE(checker_->CanShowBanner());
    // Cleared before the second scene is built, so the throttle message can only come from the new
    // client's fetch.
    log_.Clear();
    BuildScene(server_.Url("/throttle"));
    ASSERT_TRUE(RunUntil([&] { return log_.Contains("Fetch throttled until "); }, 3));
}

TEST_F(UpdateCheckTest, ABooleanSwitchHoldingAnythingElseReadsOnAndIsReportedOnce) {
    // This test serves its own answer. Stopping the fixture's server here does not upset TearDown,
    // because a second Stop finds no thread to join and does nothing.
    server_.Stop();
    test::LoopbackServer odd;
    odd.server().Get("/odd", [](const httplib::Request&, httplib::Response& r) { r.set_content(R"({"showbanner": "maybe"})", "application/json"); });
    odd.Start();
    BuildScene(odd.Url("/odd"));
    ASSERT_TRUE(RunUntil([&] { return log_.Contains("Remote data loaded and ready"); }, 3));
    // Leaves only what the two calls below log: both must answer on, but just the first may warn.
    log_.Clear();
    EXPECT_TRUE(checker_->CanShowBanner());
    EXPECT_TRUE(checker_->CanShowBanner());
    int said = 0;
    // Each matching entry adds one, so a warning repeated by the second call would make the total
    // 2.
    for (auto& e : log_.Entries()) said += e.message.find("holds \"maybe\", which is not a boolean. Defaulting to TRUE.") != std::string::npos;
    EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace nw

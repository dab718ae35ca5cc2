// The desktop's platform services: reachability read from the routing tables (and the offline
// override), the browser opener that never hands an address to a shell, pause notifications
// and the registry that hands them out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Probe.h"
#include "engine/time/Engine.h"
#include "platform/desktop/DesktopServices.h"
#include "src/core/platform/Platform.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/nightward-services-XXXXXX";
        // mkdtemp replaces the X's in the array itself and returns a pointer to it, so tmpl must
        // be writable, and path_ takes a copy of the name before the array goes.
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() {
        // With an error_code, remove_all reports file trouble instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Creates missing parent folders and replaces an existing file. The temporary stream is closed at
// the end of its statement, so the text is complete for a reader, or for a script about to be run,
// when this returns.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// ---- reachability

const char* kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// One line as in Linux's /proc/net/route. Flags are hex bits, 1 for up and 2 for gateway, so 0003
// is both. Addresses are hex as a little-endian machine prints them, bytes reversed, so 00FFFFFF
// is a 24-bit mask.
std::string Route4(const std::string& iface, const std::string& dest, const std::string& flags, const std::string& mask) {
    return iface + "\t" + dest + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}
// One line as in /proc/net/ipv6_route, which has no header. The prefix length is hex as well, so
// "40" is 64 bits; the default route has a zero destination and prefix "00".
std::string Route6(const std::string& dest, const std::string& prefix, const std::string& flags, const std::string& iface) {
    return dest + " " + prefix + " 00000000000000000000000000000000 00 fd000000000000000000000000000001 00000400 00000002 00000000 " +
           flags + "     " + iface + "\n";
}
const std::string kZero6(32, '0');

struct Machine {
    std::string route4;  // lines after the header; "-" for no file at all
    std::string route6;
    std::vector<std::pair<std::string, std::string>> operstate;  // interface, state
    std::vector<std::string> wwanByUevent;
};

struct ReachCase {
    const char* what;
    Machine machine;
    NetworkReachability expected;
};

// Pins down what counts as a way out. The route must be a default one, with zero destination and
// zero mask or prefix, and its flags must have the up bit and not the reject bit 200: 00000201 is
// up but rejecting, so it gives NotReachable. Loopback does not count. An operstate of down rules
// the interface out, while unknown or no entry at all does not. A modem is known by its name or
// its uevent file, and a local link wins over it even when listed second.
TEST(DesktopReachability, ReadsTheDefaultRouteAndTheInterfaceItLeavesBy) {
    const ReachCase cases[] = {
        {"no routing tables at all", {"-", "", {}, {}}, NetworkReachability::NotReachable},
        {"only the header", {"", "", {}, {}}, NetworkReachability::NotReachable},
        {"IPv4 default on a wired link", {Route4("eth0", "00000000", "0003", "00000000"), "", {{"eth0", "up"}}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv4 default on Wi-Fi", {Route4("wlp2s0", "00000000", "0003", "00000000"), "", {{"wlp2s0", "up"}}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"only a local subnet route", {Route4("eth0", "000200C0", "0001", "00FFFFFF"), "", {{"eth0", "up"}}, {}},
         NetworkReachability::NotReachable},
        {"default route that is not up", {Route4("eth0", "00000000", "0002", "00000000"), "", {{"eth0", "up"}}, {}},
         NetworkReachability::NotReachable},
        {"default route on an interface that is down", {Route4("eth0", "00000000", "0003", "00000000"), "", {{"eth0", "down"}}, {}},
         NetworkReachability::NotReachable},
        {"a tunnel reporting unknown", {Route4("tun0", "00000000", "0003", "00000000"), "", {{"tun0", "unknown"}}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"no sysfs entry for the interface", {Route4("veth9", "00000000", "0003", "00000000"), "", {}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"a mobile modem by name", {Route4("wwan0", "00000000", "0003", "00000000"), "", {{"wwan0", "up"}}, {}},
         NetworkReachability::ReachableViaCarrierDataNetwork},
        {"a mobile modem by its device type", {Route4("usb0", "00000000", "0003", "00000000"), "", {{"usb0", "up"}}, {"usb0"}},
         NetworkReachability::ReachableViaCarrierDataNetwork},
        {"Wi-Fi wins over the modem", {Route4("wwan0", "00000000", "0003", "00000000") + Route4("wlan0", "00000000", "0003", "00000000"), "",
                                        {{"wwan0", "up"}, {"wlan0", "up"}}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv6 default only", {"", Route6(kZero6, "00", "00000003", "eth0"), {{"eth0", "up"}}, {}},
         NetworkReachability::ReachableViaLocalAreaNetwork},
        {"IPv6 unreachable placeholder on lo", {"", Route6(kZero6, "00", "00200200", "lo"), {}, {}}, NetworkReachability::NotReachable},
        {"IPv6 reject default elsewhere", {"", Route6(kZero6, "00", "00000201", "eth0"), {{"eth0", "up"}}, {}},
         NetworkReachability::NotReachable},
        {"IPv6 route that is not the default", {"", Route6("fd000000000000000000000000000000", "40", "00000001", "eth0"), {{"eth0", "up"}}, {}},
         NetworkReachability::NotReachable},
        {"garbled lines are skipped", {"eth0 nonsense\n\t\t\n" + Route4("eth0", "00000000", "zz", "00000000"), "short line\n", {{"eth0", "up"}}, {}},
         NetworkReachability::NotReachable},
        {"loopback default route", {Route4("lo", "00000000", "0003", "00000000"), "", {}, {}}, NetworkReachability::NotReachable},
    };
    for (const ReachCase& c : cases) {
        TempDir root;
        const fs::path proc = root.path() / "proc", sys = root.path() / "sys";
        fs::create_directories(proc / "net");
        fs::create_directories(sys / "class" / "net");
        // "-" leaves out the IPv6 table too. An empty route4 still gets the header line, which
        // makes the header-only case.
        if (std::string(c.machine.route4) != "-") {
            Write(proc / "net" / "route", kRouteHeader + c.machine.route4);
            Write(proc / "net" / "ipv6_route", c.machine.route6);
        }
        for (auto& [iface, state] : c.machine.operstate) Write(sys / "class" / "net" / iface / "operstate", state + "\n");
        for (auto& iface : c.machine.wwanByUevent) Write(sys / "class" / "net" / iface / "uevent", "DEVTYPE=wwan\nINTERFACE=" + iface + "\n");
        DesktopReachability r(proc, sys);
        // Names make a failure readable, and the std::string makes EXPECT_EQ compare text even
        // where the names are plain char pointers.
        EXPECT_EQ(NetworkReachabilityName(r.FromSystem()), std::string(NetworkReachabilityName(c.expected))) << c.what;
    }
}

// Three sources in order of rank: the "offline" setting if it is set, whether true or false, then
// the engine's offline option, then the routing tables.
TEST(DesktopReachability, OfflineSettingOverridesTheMachine) {
    TempDir root;
    Write(root.path() / "proc" / "net" / "route", kRouteHeader + Route4("eth0", "00000000", "0003", "00000000"));
    DesktopReachability r(root.path() / "proc", root.path() / "sys");
    Probe::ClearSettings();
    EXPECT_EQ(r.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    Probe::SetSetting("offline", true);
    EXPECT_EQ(r.internetReachability(), NetworkReachability::NotReachable);
    Probe::SetSetting("offline", false);
    EXPECT_EQ(r.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);

    // --offline at start-up, until the setting says otherwise.
    Probe::ClearSettings();
    EngineOptions o;
    o.offline = true;
    {
        Engine engine(o);
        EXPECT_EQ(r.internetReachability(), NetworkReachability::NotReachable);
        // An explicit false beats the option, so false and unset are different states.
        Probe::SetSetting("offline", false);
        EXPECT_EQ(r.internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    Probe::ClearSettings();
}

// ---- opening addresses

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAndNoSpaces) {
    // The scheme is matched in either letter case, a host must follow it, and a bracketed host
    // must be closed. White space fails even at either end, so such an address is refused rather
    // than trimmed.
    const std::pair<const char*, bool> cases[] = {
        {"https://play.example.com/store/apps/details?id=game", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/Policy", true},
        {"https://user@example.com:8443/x#frag", true},
        {"http://[::1]:8080/", true},
        {"https://example.com/a;b&c|d$(e)`f`", true},  // odd but harmless: no shell ever sees it
        {"", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"market://details?id=game", false},
        {"https://", false},
        {"http:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--new-window", false},
        {"https://example.com/\t", false},
        {"http://[::1/", false},
        {" https://example.com", false},
    };
    for (auto [url, ok] : cases) {
        std::string why;
        EXPECT_EQ(IsWebAddress(url, &why), ok) << url;
        EXPECT_EQ(why.empty(), ok) << url << ": " << why;
    }
}

// A stand-in opener program that writes its argument count and arguments to a file.
fs::path MakeOpener(const fs::path& dir, const fs::path& out) {
    const fs::path script = dir / "opener";
    // Prints the argument count, then each argument on its own line. It writes to a .tmp file and
    // renames it, so the final name appears only when the text is complete and WaitForFile cannot
    // read half of it.
    Write(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out.string() + ".tmp'\nmv '" + out.string() + ".tmp' '" + out.string() + "'\n");
    // A file made by ofstream has no execute bit, without which the script could not be started
    // directly.
    chmod(script.c_str(), 0755);
    return script;
}

// The opener is a process of its own, so its file may turn up after OpenURL has returned. Polls
// for up to 500 * 10 ms, 5 seconds; if nothing comes, the result is an empty string and the
// caller's comparison fails instead of hanging.
std::string WaitForFile(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DesktopBrowser, HandsTheAddressOverAsOneArgumentWithoutAShell) {
    TempDir dir;
    const fs::path out = dir.path() / "args.txt";
    const fs::path marker = dir.path() / "pwned";
    DesktopBrowser browser(MakeOpener(dir.path(), out).string(), true);
    // If a shell parsed this, the part after the semicolon would create the marker file. ${IFS}
    // stands where a space would, because an address with a space is refused before the opener
    // starts.
    const std::string url = "https://example.com/a;touch${IFS}" + marker.string() + "&b=$(id)|c`id`";
    Probe::Take("openAddress");
    ASSERT_TRUE(browser.OpenURL(url));
    EXPECT_EQ(WaitForFile(out), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(marker));
    const auto recorded = Probe::Take("openAddress");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0], url);
}

TEST(DesktopBrowser, RefusesAnythingButAWebAddress) {
    TempDir dir;
    const fs::path out = dir.path() / "args.txt";
    // With true the opener may run in this test, so a refusal comes from the address and not from
    // being headless.
    DesktopBrowser browser(MakeOpener(dir.path(), out).string(), true);
    RecordingSink log;
    Log::AddSink(&log);
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "https://a b"}) {
        EXPECT_FALSE(browser.OpenURL(url)) << url;
    }
    Log::RemoveSink(&log);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "only http and https"));
    // An opener started by mistake would need a moment to write, so the check for no file waits
    // first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(out));
}

TEST(DesktopBrowser, HeadlessRunsOpenNothing) {
    TempDir dir;
    const fs::path out = dir.path() / "args.txt";
    // The second argument is left at its default here. The address below is a valid one, so the
    // refusal has to come from the headless run.
    DesktopBrowser browser(MakeOpener(dir.path(), out).string());
    Engine engine;  // headless
    EXPECT_FALSE(browser.OpenURL("https://example.com/"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(out));
}

TEST(DesktopBrowser, MissingOpenerIsReported) {
    DesktopBrowser browser("/nonexistent/nightward-opener", true);
    RecordingSink log;
    Log::AddSink(&log);
    EXPECT_FALSE(browser.OpenURL("https://example.com/"));
    Log::RemoveSink(&log);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "cannot start /nonexistent/nightward-opener"));
}

// ---- pause notifications

TEST(DesktopApplicationPause, ListenersHearTheEnginesPauseAndResume) {
    Engine engine;
    DesktopApplicationPause service;
    std::vector<bool> heard;
    // The callbacks hold references to local vectors, so both are removed before the vectors go.
    const int id = service.AddListener([&](bool paused) { heard.push_back(paused); });
    std::vector<bool> other;
    const int second = service.AddListener([&](bool paused) { other.push_back(paused); });
    EXPECT_FALSE(service.IsPaused());
    engine.SetApplicationPaused(true);
    EXPECT_TRUE(service.IsPaused());
    engine.SetApplicationPaused(true);  // no change, no call
    // Removed between pause and resume: other keeps only the true, while heard gets the false as
    // well.
    service.RemoveListener(second);
    engine.SetApplicationPaused(false);
    EXPECT_FALSE(service.IsPaused());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(other, std::vector<bool>{true});
    service.RemoveListener(id);
}

// ---- the registry

class FakeReachability final : public ReachabilityService {
public:
    // A fixed answer, unlike what a wired or Wi-Fi machine gives, so it shows that the double is
    // the one asked.
    NetworkReachability internetReachability() override { return NetworkReachability::ReachableViaCarrierDataNetwork; }
};

TEST(PlatformRegistry, DesktopServicesAreTheDefaultsAndATestDoubleReplacesThemUntilCleared) {
    EXPECT_NE(dynamic_cast<DesktopVibration*>(&Platform::Vibration()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopReachability*>(&Platform::Reachability()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopBrowser*>(&Platform::Browser()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopApplicationPause*>(&Platform::ApplicationPause()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopDisplay*>(&Platform::Display()), nullptr);
    ReachabilityService* real = &Platform::Reachability();
    FakeReachability fake;
    Platform::Override<ReachabilityService>(&fake);
    EXPECT_EQ(Platform::Reachability().internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    // Cleared while fake is still alive, as the registry was given its address. The comparison
    // then shows that the same service object is back, not a new one.
    Platform::Override<ReachabilityService>(nullptr);
    EXPECT_EQ(&Platform::Reachability(), real);
}

TEST(DesktopVibration, WithoutAControllerNothingBuzzesAndNothingBreaks) {
    // Headless tests never start SDL's controller subsystem: no controller, no rumble.
    DesktopVibration v;
    EXPECT_FALSE(v.HasVibrator());
    // These calls have no result to check; they only have to return normally, the last one with a
    // negative duration.
    v.Vibrate(22, VibrationService::kDefaultAmplitude, false);
    v.Vibrate(60, 255, true);
    v.Vibrate(-5, 10, false);
}

}  // namespace
}  // namespace nw

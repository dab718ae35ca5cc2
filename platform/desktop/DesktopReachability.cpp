/*
 * Decides how the machine reaches the internet by reading the kernel's routing tables as text.
 * Probe settings and the engine's offline option are asked first; if they don't settle it,
 * FromSystem scans the IPv4 and IPv6 tables for default routes and passes each route's interface
 * through InterfaceUsable and IsCarrier. Nothing is cached, so each call sees the present state.
 * Both root folders are parameters, and all paths are built from them.
 */
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Probe.h"
#include "engine/time/Engine.h"
#include "platform/desktop/DesktopServices.h"

namespace nw {

namespace {
constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: "unreachable" placeholders

// A file that is missing or can't be read gives an empty string, which InterfaceUsable accepts as
// a usable state.
std::string ReadFirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (in) std::getline(in, line);
    return line;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The whole text must be hexadecimal: "0003" gives 3, while "3x" fails the length check, and empty
// or overflowing text makes stoul throw and ends as false.
bool HexFlags(const std::string& text, unsigned& out) {
    try {
        size_t used = 0;
        out = static_cast<unsigned>(std::stoul(text, &used, 16));
        return used == text.size();
    } catch (...) {
        return false;
    }
}
}  // namespace

DesktopReachability::DesktopReachability(std::filesystem::path procRoot, std::filesystem::path sysRoot)
    : procRoot_(std::move(procRoot)), sysRoot_(std::move(sysRoot)) {}

NetworkReachability DesktopReachability::internetReachability() {
    // The runner's (and --offline's) word wins over the machine's real network.
    const nlohmann::json offline = Probe::Setting("offline");
    // A boolean setting, even false, keeps the engine's own offline option from being looked at;
    // false outside a scenario falls through to the routing tables.
    if (offline.is_boolean()) {
        if (offline.get<bool>()) return NetworkReachability::NotReachable;
        // A scenario's word is all there is: online means online, whatever this machine has.
        if (Probe::Setting("scenarioNetwork") == true) return NetworkReachability::ReachableViaLocalAreaNetwork;
    } else if (Engine* e = Engine::CurrentOrNull(); e && e->options().offline) {
        return NetworkReachability::NotReachable;
    }
    return FromSystem();
}

bool DesktopReachability::InterfaceUsable(const std::string& iface) const {
    // Loopback reaches only this machine, so a route over it says nothing about the internet.
    if (iface.empty() || iface == "lo") return false;
    const std::filesystem::path dir = sysRoot_ / "class" / "net" / iface;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return true;  // no sysfs (some containers): trust the route
    const std::string state = ReadFirstLine(dir / "operstate");
    // Tunnels and some virtual links report "unknown" while they carry traffic.
    return state.empty() || state == "up" || state == "unknown";
}

bool DesktopReachability::IsCarrier(const std::string& iface) const {
    if (StartsWith(iface, "wwan") || StartsWith(iface, "rmnet") || StartsWith(iface, "ccmni") || StartsWith(iface, "ppp"))
        return true;
    // A modem may carry another name than the prefixes above; the kernel still lists its device
    // type here. A missing file yields no lines and so false.
    std::ifstream uevent(sysRoot_ / "class" / "net" / iface / "uevent");
    for (std::string line; std::getline(uevent, line);)
        if (line == "DEVTYPE=wwan") return true;
    return false;
}

NetworkReachability DesktopReachability::FromSystem() const {
    bool lan = false, carrier = false;
    // Both tables feed the same two flags, and a route over an unusable interface sets neither.
    auto found = [&](const std::string& iface) {
        if (!InterfaceUsable(iface)) return;
        (IsCarrier(iface) ? carrier : lan) = true;
    };
    // IPv4: Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT (hex fields).
    {
        std::ifstream route(procRoot_ / "net" / "route");
        std::string line;
        std::getline(route, line);  // header
        while (std::getline(route, line)) {
            std::istringstream fields(line);
            std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
            if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) continue;
            unsigned f = 0;
            if (destination != "00000000" || mask != "00000000" || !HexFlags(flags, f)) continue;
            // Flags "0003" hold the up bit and count; "0201" is up too but also a reject entry, so
            // it does not.
            if ((f & kRouteUp) && !(f & kRouteReject)) found(iface);
        }
    }
    // IPv6: destination, prefix length, source, prefix length, next hop, metric, refcnt, use,
    // flags, interface.
    {
        std::ifstream route(procRoot_ / "net" / "ipv6_route");
        std::string line;
        while (std::getline(route, line)) {
            std::istringstream fields(line);
            std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcnt, use, flags, iface;
            if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refcnt >> use >> flags >> iface))
                continue;
            unsigned f = 0;
            // This table writes addresses as 32 hex digits without colons, so the default route is
            // 32 zeros with prefix length "00".
            if (destination != std::string(32, '0') || prefix != "00" || !HexFlags(flags, f)) continue;
            if ((f & kRouteUp) && !(f & kRouteReject)) found(iface);
        }
    }
    // The local network wins when both kinds are found. Tables that can't be read set no flag and
    // end as not reachable.
    if (lan) return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
}

}  // namespace nw

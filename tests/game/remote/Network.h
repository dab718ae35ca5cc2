#pragma once
// The desktop reachability service reading a machine of the test's own: a /proc and /sys
// with one default route on eth0 (online) or none (offline), so a test does not depend on the
// network of the machine it runs on. The probe setting "offline" still wins over it.
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/desktop/DesktopServices.h"
#include "src/core/platform/Platform.h"

namespace nw::test {

class TestMachineNetwork {
public:
    explicit TestMachineNetwork(const std::filesystem::path& dir) : root_(dir / "machine") {
        std::filesystem::create_directories(root_ / "proc" / "net");
        std::filesystem::create_directories(root_ / "sys" / "class" / "net" / "eth0");
        std::ofstream(root_ / "sys" / "class" / "net" / "eth0" / "operstate") << "up\n";
        SetOnline(true);
        service_ = std::make_unique<DesktopReachability>(root_ / "proc", root_ / "sys");
        Platform::Override<ReachabilityService>(service_.get());
    }
    ~TestMachineNetwork() { Platform::Override<ReachabilityService>(nullptr); }

    // The routing table with or without its default route.
    void SetOnline(bool online) {
        std::ofstream route(root_ / "proc" / "net" / "route");
        route << "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
        if (online) route << "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
    }

private:
    std::filesystem::path root_;
    std::unique_ptr<DesktopReachability> service_;
};

}  // namespace nw::test

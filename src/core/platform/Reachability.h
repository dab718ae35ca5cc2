#pragma once
// Whether the device has a way out to the internet, and which: the game only asks, it never
// pings anything itself.
namespace nw {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

const char* NetworkReachabilityName(NetworkReachability reachability);

class ReachabilityService {
public:
    virtual ~ReachabilityService() = default;
    // Asked again on every call: the network comes and goes while the game runs.
    virtual NetworkReachability internetReachability() = 0;
};

}  // namespace nw

/*
 * Turns a reachability value into its name; a number outside the enum gives "NotReachable", the
 * same text as a real lack of network.
 */
#include "src/core/platform/Reachability.h"

namespace nw {

const char* NetworkReachabilityName(NetworkReachability reachability) {
    switch (reachability) {
        case NetworkReachability::NotReachable: return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork: return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork: return "ReachableViaLocalAreaNetwork";
    }
    return "NotReachable";
}

}  // namespace nw

/*
 * Registers the desktop service classes as platform defaults during static initialisation. Each
 * registration hands over a factory that builds the service with its default arguments, so no
 * service object is made here.
 */
#include "platform/desktop/DesktopServices.h"

namespace nw {

namespace {
// The desktop's own services, made on first use.
[[maybe_unused]] const bool kRegistered = [] {
    Platform::RegisterDefault<VibrationService>([] { return std::make_unique<DesktopVibration>(); });
    Platform::RegisterDefault<ReachabilityService>([] { return std::make_unique<DesktopReachability>(); });
    Platform::RegisterDefault<AddressOpener>([] { return std::make_unique<DesktopBrowser>(); });
    Platform::RegisterDefault<ApplicationPauseService>([] { return std::make_unique<DesktopApplicationPause>(); });
    Platform::RegisterDefault<DisplayService>([] { return std::make_unique<DesktopDisplay>(); });
    Platform::RegisterDefault<ReviewService>([] { return std::make_unique<DesktopReview>(); });
    Platform::RegisterDefault<AnalyticsService>([] { return std::make_unique<DesktopAnalytics>(); });
    // The value only gives the constant something to hold; the lambda runs for the registrations
    // above.
    return true;
}();
}  // namespace

}  // namespace nw

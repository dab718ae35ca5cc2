#pragma once
// The store's in-app review: ask for a review flow, then launch it with what the store
// returned. Both answers come back on the main thread (a store may answer inside the call). A store
// that cannot review reports failure, and the game carries on without one.
#include <functional>
#include <string>

namespace nw {

struct ReviewInfo {
    std::string token;  // the store's handle of the flow it prepared
};

class ReviewService {
public:
    virtual ~ReviewService() = default;
    // done(ok, info): ok false when no flow can be shown now.
    virtual void RequestReviewFlow(std::function<void(bool ok, ReviewInfo info)> done) = 0;
    virtual void LaunchReviewFlow(const ReviewInfo& info, std::function<void()> done) = 0;
};

}  // namespace nw

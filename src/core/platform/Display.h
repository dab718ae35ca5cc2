#pragma once
// The screen itself: a game that is played without touching the screen for a while (a
// cutscene, the car drive) must not let it dim and lock.
namespace nw {

class DisplayService {
public:
    virtual ~DisplayService() = default;
    virtual void SetNeverSleep(bool neverSleep) = 0;
    virtual bool neverSleep() const = 0;
};

}  // namespace nw

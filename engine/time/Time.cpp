/*
 * Turns each real frame time into game time and a count of fixed steps, which the caller runs one
 * by one between BeginFixedStep and EndFixedStep; the free functions read the current engine's
 * clock.
 */
#include "engine/time/Time.h"

#include <algorithm>

#include "engine/time/Engine.h"

namespace nw {

int Clock::BeginFrame(double realDelta) {
    ++frameCount_;
    if (realDelta < 0) realDelta = 0;
    unscaledDeltaTime_ = static_cast<float>(realDelta);
    realtime_ += realDelta;
    unscaledTime_ += realDelta;
    // A long stall (a debugger, a slow load) must not turn into a burst of game time.
    const double capped = std::min(realDelta, static_cast<double>(kMaxDeltaTime));
    deltaTime_ = static_cast<float>(capped * timeScale_);
    time_ += static_cast<double>(deltaTime_);
    accumulator_ += static_cast<double>(deltaTime_);
    int steps = 0;
    // A 0.05 s frame from an empty accumulator gives 2 steps and carries about 0.01 s over; the
    // 1e-9 keeps rounding from delaying a step that is due.
    while (accumulator_ + 1e-9 >= fixedDeltaTime_) {
        accumulator_ -= fixedDeltaTime_;
        ++steps;
    }
    return steps;
}

void Clock::EndFixedStep() {
    // Moves on after the step, so code inside it reads the time at which the step began.
    fixedTime_ += fixedDeltaTime_;
    inFixedStep_ = false;
}

namespace Time {
Clock& clock() { return Engine::Current().clock(); }
float deltaTime() { return clock().deltaTime(); }
float unscaledDeltaTime() { return clock().unscaledDeltaTime(); }
float fixedDeltaTime() { return clock().fixedDeltaTime(); }
float time() { return static_cast<float>(clock().time()); }
float unscaledTime() { return static_cast<float>(clock().unscaledTime()); }
float realtimeSinceStartup() { return static_cast<float>(clock().realtimeSinceStartup()); }
float timeScale() { return clock().timeScale(); }
void SetTimeScale(float scale) { clock().SetTimeScale(scale); }
uint64_t frameCount() { return clock().frameCount(); }
}  // namespace Time

}  // namespace nw

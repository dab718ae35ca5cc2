#pragma once
// Game time and real time, as every component reads them. Game time advances by the real frame
// time (capped at 0.333 s) times the time scale; fixed steps of 0.02 s of game time are taken
// from an accumulator. A headless run steps a fixed real frame time, so runs repeat exactly.
#include <cstdint>

namespace nw {

class Clock {
public:
    static constexpr float kMaxDeltaTime = 0.333f;

    // Advance one frame by this much real time; returns how many fixed steps are due.
    int BeginFrame(double realDelta);
    void BeginFixedStep() { inFixedStep_ = true; }
    void EndFixedStep();
    void EndFrame() {}

    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void SetFixedDeltaTime(float v) { fixedDeltaTime_ = v > 0.0001f ? v : 0.0001f; }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realtime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float v) { timeScale_ = v < 0 ? 0 : v; }
    uint64_t frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0, accumulator_ = 0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

// The running engine's clock.
namespace Time {
Clock& clock();
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
float time();
float unscaledTime();
float realtimeSinceStartup();
float timeScale();
void SetTimeScale(float scale);
uint64_t frameCount();
}  // namespace Time

}  // namespace nw

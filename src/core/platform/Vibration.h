#pragma once
// The device's vibrator: one buzz of a given length. Phones have one; on the desktop a game
// controller's rumble stands in, and without one nothing happens.
#include <cstdint>

namespace nw {

class VibrationService {
public:
    // The platform's own strength for a buzz.
    static constexpr int kDefaultAmplitude = -1;

    virtual ~VibrationService() = default;

    // Something can buzz right now.
    virtual bool HasVibrator() const = 0;
    // One buzz of `milliseconds`; `amplitude` 1..255 or kDefaultAmplitude; `cancel` stops a
    // running buzz first. Returns at once; does nothing without a vibrator.
    virtual void Vibrate(int64_t milliseconds, int amplitude, bool cancel) = 0;
};

}  // namespace nw

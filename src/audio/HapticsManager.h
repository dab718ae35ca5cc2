#pragma once
// The long-lived vibration service: four strengths of one short buzz each, played only while
// the stored "Vibration" flag is on. Reached through `Instance`; callers skip it when none.
// DemoHaptics offers the same buzzes, and the on/off switch, as button actions.
#include <cstdint>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace nw {

class HapticsManager : public Component {
public:
    static Ref<HapticsManager> Instance;

    // Stored preference key of the on/off flag.
    static const std::string vibrationPref;  // "Vibration"

    // Buzz lengths in milliseconds.
    static constexpr int64_t kMiniMs = 22;
    static constexpr int64_t kShortMs = 35;
    static constexpr int64_t kMediumMs = 50;
    static constexpr int64_t kHeavyMs = 60;

    // "Vibration" (default 1) == 1; read again on every call.
    bool IsVibrationOn() const;

    void DoHaptics_Mini();    // an item picked up; the player hurt
    void DoHaptics_Short();   // only from DemoHaptics
    void DoHaptics_Medium();  // scares, the zombie camera effect, a level won
    void DoHaptics_Heavy();   // the player dies

    void Awake() override;

private:
    void Buzz(int64_t milliseconds);
};

class DemoHaptics : public Component {
public:
    void UI_HapticsOnOff();
    void UI_Short();
    void UI_Medium();
    void UI_Heavy();
};

}  // namespace nw

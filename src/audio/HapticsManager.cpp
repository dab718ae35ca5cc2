#include "src/audio/HapticsManager.h"

#include <algorithm>
#include <limits>

#include "engine/base/Probe.h"
#include "engine/io/Prefs.h"
#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"
#include "src/core/PrefKeys.h"
#include "src/core/platform/Platform.h"

namespace nw {

NW_REGISTER_COMPONENT(HapticsManager, Component) {
    t.Method("DoHaptics_Mini", &HapticsManager::DoHaptics_Mini);
    t.Method("DoHaptics_Short", &HapticsManager::DoHaptics_Short);
    t.Method("DoHaptics_Medium", &HapticsManager::DoHaptics_Medium);
    t.Method("DoHaptics_Heavy", &HapticsManager::DoHaptics_Heavy);
}

NW_REGISTER_COMPONENT(DemoHaptics, Component) {
    t.Method("UI_HapticsOnOff", &DemoHaptics::UI_HapticsOnOff);
    t.Method("UI_Short", &DemoHaptics::UI_Short);
    t.Method("UI_Medium", &DemoHaptics::UI_Medium);
    t.Method("UI_Heavy", &DemoHaptics::UI_Heavy);
}

Ref<HapticsManager> HapticsManager::Instance;
const std::string HapticsManager::vibrationPref{PrefKeys::Vibration.key};

namespace {
constexpr int kVibrationOnDefault = PrefKeys::Vibration.defaultValue;
}  // namespace

bool HapticsManager::IsVibrationOn() const { return Prefs::GetInt(vibrationPref, kVibrationOnDefault) == 1; }

void HapticsManager::Awake() {
    if (Instance && Instance.get() != this) {
        // A second service (its scene loaded again) removes itself; the first keeps serving.
        // Switched off now and freed at the end of the frame: freeing an object from inside
        // its own Awake would pull it out from under the activation still walking it.
        gameObject()->SetActive(false);
        Destroy(gameObject());
        return;
    }
    Instance = Ref<HapticsManager>(this);
    DontDestroyOnLoad(gameObject());
}

void HapticsManager::Buzz(int64_t milliseconds) {
    if (!IsVibrationOn()) return;
    Probe::Record("vibration", milliseconds);
    Platform::Vibration().Vibrate(milliseconds, VibrationService::kDefaultAmplitude, false);
}

void HapticsManager::DoHaptics_Mini() { Buzz(kMiniMs); }
void HapticsManager::DoHaptics_Short() { Buzz(kShortMs); }
void HapticsManager::DoHaptics_Medium() { Buzz(kMediumMs); }
void HapticsManager::DoHaptics_Heavy() { Buzz(kHeavyMs); }

void DemoHaptics::UI_HapticsOnOff() {
    const std::string& key = HapticsManager::vibrationPref;
    // Computed wide: a stored minimum int would overflow 1 - value.
    const int64_t flipped = 1 - static_cast<int64_t>(Prefs::GetInt(key, kVibrationOnDefault));
    Prefs::SetInt(key, static_cast<int>(std::clamp<int64_t>(flipped, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void DemoHaptics::UI_Short() {
    if (HapticsManager* h = HapticsManager::Instance.get()) h->DoHaptics_Short();
}
void DemoHaptics::UI_Medium() {
    if (HapticsManager* h = HapticsManager::Instance.get()) h->DoHaptics_Medium();
}
void DemoHaptics::UI_Heavy() {
    if (HapticsManager* h = HapticsManager::Instance.get()) h->DoHaptics_Heavy();
}

}  // namespace nw

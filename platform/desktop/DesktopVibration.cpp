#include <SDL.h>

#include <algorithm>
#include <map>

#include "engine/base/Log.h"
#include "platform/desktop/DesktopServices.h"

namespace nw {

namespace {
// The phone's "default strength" has no rumble equivalent; three quarters of full feels like
// a phone's buzz on the controllers tried.
constexpr Uint16 kDefaultRumble = 0xC000;

Uint16 RumbleStrength(int amplitude) {
    if (amplitude == VibrationService::kDefaultAmplitude) return kDefaultRumble;
    const int a = std::clamp(amplitude, 0, 255);
    return static_cast<Uint16>(a * 0xFFFF / 255);
}
}  // namespace

struct DesktopVibration::Impl {
    // Controllers opened here, by joystick instance id; the input module keeps its own handles.
    std::map<SDL_JoystickID, SDL_GameController*> opened;

    static bool Ready() { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }

    // The first controller that can rumble, opening it when nobody has yet.
    SDL_GameController* FirstRumbler() {
        if (!Ready()) return nullptr;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (!SDL_IsGameController(i)) continue;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            SDL_GameController* pad = SDL_GameControllerFromInstanceID(id);
            if (!pad) {
                auto it = opened.find(id);
                pad = it != opened.end() ? it->second : nullptr;
            }
            if (!pad) {
                pad = SDL_GameControllerOpen(i);
                if (!pad) continue;
                opened[id] = pad;
            }
            if (SDL_GameControllerHasRumble(pad)) return pad;
        }
        return nullptr;
    }
};

DesktopVibration::DesktopVibration() : impl_(std::make_unique<Impl>()) {}

DesktopVibration::~DesktopVibration() {
    if (!Impl::Ready()) return;  // SDL already shut down and closed everything
    for (auto& [id, pad] : impl_->opened) SDL_GameControllerClose(pad);
}

bool DesktopVibration::HasVibrator() const { return impl_->FirstRumbler() != nullptr; }

void DesktopVibration::Vibrate(int64_t milliseconds, int amplitude, bool cancel) {
    SDL_GameController* pad = impl_->FirstRumbler();
    if (!pad || milliseconds <= 0) return;
    // A new rumble replaces a running one in SDL; stopping first only matters for cancel.
    if (cancel) SDL_GameControllerRumble(pad, 0, 0, 0);
    const Uint16 strength = RumbleStrength(amplitude);
    const Uint32 length = static_cast<Uint32>(std::min<int64_t>(milliseconds, 0xFFFFFFFF));
    if (SDL_GameControllerRumble(pad, strength, strength, length) != 0)
        Log::Warning(std::string("Vibration: the controller refused to rumble: ") + SDL_GetError());
}

}  // namespace nw

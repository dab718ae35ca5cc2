#include <SDL.h>

#include "platform/desktop/DesktopServices.h"

namespace nw {

void DesktopDisplay::SetNeverSleep(bool neverSleep) {
    neverSleep_ = neverSleep;
    // Without video there is no screen saver to hold off (headless runs).
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (neverSleep)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace nw

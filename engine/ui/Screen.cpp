/*
 * Answers the screen size from an override if one applies, then from the current engine's options,
 * then from a fixed default.
 */
#include "engine/ui/Screen.h"

#include "engine/time/Engine.h"

namespace nw::Screen {

namespace {
struct Override {
    const Engine* engine = nullptr;
    bool set = false;
    int width = 0, height = 0;
};
Override gOverride;

// An override set for one engine lapses when another is current; one set with no engine applies
// only while there is none.
bool Active() { return gOverride.set && gOverride.engine == Engine::CurrentOrNull(); }
}  // namespace

int width() {
    if (Active()) return gOverride.width;
    if (const Engine* e = Engine::CurrentOrNull()) return e->options().width;
    return 1920;
}

int height() {
    if (Active()) return gOverride.height;
    if (const Engine* e = Engine::CurrentOrNull()) return e->options().height;
    return 1080;
}

void SetSize(int w, int h) {
    if (w <= 0 || h <= 0) {
        ClearSize();
        return;
    }
    gOverride = {Engine::CurrentOrNull(), true, w, h};
}

void ClearSize() { gOverride = {}; }

}  // namespace nw::Screen

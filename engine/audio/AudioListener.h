#pragma once
// The ears of the scene: its transform places every 3D sound. One listener is active at a time
// (the first enabled one; a second logs a warning). Also home of the global audio controls.
#include "engine/scene/Component.h"

namespace nw {

class AudioListener : public Component {
public:
    // ---- global controls (reset to unpaused, volume 1 when an engine starts)
    // Every source not ignoring the pause holds its position until resumed; new plays start held.
    static void SetPause(bool paused);
    static bool pause();
    // Master gain over every source, 0..1.
    static void SetVolume(float volume);
    static float volume();

    // The listener whose transform places 3D sound; null when none is active (3D sources are
    // then heard as if the listener stood at the origin facing +z).
    static AudioListener* Active();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace nw

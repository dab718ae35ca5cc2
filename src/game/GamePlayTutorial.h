#pragma once
// The first-person tutorial: drag the look pad, then the joystick, each until its detector has
// seen a sustained drag, with dips to black between and a closing message. It ends by hiding
// itself and showing the HUD. Every activation runs it again from the start.
#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"
#include "src/player/InputHandle.h"

namespace nw {

class GamePlayTutorial : public Component {
public:
    Ref<Image> blackImage;       // full-screen cover
    float animTime = 0;          // each fade
    Ref<GameObject> moveFreelytxt;
    Ref<GameObject> touchpad;
    Ref<InputHandle> touchInput;
    Ref<GameObject> joystick;
    Ref<InputHandle> joystickInput;

    void OnEnable() override;

private:
    Routine Tutorial();
    // Fades the cover's opacity over animTime of game time, then runs onComplete.
    void Fade(float to, std::function<void()> onComplete);
    void Finish();
};

}  // namespace nw

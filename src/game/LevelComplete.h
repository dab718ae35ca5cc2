#pragma once
// The win panel: a splash, then the stars filled and scaled in one after another, then the
// buttons. Game time is stopped while the panel is up, so all of it runs on real time.
#include <vector>

#include "engine/base/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Routine.h"
#include "engine/ui/Image.h"

namespace nw {

class LevelComplete : public Component {
public:
    Ref<GameObject> winSplash;
    float startDealy = 0;    // not used by the presentation
    float animDuration = 0;  // splash time, and each star's fill and scale time
    float waitTime = 0;      // extra pause after each star
    Vector3 startScale{};    // each star's scale before it animates
    std::vector<Ref<GameObject>> btns;
    std::vector<Ref<Image>> stars;

    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Presentation();
};

}  // namespace nw

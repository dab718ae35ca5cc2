#pragma once
// Something that opens and closes when used (a cabinet's sliding drawer, a locker's turning
// door): each press moves its parts to their open pose, or back to their rest pose, over the
// gameplay manager's animTime.
#include <vector>

#include "engine/base/Math.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace nw {

enum class AnimType : int32_t {
    Postion = 0,   // the parts slide
    Rotation = 1,  // the parts turn
};

// One moving part with its open and closed poses: local positions for a slide, local Euler
// angles in degrees for a turn.
struct CabinAnimData {
    NW_RECORD;
    Ref<Transform> cabin;
    Vector3 targetPos;
    Vector3 RestPos;
};

class IntreactableObject : public Component {
public:
    bool useLocal = true;  // moves are relative to each part's parent (forced on when created)
    AnimType animType = AnimType::Postion;
    std::vector<CabinAnimData> animData;
    bool isDoorOpen = false;

    // Opens it when closed, closes it when open.
    void PlayAnim();

    void Awake() override;
};

}  // namespace nw

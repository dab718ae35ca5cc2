#pragma once
// The aim ray: cast every frame from this object (the first-person camera) along its forward.
// While it rests on something usable (an interactable, or an item not yet picked) the
// interaction button shows in place of the aim button; the interaction button then uses it.
#include <cstdint>

#include "engine/base/Math.h"
#include "engine/physics/Collider.h"
#include "engine/reflect/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "src/player/Door.h"
#include "src/player/IntreactableObject.h"
#include "src/player/PickItem.h"

namespace nw {

// What the last cast hit, kept through a weak reference to the collider.
struct RaycastHitRecord {
    NW_RECORD;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
};

class PlayerRaycast : public Component {
public:
    bool canRayCast = true;
    float rayLength = 10;
    uint32_t layerMask = 0xFFFFFFFFu;  // all layers
    Ref<GameObject> pickupButton;      // the interaction button
    Ref<GameObject> aimButton;         // optional
    bool allowDebug = false;
    Color missColor{1, 0, 0, 1};
    Color hitColor{0, 1, 0, 1};
    float hitSphereSize = 0.1f;
    RaycastHitRecord hitCollider;
    bool didHitCollider = false;
    Ref<IntreactableObject> currentHitObject;  // at most one of these two is set
    Ref<PickItem> pickItem;
    // A simple door under the aim while the player stands at it: the interaction button turns
    // it, so it opens without a keyboard. Looked up after the two above.
    Ref<Door> currentDoor;

    // The interaction button: opens or closes what is aimed at, or picks it up.
    void HandButton();
    void HandBtnState(bool state);

    void Update() override;
};

}  // namespace nw

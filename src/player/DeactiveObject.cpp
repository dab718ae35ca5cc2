/*
 * Runs a lifetime timer that starts afresh at each activation and ends by raising the event and
 * switching the object off.
 */
#include "src/player/DeactiveObject.h"

#include "engine/reflect/Register.h"
#include "engine/scene/GameObject.h"

namespace nw {

NW_REGISTER_COMPONENT(DeactiveObject, Component) {
    t.Field("deactiveOnHit", &DeactiveObject::deactiveOnHit);
    t.Field("deactiveTime", &DeactiveObject::deactiveTime);
    t.Field("deactiveEvent", &DeactiveObject::deactiveEvent);
    t.Method("Deactive", &DeactiveObject::Deactive);
}

void DeactiveObject::OnEnable() {
    CancelInvoke("Deactive");
    Invoke("Deactive", deactiveTime, [this] { Deactive(); });
}

// An object hidden early still has its call pending; left alone, it could cut the next activation
// short.
void DeactiveObject::OnDisable() { CancelInvoke("Deactive"); }

void DeactiveObject::Deactive() {
    // Raised first, so listeners run while the object is still active.
    deactiveEvent.Invoke();
    gameObject()->SetActive(false);
}

void DeactiveObject::OnCollisionEnter(const Collision&) {
    if (deactiveOnHit) gameObject()->SetActive(false);
}

}  // namespace nw

#include "src/player/IntreactableObject.h"

#include "engine/reflect/Register.h"
#include "engine/tween/Tween.h"
#include "src/game/GamepalyManager.h"
#include "src/player/PlayerHub.h"

namespace nw {

NW_REGISTER_ENUM(AnimType, {{"Postion", AnimType::Postion}, {"Rotation", AnimType::Rotation}});

NW_REGISTER_RECORD(CabinAnimData) {
    t.Field("cabin", &CabinAnimData::cabin);
    t.Field("targetPos", &CabinAnimData::targetPos);
    t.Field("RestPos", &CabinAnimData::RestPos);
}

NW_REGISTER_COMPONENT(IntreactableObject, Component) {
    t.Field("useLocal", &IntreactableObject::useLocal);
    t.Field("animType", &IntreactableObject::animType);
    t.Field("animData", &IntreactableObject::animData);
    t.Field("isDoorOpen", &IntreactableObject::isDoorOpen);
    t.Method("PlayAnim", &IntreactableObject::PlayAnim);
}

void IntreactableObject::Awake() {
    // Every part starts at its rest turn. (Nothing in this engine is baked static, so the parts
    // are free to move without being marked.)
    for (const CabinAnimData& part : animData)
        if (Transform* cabin = part.cabin.get()) cabin->SetLocalEulerAngles(part.RestPos);
    useLocal = true;
}

void IntreactableObject::PlayAnim() {
    const GamepalyManager* gameplay = HubGameplay();
    const float duration = gameplay ? gameplay->animTime : 0.0f;
    for (const CabinAnimData& part : animData) {
        Transform* cabin = part.cabin.get();
        if (!cabin) continue;
        // It was open, so it closes (and the other way round).
        const Vector3 to = isDoorOpen ? part.RestPos : part.targetPos;
        // A press during a move starts the new move from where the part is now.
        Tweens::Kill(cabin);
        TweenPtr move = animType == AnimType::Rotation ? Tweens::LocalRotate(cabin, to, duration, RotateMode::Fast)
                                                       : Tweens::LocalMove(cabin, to, duration);
        move->SetEase(Ease::Linear);
    }
    isDoorOpen = !isDoorOpen;
}

}  // namespace nw

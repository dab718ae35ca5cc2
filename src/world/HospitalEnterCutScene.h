#pragma once
// The camera work of the hospital-entry cutscene: the view passes from the player's camera to
// the cutscene camera, the cutscene body holds the torch, the camera walks in and looks right,
// left and ahead, a zombie scare shakes it, and at the end the player stands at the body's spot
// with the first-person view back and the cutscene's hierarchy switched off. The start routine
// runs once, when the cutscene's objects first come on; the public operations are signals.
#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Routine.h"
#include "src/player/PlayerController.h"

namespace nw {

class HospitalEnterCutScene : public Component {
public:
    Ref<GameObject> playerCamera;
    Ref<PlayerController> player;
    Ref<GameObject> playerHand;
    Ref<GameObject> cutSceneCam;   // moved and turned here
    Ref<Animator> cutScenePlayer;  // the cutscene body of the player
    Ref<GameObject> torchObj;      // the torch in the body's hand
    Ref<Transform> movePoint;      // walked to first
    Ref<Transform> finalPoint;     // walked to last
    float moveDu = 0;              // seconds of the first walk; the last takes twice as long
    Ref<Transform> rightPoint;     // looked at first
    Ref<Transform> leftPoint;      // looked at second
    float rotDur = 0;              // seconds of the look right; the look left takes twice as long
    Ref<GameObject> camZombie;     // the zombie-scare overlay

    void Start() override;

    void SetCutSceneCam();
    void ZombieEffect();
    void _Player_Pos_Set();

private:
    Routine StartRoutine();
    void LookPoint(const Transform* target, float time);
    void WalkTo(const Transform* target, float time);
    void ReturnControl();
};

// Marks the doctor's cutscene; no behaviour.
class DocCutScene : public Component {};

}  // namespace nw

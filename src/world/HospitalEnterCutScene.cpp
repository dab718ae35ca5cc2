/*
 * Moves a cutscene camera with tweens while signals hand the view over and back. SetCutSceneCam
 * takes the view from the player, StartRoutine walks and turns the camera on a timetable, and
 * _Player_Pos_Set leads to ReturnControl, which places the player and switches this hierarchy off.
 * The routine waits for fixed times, not for tweens to finish, so a changed duration must be
 * checked against the waits around it. Most steps are skipped when a reference they need is unset.
 */
#include "src/world/HospitalEnterCutScene.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/reflect/Register.h"
#include "engine/tween/Tween.h"
#include "src/audio/HapticsManager.h"
#include "src/game/GameManager.h"
#include "src/ui/ToastNotification.h"

namespace nw {

NW_REGISTER_COMPONENT(HospitalEnterCutScene, Component) {
    t.Field("playerCamera", &HospitalEnterCutScene::playerCamera);
    t.Field("player", &HospitalEnterCutScene::player);
    t.Field("playerHand", &HospitalEnterCutScene::playerHand);
    t.Field("cutSceneCam", &HospitalEnterCutScene::cutSceneCam);
    t.Field("cutScenePlayer", &HospitalEnterCutScene::cutScenePlayer);
    t.Field("torchObj", &HospitalEnterCutScene::torchObj);
    t.Field("movePoint", &HospitalEnterCutScene::movePoint);
    t.Field("finalPoint", &HospitalEnterCutScene::finalPoint);
    t.Field("moveDu", &HospitalEnterCutScene::moveDu);
    t.Field("rightPoint", &HospitalEnterCutScene::rightPoint);
    t.Field("leftPoint", &HospitalEnterCutScene::leftPoint);
    t.Field("rotDur", &HospitalEnterCutScene::rotDur);
    t.Field("camZombie", &HospitalEnterCutScene::camZombie);
    t.Method("SetCutSceneCam", &HospitalEnterCutScene::SetCutSceneCam);
    t.Method("ZombieEffect", &HospitalEnterCutScene::ZombieEffect);
    t.Method("_Player_Pos_Set", &HospitalEnterCutScene::_Player_Pos_Set);
}

NW_REGISTER_COMPONENT(DocCutScene, Component) {}

namespace {
PlayerController* HubPlayer() {
    GameManager* hub = GameManager::Instance.get();
    return hub ? hub->playerController.get() : nullptr;
}

void Show(const Ref<GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void HospitalEnterCutScene::Start() { StartCoroutine(StartRoutine()); }

Routine HospitalEnterCutScene::StartRoutine() {
    // Sampled once for the whole routine: a player who starts without the torch gets the pose, the
    // torch and the toast after 5 s, whatever is equipped meanwhile.
    const bool torch = player && player->currentEquit == PickItemType::Torch;
    if (torch) {
        Show(torchObj, true);
        if (player && cutScenePlayer) player->PlayAnimation(cutScenePlayer.get(), PickItemType::Torch);
    } else {
        Show(torchObj, false);
    }
    co_await Wait(5);
    if (!torch) {
        if (player && cutScenePlayer) player->PlayAnimation(cutScenePlayer.get(), PickItemType::Torch);
        Show(torchObj, true);
        ToastNotification::Show("Torch On");
    }
    co_await Wait(3);
    LookPoint(movePoint.get(), 0.35f);
    WalkTo(movePoint.get(), moveDu);
    // The extra 0.35 s matches the delay inside WalkTo: with moveDu at 4 the walk runs from 0.35 s
    // to 4.35 s, and the look right begins as it ends.
    co_await Wait(moveDu + 0.35f);
    LookPoint(rightPoint.get(), rotDur);
    // The turn takes rotDur, then the view rests for one second.
    co_await Wait(rotDur + 1);
    LookPoint(leftPoint.get(), 2 * rotDur);
    co_await Wait(2);
    // With rotDur above 1 s the look left is still running: the later tween wins each frame,
    // so the camera ends facing the final point.
    LookPoint(finalPoint.get(), 0.35f);
    // Nothing waits for this walk; the routine ends while the tween runs on.
    WalkTo(finalPoint.get(), 2 * moveDu);
}

// Turns the camera towards the target about the vertical axis of its parent's space. The result
// has no pitch or roll, so a tilted camera is levelled as it turns.
void HospitalEnterCutScene::LookPoint(const Transform* target, float time) {
    if (!target || !cutSceneCam) return;
    Transform* cam = cutSceneCam->transform();
    Vector3 p{target->position().x, cam->position().y, target->position().z};
    // The tween sets a local rotation, so the direction must be measured in the parent's space;
    // with a turned parent, world coordinates would give the wrong heading.
    if (const Transform* parent = cam->parent()) p = parent->InverseTransformPoint(p);
    const Vector3 local = cam->localPosition();
    // A tilted parent can bring back a height difference, so it is removed again. From local (0,
    // 1.6, 0) to (3, 1.6, 3) the direction is (3, 0, 3), a 45 degree turn.
    p.y = local.y;
    Vector3 dir = p - local;
    dir.y = 0;
    // A zero direction has no heading to turn to. The limit is a squared length, so it stands for
    // a distance of 0.000001.
    if (dir.sqrMagnitude() < 1e-12f) {
        Log::Warning("Target position matches camera position - cannot compute rotation", this);
        return;
    }
    Tweens::LocalRotateQuaternion(cam, Quaternion::LookRotation(dir), time)->SetEase(Ease::Linear);
}

// Works in world space and keeps the camera's height at the time of the call. The delay lets the
// 0.35 s turn that StartRoutine begins just before finish first.
void HospitalEnterCutScene::WalkTo(const Transform* target, float time) {
    if (!target || !cutSceneCam) return;
    Transform* cam = cutSceneCam->transform();
    const Vector3 to{target->position().x, cam->position().y, target->position().z};
    Tweens::Move(cam, to, time)->SetEase(Ease::Linear)->SetDelay(0.35f);
}

void HospitalEnterCutScene::SetCutSceneCam() {
    Show(playerCamera, false);
    if (player) player->gameObject()->SetActive(false);
    Show(playerHand, false);
    if (cutSceneCam) {
        // The pose is copied before the cutscene camera comes on, so its first view matches the
        // player's last one.
        if (playerCamera)
            cutSceneCam->transform()->SetPositionAndRotation(playerCamera->transform()->position(),
                                                             playerCamera->transform()->rotation());
        cutSceneCam->SetActive(true);
    }
    // The animation and the torch follow the game manager's player, not the player field used
    // above.
    PlayerController* hub = HubPlayer();
    if (hub && cutScenePlayer) hub->PlayAnimation(cutScenePlayer.get());
    Show(torchObj, hub && hub->currentEquit == PickItemType::Torch);
}

void HospitalEnterCutScene::ZombieEffect() {
    if (HapticsManager* h = HapticsManager::Instance.get()) h->DoHaptics_Medium();
    Show(camZombie, true);
    if (cutSceneCam) Tweens::ShakePosition(cutSceneCam->transform(), 1.5f, 1.5f, 10, 90, false, true);
    Invoke("OffCamZombie", 2.0f, [this] { Show(camZombie, false); });
}

void HospitalEnterCutScene::_Player_Pos_Set() {
    // ReturnControl switches off the hierarchy this component belongs to, so it runs after the
    // calling signal has returned.
    Invoke("ReturnControl", 0.01f, [this] { ReturnControl(); });
}

void HospitalEnterCutScene::ReturnControl() {
    // With no cutscene body the spot falls back to the world origin.
    const Vector3 spot = cutScenePlayer ? cutScenePlayer->transform()->position() : Vector3::zero();
    GameObject* playerObj = player ? player->gameObject() : nullptr;
    for (GameObject* go : {playerCamera.get(), playerHand.get(), playerObj}) {
        if (!go) continue;
        // The camera and hands of our player ride on its body: they follow it. Anything else is
        // placed at the spot as seen from the world, whatever its parent.
        const bool ridesOnPlayer = playerObj && go != playerObj && go->transform()->IsChildOf(playerObj->transform());
        if (!ridesOnPlayer) {
            Transform* t = go->transform();
            const Transform* parent = t->parent();
            t->SetPosition(spot);
            const Quaternion parentRot = parent ? parent->rotation() : Quaternion::identity();
            // Equals a local half turn under the parent: a parent facing 90 degrees gives a world
            // heading of -90.
            t->SetRotation(parentRot * Quaternion::Euler(0, -180, 0));
        }
        go->SetActive(true);
    }
    // An inactive root would keep the player out of the scene even with its own object on.
    if (playerObj) playerObj->transform()->root()->gameObject()->SetActive(true);
    if (player) player->SwitchEquipted();
    // Must stay last, as it also switches off this component's own object.
    transform()->root()->gameObject()->SetActive(false);
}

}  // namespace nw
